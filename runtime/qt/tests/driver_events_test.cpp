// What the driver writes for the host's reports, checked line by line in one process.
#include <varnel/qt/driver.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <varnel/services.h>

#include "support.h"

using json = nlohmann::json;
using namespace varnel;

namespace {

class DriverEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile s(dir.filePath(QStringLiteral("script.txt")));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.close();
        driver = std::make_unique<qt::Driver>(
            host, qt::Driver::Arguments{dir.filePath(QStringLiteral("script.txt")), transcript()});
        ASSERT_TRUE(driver->ready()) << driver->problem();
    }
    QString transcript() const { return dir.filePath(QStringLiteral("t.jsonl")); }
    std::vector<json> lines() {
        std::vector<json> out;
        QFile t(transcript());
        EXPECT_TRUE(t.open(QIODevice::ReadOnly));
        for (const QByteArray& l : t.readAll().split('\n'))
            if (!l.isEmpty()) out.push_back(json::parse(l.toStdString()));
        return out;
    }

    QTemporaryDir dir;
    qt::QtHost host;
    std::unique_ptr<qt::Driver> driver;
};

TEST_F(DriverEventsTest, ASoundSaysWhetherTheFlowWaitedForIt) {
    driver->sound_loaded("sound002.wav", true);
    driver->sound_played();
    driver->sound_waited();
    driver->sound_loaded("sound003.wav", true);
    driver->sound_played();
    driver->sound_ejected();
    driver->sound_loaded("missing.wav", false);
    driver->beeped();  // the flow's beep instead of the sound comes after it
    driver->sound_loaded("sound002.wav", true);
    driver->finish(0);  // a sound still pending is written before the end
    EXPECT_EQ(lines(),
              (std::vector<json>{
                  {{"ev", "sound"}, {"file", "sound002.wav"}, {"loaded", true}, {"wait", true}},
                  {{"ev", "sound"}, {"file", "sound003.wav"}, {"loaded", true}, {"wait", false}},
                  {{"ev", "sound"}, {"file", "missing.wav"}, {"loaded", false}, {"wait", false}},
                  {{"ev", "beep"}},
                  {{"ev", "sound"}, {"file", "sound002.wav"}, {"loaded", true}, {"wait", false}},
                  {{"ev", "exit"}, {"code", 0}}}));
}

TEST_F(DriverEventsTest, AJobIsWrittenPageByPageWithTheValuesOfEachCard) {
    Card card{qthost_test::fixture_card("TestCard")};
    PrintJob job;
    job.name = "VRNW 2.0";
    card.set_text("Name", "first");
    job.place(card, 66, 2);
    card.set_text("Name", "second");
    card.set_list_item("Pick", 5, "epsilon");
    job.place(card, 66, 1);
    card.set_number("Count", 7);
    job.place(card, 82, 2);  // left open: the host still gets the page
    driver->job_printed(job, nullptr);
    const std::string refused = "the printer office refuses jobs";
    driver->job_printed(PrintJob{}, &refused);
    driver->focus_requested(card, "Amount");
    const auto l = lines();
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[0], (json{{"ev", "job"}, {"op", "start"}, {"name", "VRNW 2.0"}}));
    EXPECT_EQ(l[1]["page"], 1);
    EXPECT_EQ(l[1]["option"], 66);
    EXPECT_EQ(l[1]["values"]["Name"], "first");
    EXPECT_EQ(l[2]["page"], 1);
    EXPECT_EQ(l[2]["mode"], 1);
    EXPECT_EQ(l[2]["values"]["Name"], "second");
    EXPECT_EQ(l[2]["values"]["Pick"], json::array({"alpha", "beta", "gamma", "delta", "epsilon"}));
    EXPECT_EQ(l[3]["page"], 2);
    EXPECT_EQ(l[3]["values"]["Count"], 7);
    EXPECT_TRUE(l[3]["values"]["Count"].is_number_integer());
    EXPECT_EQ(
        l[4],
        (json{
            {"ev", "job"}, {"op", "end"}, {"name", "VRNW 2.0"}, {"pages", 2}, {"printed", true}}));
    // A job that could not be printed says so, and why.
    EXPECT_EQ(l[6], (json{{"ev", "job"},
                          {"op", "end"},
                          {"name", ""},
                          {"pages", 0},
                          {"printed", false},
                          {"problem", "the printer office refuses jobs"}}));
    EXPECT_EQ(l[7], (json{{"ev", "focus"}, {"card", "TestCard"}, {"object", "Amount"}}));
}

