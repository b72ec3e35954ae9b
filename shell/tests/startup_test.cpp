#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <varnel/record_names.h>
#include <varnel/windows.h>

#include <shell/binding/binding.h>
#include <shell/start_file.h>
#include <shell/startup.h>
#include <test_host.h>

namespace varnel::shell {
namespace {

using testing::ScriptedHost;

TEST(ShowCommand, HiddenAndMinimizedStandEverythingElseMaximizes) {
    struct Row {
        const char* value;
        ShowCommand show;
    };
    const std::vector<Row> rows = {
        {nullptr, ShowCommand::maximized},     {"", ShowCommand::maximized},
        {"hidden", ShowCommand::hidden},       {"0", ShowCommand::hidden},
        {"minimized", ShowCommand::minimized}, {"2", ShowCommand::minimized},
        {"normal", ShowCommand::maximized},    {"1", ShowCommand::maximized},
        {"3", ShowCommand::maximized},         {"6", ShowCommand::maximized},
        {"7", ShowCommand::maximized},         {"11", ShowCommand::maximized},
        {"20", ShowCommand::maximized},        {"junk", ShowCommand::maximized},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value ? r.value : "(unset)");
        EXPECT_EQ(show_command_from(r.value), r.show);
    }
    EXPECT_STREQ(show_command_name(ShowCommand::minimized), "minimized");
}

// The platform side of start-up, noting each call in the host's log order.
class FakePort : public MainWindowPort {
  public:
    explicit FakePort(ScriptedHost& host) : host_(host) {}
    void read_international_settings() override { note("intl"); }
    WindowId open_main_window(const std::string& title, const std::vector<Menu>& menus,
                              ShowCommand show, std::function<void()> help) override {
        note("open main " + title + " " + show_command_name(show) + " " +
             std::to_string(menus.size()));
        f1 = std::move(help);
        return 42;
    }
    void draw_title_picture(WindowId w, Rect r) override {
        note("picture " + std::to_string(w) + " " + std::to_string(r.left) + "," +
             std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
             std::to_string(r.bottom));
    }
    void close_main_window(WindowId w) override { note("close main " + std::to_string(w)); }

    // Calls and host entries, merged in the order they happened.
    std::vector<std::string> sequence() const {
        std::vector<std::string> out;
        std::size_t next = 0;
        auto take_host = [&](std::size_t upto) {
            for (; next < upto; ++next) {
                const auto& l = host_.log()[next];
                out.push_back("host " + l.what + (l.detail.empty() ? "" : " " + l.detail));
            }
        };
        for (const auto& [at, what] : calls_) {
            take_host(at);
            out.push_back(what);
        }
        take_host(host_.log().size());
        return out;
    }

    std::function<void()> f1;

  private:
    void note(std::string what) { calls_.push_back({host_.log().size(), std::move(what)}); }
    ScriptedHost& host_;
    std::vector<std::pair<std::size_t, std::string>> calls_;
};

class RunProgramTest : public ::testing::Test {
  protected:
    RunProgramTest() : guard_(host_), port_(host_) {
        parts_.binding_table = std::string(program_binding_table());
        parts_.module_folder = VARNEL_STAGED_MODULES;
        parts_.load_cards = [] {
            CardSet cards;
            cards.add(load_card_file(std::string(VARNEL_CARDS_DIR) + "/UserMsgCard.json"));
            return cards;
        };
    }

