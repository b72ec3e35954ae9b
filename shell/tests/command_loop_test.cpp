#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <varnel/record_names.h>
#include <varnel/windows.h>

#include <shell/command_loop.h>
#include <shell/main_menu.h>
#include <test_host.h>

namespace varnel::shell {
namespace {

using testing::ScriptedHost;

// What the commands did, in order: the fake file commands and module entries note
// themselves here.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

template <int N>
void entry(WindowId parent) {
    static const char* names[] = {"payment",   "arrears",   "child",        "payee",
                                  "insurance", "recipient", "payee labels", "recipient labels",
                                  "statement", "about"};
    calls().push_back(std::string(names[N]) + " " + std::to_string(parent));
}

class CommandLoopTest : public ::testing::Test {
  protected:
    CommandLoopTest() : guard_(host_) {
        calls().clear();
        program_.main_window = 7;
        set_main_window(7);
        set_initial_settings(program_);
        files_.new_case_file = [](Program&) { calls().push_back("new case"); };
        files_.new_payment_file = [](Program&) { calls().push_back("new payment"); };
        files_.open_case_file = [](Program&) { calls().push_back("open case"); };
        files_.open_payment_file = [](Program&) { calls().push_back("open payment"); };
        modules_ = {&entry<0>, &entry<1>, &entry<2>, &entry<3>, &entry<4>,
                    &entry<5>, &entry<6>, &entry<7>, &entry<8>, &entry<9>};
    }
    ~CommandLoopTest() override { set_main_window(0); }

    void run() { run_command_loop(program_, files_, modules_); }

    ScriptedHost host_;
    testing::HostGuard guard_;
    Program program_;
    FileCommands files_;
    ModuleEntries modules_;
};

struct Dispatch {
    int menu;
    int item;
    std::string call;  // "" when the command is help
};

TEST_F(CommandLoopTest, EveryMenuCommandRunsItsOneCommand) {
    const std::vector<Dispatch> table = {
        {1, 1, "new case"},     {1, 2, "new payment"},    {1, 4, "open case"},
        {1, 5, "open payment"}, {2, 1, "payment 7"},      {2, 2, "arrears 7"},
        {2, 4, "child 7"},      {2, 5, "payee 7"},        {2, 6, "insurance 7"},
        {2, 7, "recipient 7"},  {2, 9, "payee labels 7"}, {2, 10, "recipient labels 7"},
        {2, 12, "statement 7"}, {3, 3, "about 7"},
    };
    for (const Dispatch& d : table) {
        SCOPED_TRACE(std::to_string(d.menu) + "," + std::to_string(d.item));
        calls().clear();
        host_.answer_menu(d.menu, d.item);
        host_.answer_menu(1, 7);
        run();
        EXPECT_EQ(calls(), std::vector<std::string>{d.call});
        EXPECT_TRUE(host_.entries("help").empty());
        EXPECT_TRUE(host_.all_answers_used());
    }
}

TEST_F(CommandLoopTest, ExitAndCloseBoxEndTheLoopAtOnce) {
    host_.answer_menu(1, 7);
    run();
    EXPECT_EQ(host_.entries("wait_event").size(), 1u);

    host_.answer_main_close();
    run();
    EXPECT_EQ(host_.entries("wait_event").size(), 2u);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(host_.entries("close_help").empty());
}

TEST_F(CommandLoopTest, EventsThatSelectNoCommandAreIgnored) {
    host_.answer_menu(1, 3);  // a separator
    host_.answer_menu(2, 8);  // a separator
    host_.answer_menu(3, 2);  // a separator
    host_.answer_menu(4, 1);  // no such menu
    host_.answer_main_close();
    run();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(host_.entries("wait_event").size(), 5u);
}

TEST_F(CommandLoopTest, ReportCommandsNeedNoOpenFile) {
    ASSERT_FALSE(program_.case_file.is_open());
    ASSERT_FALSE(program_.payment_file.is_open());
    host_.answer_menu(2, 1);
    host_.answer_menu(2, 10);
    host_.answer_main_close();
    run();
    EXPECT_EQ(calls(), (std::vector<std::string>{"payment 7", "recipient labels 7"}));
}

TEST_F(CommandLoopTest, EveryModuleIsEnteredInsideItsScope) {
    std::vector<std::string> scopes;
    const ModuleScope scope = [&](const std::string& module, const std::function<void()>& enter) {
        scopes.push_back(module + " (");
        enter();
        scopes.push_back(")");
    };
    for (int item : {1, 2, 4, 5, 6, 7, 9, 10, 12}) host_.answer_menu(2, item);
    host_.answer_menu(3, 3);
    host_.answer_menu(1, 1);  // a file command is no module
    host_.answer_main_close();
    run_command_loop(program_, files_, modules_, scope);
    const std::vector<std::string> expected = {
        "VRN21-06 (", ")", "VRN21-07 (", ")", "VRN21-02 (", ")", "VRN21-03 (", ")",
        "VRN21-04 (", ")", "VRN21-05 (", ")", "VRN21-08 (", ")", "VRN21-09 (", ")",
        "VRN21-10 (", ")", "VRN21-01 (", ")"};
    EXPECT_EQ(scopes, expected);
    EXPECT_EQ(calls().size(), 11u);
    EXPECT_EQ(calls()[0], "payment 7");
    EXPECT_EQ(calls()[8], "statement 7");
    EXPECT_EQ(calls()[9], "about 7");
}

TEST_F(CommandLoopTest, HelpTopicsOpensTheMainTopicAndMakesItCurrent) {
    program_.help_context = help_context_case_card;
    host_.answer_menu(3, 1);
    host_.answer_main_close();
    run();
    const auto help = host_.entries("help");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].card, "vrn21-h.hlp");
    EXPECT_EQ(help[0].detail, "32767");
    EXPECT_EQ(program_.help_context, help_context_main);
    EXPECT_TRUE(program_.help_used);
}

