#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <varnel/cardfile.h>
#include <varnel/flow/linked_services.h>
#include <varnel/flow/module.h>
#include <varnel/windows.h>

#include <test_folder.h>
#include <test_host.h>

namespace varnel::flow::testing {

using varnel::testing::ScriptedHost;

// A module of its own on the scripted host: the test cards of this folder and the
// program's message and progress cards, the linked services, and a file of FlowRecord
// records in a fresh folder.
class FlowTest : public ::testing::Test {
  protected:
    FlowTest() {
        module.cards = CardSet::from_folder(FLOW_TEST_CARDS);
        for (const char* name : {"UserMsgCard", "PrintProgress"})
            module.cards.add(load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + name + ".json"));
        bind_linked_services(module.bbx);
        set_main_window(1);
        folder = varnel::testing::fresh_test_folder("varnel-flow");
    }
    ~FlowTest() override {
        close_cardfile(file);
        set_main_window(0);
        std::filesystem::remove_all(folder);
    }

    Card& card(const char* name) { return module.cards.card(name); }
    Card& record() { return card("FlowRecord"); }

    static std::string name_of(int n) {
        char text[16];
        std::snprintf(text, sizeof text, "R%02d", n);
        return text;
    }

    // Opens a new file of records named R01, R02, ... and leaves it open.
    void open_records(int count) {
        ASSERT_EQ(open_cardfile(open_mode::create, file, (folder / "records").string(), record()),
                  1)
            << file.reason();
        std::vector<std::vector<Value>> rows;
        for (int n = 1; n <= count; ++n)
            rows.push_back({Value::of_text(name_of(n)), Value::of_text("01-01-2020")});
        if (count > 0) {
            ASSERT_EQ(add_records(file, rows), 1) << file.reason();
        }
    }

    int count_of(const std::string& what) const {
        return static_cast<int>(host.entries(what).size());
    }

    ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    Module module;
    Cardfile file;
    std::filesystem::path folder;
};

}  // namespace varnel::flow::testing