    ScriptedHost host_;
    testing::HostGuard guard_;
    FakePort port_;
    ProgramParts parts_;
};

TEST_F(RunProgramTest, StartsRunsAndShutsDownInOrder) {
    parts_.show = ShowCommand::minimized;
    host_.answer_menu(1, 7);
    EXPECT_EQ(run_program(port_, parts_), exit_code::ok);
    const std::vector<std::string> expected = {"intl", "open main Varnel for Windows minimized 3",
                                               "picture 42 167,199-648,349", "host wait_event",
                                               "close main 42"};
    EXPECT_EQ(port_.sequence(), expected);
    EXPECT_EQ(main_window(), 0);
}

TEST_F(RunProgramTest, HelpViewerIsClosedFirstOnlyAfterUse) {
    // F1 while a card of a file command runs, after that card's Help set the context.
    parts_.files.open_case_file = [this](Program& p) {
        p.help_context = help_context_case_card;
        port_.f1();
    };
    host_.answer_menu(1, 4);
    host_.answer_main_close();
    EXPECT_EQ(run_program(port_, parts_), exit_code::ok);
    const std::vector<std::string> expected = {"intl",
                                               "open main Varnel for Windows maximized 3",
                                               "picture 42 167,199-648,349",
                                               "host wait_event",
                                               "host help 20",
                                               "host wait_event",
                                               "host close_help",
                                               "close main 42"};
    EXPECT_EQ(port_.sequence(), expected);
}

TEST_F(RunProgramTest, SortCardStartsFromItsDesign) {
    parts_.load_cards = [] {
        CardSet cards;
        cards.add(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Sort-Card.json"));
        Card& sort = cards.card("CPR-Sort-Card");
        sort.set_list_item("CPR-SortList", 1, varnel::case_field::child_name);
        sort.remove_list_item("CPR-SortChoiceList", 1);
        return cards;
    };
    std::vector<std::string> options, chosen;
    parts_.files.open_case_file = [&](Program& p) {
        Card& sort = p.cards.card("CPR-Sort-Card");
        options = sort.list_texts("CPR-SortChoiceList");
        chosen = sort.list_texts("CPR-SortList");
    };
    host_.answer_menu(1, 4);
    host_.answer_menu(1, 7);
    EXPECT_EQ(run_program(port_, parts_), exit_code::ok);
    ASSERT_EQ(options.size(), 11u);
    EXPECT_EQ(options.front(), varnel::case_field::child_name);
    EXPECT_EQ(options.back(), varnel::case_field::payment_amount);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(RunProgramTest, AboutRunsItsCardUntilOk) {
    host_.answer_menu(3, 3);
    host_.press_esc();
    host_.click("A-NoSuchBtn");
    host_.click("A-OKBtn");
    host_.answer_menu(1, 7);
    EXPECT_EQ(run_program(port_, parts_), exit_code::ok);
    EXPECT_TRUE(host_.all_answers_used());
    const auto runs = host_.entries("run");
    ASSERT_EQ(runs.size(), 3u);
    for (const auto& r : runs) EXPECT_EQ(r.card, "AboutCard");
    const auto opened = host_.entries("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rect, (Rect{268, 228, 504, 338}));
    EXPECT_EQ(opened[0].style & (window_style::caption | window_style::close_box), 0u);
    EXPECT_EQ(host_.entries("close").size(), 1u);
}

TEST_F(RunProgramTest, BindingFailureEndsBeforeTheMainWindow) {
    parts_.module_folder = ::testing::TempDir() + "/varnel_no_such_folder";
    EXPECT_EQ(run_program(port_, parts_), exit_code::binding_failed);
    const std::vector<std::string> expected = {"host msgbox BBXLIB.DLL"};
    EXPECT_EQ(port_.sequence(), expected);
}

TEST_F(RunProgramTest, UnreadableTableEndsSilently) {
    parts_.binding_table = "";
    EXPECT_EQ(run_program(port_, parts_), exit_code::no_binding_table);
    EXPECT_TRUE(port_.sequence().empty());
}

}  // namespace
}  // namespace varnel::shell

namespace varnel::shell {
namespace {

// The module and data folders follow the program unless the environment names them.
TEST(Folders, BesideTheProgramUnlessTheEnvironmentSaysOtherwise) {
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path prefix = exe.parent_path().parent_path();
    struct Row {
        const char* variable;
        std::function<std::string()> folder;
        std::filesystem::path beside;
    };
    const std::vector<Row> rows = {
        {"VARNEL_MODULE_DIR", module_folder, prefix / "lib" / "varnel"},
        {"VARNEL_DATA_DIR", data_folder, prefix / "share" / "varnel"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.variable);
        const char* before = std::getenv(r.variable);
        const std::string saved = before ? before : "";
        unsetenv(r.variable);
        EXPECT_EQ(r.folder(), r.beside.string());
        setenv(r.variable, "", 1);  // empty counts as not set
        EXPECT_EQ(r.folder(), r.beside.string());
        setenv(r.variable, "/elsewhere/modules", 1);
        EXPECT_EQ(r.folder(), "/elsewhere/modules");
        if (before)
            setenv(r.variable, saved.c_str(), 1);
        else
            unsetenv(r.variable);
    }
}

// The file a command line names: the first word that is no option and no option's value.
TEST(StartFile, TheFirstWordThatIsNoOptionNamesTheFile) {
    struct Row {
        std::vector<std::string> words;
        std::string file;
    };
    const std::vector<Row> rows = {
        {{"vrn21"}, ""},
        {{"vrn21", "county.CPR"}, "county.CPR"},
        {{"vrn21", "/home/zoë/Payments 2025.PMT"}, "/home/zoë/Payments 2025.PMT"},
        {{"vrn21", "--script", "s.txt", "--transcript", "t.jsonl"}, ""},
        {{"vrn21", "--script", "s.txt", "c.CPR", "--transcript", "t.jsonl"}, "c.CPR"},
        {{"vrn21", "c.CPR", "other.CPR"}, "c.CPR"},
        {{"vrn21", "--", "-odd.CPR"}, "-odd.CPR"},
        {{"vrn21", "--script"}, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(start_file_argument(row.words), row.file) << row.words.size();
}

// A file that is neither card's opens on the card its name says, whose Open tells why not.
TEST(StartFile, ContentChoosesTheCardBeforeTheName) {
    EXPECT_EQ(start_card_for("a.PMT", "CPR-Card"), StartCard::case_card);
    EXPECT_EQ(start_card_for("a.CPR", "PMT-Card"), StartCard::payment_card);
    EXPECT_EQ(start_card_for("renamed", "PMT-Card"), StartCard::payment_card);
    EXPECT_EQ(start_card_for("gone.pmt", ""), StartCard::payment_card);
    EXPECT_EQ(start_card_for("notes.txt", ""), StartCard::case_card);
    EXPECT_EQ(start_card_for("x.PMT", "R-Options"), StartCard::payment_card);
}

}  // namespace
}  // namespace varnel::shell
