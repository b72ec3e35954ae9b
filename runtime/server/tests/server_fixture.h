#pragma once

// What the server store's tests share: the real record cards, a database of the tests'
// own server for each test, and the server installed as the program's file home.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/file_home.h>
#include <varnel/record_names.h>
#include <varnel/server/server_files.h>
#include <varnel/status.h>

#include "test_server.h"

namespace varnel::testing {

inline std::shared_ptr<const CardDef> case_card_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json");
    return def;
}

inline std::shared_ptr<const CardDef> payment_card_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/PMT-Card.json");
    return def;
}

// Each test gets a database of its own; the program's files are on it, reached as the
// office's owner unless the test connects as a clerk.
class OnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = why_no_test_server(); !why.empty()) GTEST_SKIP() << why;
        db = std::make_unique<TestDatabase>();
        use_role("varnel_owner");
    }
    void TearDown() override { set_file_home(nullptr); }

    // From now on the program connects as this role.
    void use_role(const std::string& role) {
        home = std::make_shared<server::ServerFiles>(db->conninfo(role));
        set_file_home(home);
    }
    // A case file of the given child names, made by the current role.
    void make_cases(const std::string& name, const std::vector<std::string>& children) {
        Card card(case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, name, card), status::done)
            << file.reason();
        for (const std::string& n : children) {
            card.clear();
            card.set_text(varnel::case_field::child_name, n);
            ASSERT_EQ(add_record(file), status::done) << file.reason();
        }
    }
    std::string file_id(const std::string& name) const {
        return db->admin("SELECT id FROM varnel.files WHERE name = '" + name + "'");
    }

    std::unique_ptr<TestDatabase> db;
    std::shared_ptr<server::ServerFiles> home;
};

// One program with a file open: its card and its file, each step ending as the program's
// steps do (the read snapshot ends before it waits for the person).
struct Program {
    explicit Program(const std::string& name, std::shared_ptr<const CardDef> def = case_card_def())
        : card(std::move(def)) {
        EXPECT_EQ(open_cardfile(open_mode::existing, file, name, card), status::done)
            << file.reason();
    }
    void show(std::initializer_list<int> moves) {
        for (int m : moves) EXPECT_EQ(move_record(m, file), status::done) << file.reason();
        EXPECT_EQ(read_record(file), status::done) << file.reason();
        release_cardfiles();
    }
    int change(const std::string& text) {
        card.set_text(varnel::case_field::child_name, text);
        const int st = change_record(file);
        release_cardfiles();
        return st;
    }
    std::string shown() const { return card.text(varnel::case_field::child_name); }
    Card card;
    Cardfile file;
};

}  // namespace varnel::testing