TEST_F(DriverEventsTest, AJobOfThePrintServicesIsWrittenAsItGoes) {
    // The job starts before the progress card is first drawn, and each card is written
    // when it is placed, so the progress drawn before a card comes before it.
    set_host(&host);
    Card card{qthost_test::fixture_card("TestCard")};
    services::start_print_document("VRNW 2.0");
    for (const char* name : {"first", "second", "third"}) {
        driver->card_drawn(card);
        card.set_text("Name", name);
        services::print_card(card, 50, std::string_view(name) == "second" ? 1 : 2);
    }
    services::end_print_document();
    set_host(nullptr);
    auto l = lines();  // not const: a missing field reads as null
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[0], (json{{"ev", "job"}, {"op", "start"}, {"name", "VRNW 2.0"}}));
    const std::vector<std::pair<int, const char*>> printed = {
        {1, "first"}, {1, "second"}, {2, "third"}};
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(l[1 + 2 * i]["ev"], "draw") << i;
        EXPECT_EQ(l[2 + 2 * i]["ev"], "print") << i;
        EXPECT_EQ(l[2 + 2 * i]["page"], printed[i].first) << i;
        EXPECT_EQ(l[2 + 2 * i]["values"]["Name"], printed[i].second) << i;
    }
    EXPECT_EQ(l[2]["mode"], 2);
    EXPECT_EQ(l[4]["mode"], 1);
    // No printer dialog was answered for it: nothing could be printed.
    EXPECT_EQ(l[7], (json{{"ev", "job"},
                          {"op", "end"},
                          {"name", "VRNW 2.0"},
                          {"pages", 2},
                          {"printed", false},
                          {"problem", "no printer was chosen for the job"}}));
}

TEST_F(DriverEventsTest, TextsAreWrittenExactlyAsHeld) {
    Card card{qthost_test::fixture_card("MsgCard")};
    card.set_text("UserMsg", "   Spaces \"kept\" \\ ü");
    driver->run_started(card, "", window_style::icon_stop);
    const auto l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], (json{{"ev", "message"},
                          {"text", "   Spaces \"kept\" \\ ü"},
                          {"sound", ""},
                          {"icon", "stop"}}));
    EXPECT_EQ(l[1], (json{{"ev", "run"}, {"card", "UserMsgCard"}, {"focus", nullptr}}));
}

TEST_F(DriverEventsTest, DrawnCardsAndTheMainWindowsEvents) {
    Card card{qthost_test::fixture_card("MsgCard")};
    card.set_text("UserMsg", "Printing record 3 of 9");
    driver->card_drawn(card);
    driver->main_event(Event::close_box());
    driver->main_event(Event::menu_command(2, 10));
    driver->run_ended(card, Event::empty());
    EXPECT_EQ(lines(),
              (std::vector<json>{
                  {{"ev", "draw"},
                   {"card", "UserMsgCard"},
                   {"values", {{"UserMsg", "Printing record 3 of 9"}}}},
                  {{"ev", "event"}, {"card", nullptr}, {"kind", "close"}},
                  {{"ev", "event"}, {"card", nullptr}, {"kind", "menu"}, {"menu", {2, 10}}},
                  {{"ev", "event"}, {"card", "UserMsgCard"}, {"kind", "empty"}}}));
}

}  // namespace