TEST(HelpRequest, OpensTheContextLastSetAndOnlyWhenEnabled) {
    ScriptedHost host;
    testing::HostGuard guard(host);
    Program program;
    set_initial_settings(program);
    EXPECT_FALSE(program.help_used);

    help_request(program);  // F1 right after start
    program.help_context = help_context_case_card;
    help_request(program);  // after the case card's Help, even once the card is closed
    program.help_context = help_context_payment_card;
    help_request(program);
    help_topics(program);
    help_request(program);  // Help Topics made 32767 current again
    program.help_enabled = false;
    help_request(program);

    std::vector<std::string> contexts;
    for (const auto& h : host.entries("help")) contexts.push_back(h.detail);
    EXPECT_EQ(contexts, (std::vector<std::string>{"32767", "20", "27", "32767", "32767"}));
    EXPECT_TRUE(program.help_used);
}

// F1 while a card runs opens the topic of the card in front: the case card's or the
// payment card's, also from a card run above either; with only other cards in front, or
// none, the topic set last. F1 sets no topic itself.
TEST(HelpRequest, OpensTheTopicOfTheRecordCardInFront) {
    ScriptedHost host;
    testing::HostGuard guard(host);
    Program program;
    set_initial_settings(program);
    set_main_window(1);
    const auto card = [](const char* name) {
        return Card(parse_card(std::string(R"({"card": ")") + name +
                                   R"(", "extent": [100, 40], "objects": [
            {"name": "B", "kind": "button", "caption": "B", "rect": [0, 0, 40, 20]}]})",
                               std::string(name) + ".json"));
    };
    Card record = card("CPR-Card"), search = card("CPR-Srch-Main"), payment = card("PMT-Card"),
         report = card("R-Options");
    const auto run_with_f1 = [&](Card& c) {
        host.answer_run([&](Card&) {
            help_request(program);
            return Event::button(c.name(), "B");
        });
        Event e;
        run_card(c, e);
    };
    program.help_context = help_context_payment_card;  // the payment card's Help was used
    const WindowId case_window = open_card_window({});
    run_with_f1(record);  // 20, not the 27 set last
    const WindowId search_window = open_card_window({});
    run_with_f1(search);  // 20: over the case card
    close_card_window(search_window);
    close_card_window(case_window);
    help_request(program);  // the main window: 27, set last
    program.help_context = help_context_case_card;
    const WindowId payment_window = open_card_window({});
    run_with_f1(payment);  // 27
    close_card_window(payment_window);
    const WindowId report_window = open_card_window({});
    run_with_f1(report);  // a report's card: 20, set last
    close_card_window(report_window);

    std::vector<std::string> contexts;
    for (const auto& h : host.entries("help")) contexts.push_back(h.detail);
    EXPECT_EQ(contexts, (std::vector<std::string>{"20", "20", "27", "27", "20"}));
    EXPECT_EQ(program.help_context, help_context_case_card) << "F1 sets no topic";
}

TEST(InitialSettings, HelpAndDefaultSortLists) {
    Program program;
    program.help_context = 20;
    set_initial_settings(program);
    EXPECT_EQ(program.help_file, "vrn21-h.hlp");
    EXPECT_EQ(program.help_context, 32767);
    EXPECT_TRUE(program.help_enabled);
    EXPECT_FALSE(program.help_used);
    EXPECT_EQ(program.default_case_sort.items(),
              std::vector<std::string>{varnel::case_field::child_name});
    EXPECT_EQ(program.default_payment_sort.items(),
              (std::vector<std::string>{varnel::payment_field::sort_date,
                                        varnel::payment_field::payee_name}));
}

TEST(MainMenu, TextsSeparatorsAndIdentifiers) {
    struct Row {
        int m, i, id;
        const char* text;
    };
    const std::vector<Row> rows = {
        {1, 1, 24576, "New &CPR File"},
        {1, 2, 24577, "New &Payment/Arrears File"},
        {1, 3, 0, ""},
        {1, 4, 24579, "Open CP&R File"},
        {1, 5, 24580, "Open P&ayment/Arrears File"},
        {1, 6, 0, ""},
        {1, 7, 24582, "E&xit"},
        {2, 1, 24608, "&Payment Reports"},
        {2, 2, 24609, "&Arrears Reports"},
        {2, 3, 0, ""},
        {2, 4, 24611, "&Child Information Report"},
        {2, 5, 24612, "Payee &Information Report"},
        {2, 6, 24613, "Payee I&nsurance Status"},
        {2, 7, 24614, "&Recipient Information Report"},
        {2, 8, 0, ""},
        {2, 9, 24616, "Payee &Mailing Labels"},
        {2, 10, 24617, "Recipient Mailing &Labels"},
        {2, 11, 0, ""},
        {2, 12, 24619, "Statement of &Account"},
        {3, 1, 24640, "&Help Topics"},
        {3, 2, 0, ""},
        {3, 3, 24642, "&About Varnel"},
    };
    const auto& menus = main_menu();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].text, "&File");
    EXPECT_EQ(menus[1].text, "&Reports");
    EXPECT_EQ(menus[2].text, "&Help");
    EXPECT_EQ(menus[0].items.size(), 7u);
    EXPECT_EQ(menus[1].items.size(), 12u);
    EXPECT_EQ(menus[2].items.size(), 3u);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.m) + "," + std::to_string(r.i));
        const MenuItem& item = menus[r.m - 1].items[r.i - 1];
        EXPECT_EQ(item.text, r.text);
        EXPECT_EQ(item.id, r.id);
        EXPECT_EQ(item.separator(), r.id == 0);
    }
}

}  // namespace
}  // namespace varnel::shell
