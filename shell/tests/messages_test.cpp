#include <gtest/gtest.h>

#include <varnel/windows.h>

#include <varnel/flow/linked_services.h>

#include <shell/messages.h>
#include <test_host.h>

namespace varnel::shell {
namespace {

using testing::ScriptedHost;

CardSet message_cards() {
    CardSet cards;
    for (const char* name : {"UserMsgCard", "DeleteCard"})
        cards.add(load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + name + ".json"));
    return cards;
}

class MessageCardTest : public ::testing::Test {
  protected:
    MessageCardTest() : guard_(host_) {
        program_.cards = message_cards();
        flow::bind_linked_services(program_.bbx);
        program_.main_window = 1;
        set_main_window(1);
    }
    ~MessageCardTest() override { set_main_window(0); }

    // The log as "what card detail" lines, for checking the order of the steps.
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const auto& l : host_.log()) {
            std::string line = l.what;
            if (!l.card.empty() && l.what != "close") line += " " + l.card;
            if (l.what == "run" && !l.detail.empty()) line += " [" + l.detail + "]";
            out.push_back(line);
        }
        return out;
    }

    ScriptedHost host_;
    testing::HostGuard guard_;
    Program program_;
};

struct VariantCase {
    MessageWindow variant;
    Rect rect;
    unsigned style;
};

class MessageVariantTest : public MessageCardTest,
                           public ::testing::WithParamInterface<VariantCase> {};

TEST_P(MessageVariantTest, StepsRunInOrderInTheVariantsWindow) {
    const VariantCase& c = GetParam();
    host_.click("MsgOkBtn");
    show_message(program_, "                Record not found.", attention_sound, c.variant);

    const std::vector<std::string> expected = {
        "sound sound002.wav",
        "play sound002.wav",
        "open",
        "run UserMsgCard [                Record not found.]",
        "close",
        "eject sound002.wav"};
    EXPECT_EQ(steps(), expected);

    const auto opened = host_.entries("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rect, c.rect);
    EXPECT_EQ(opened[0].rect.width(), 299);
    EXPECT_EQ(opened[0].rect.height(), 73);
    // A popup with the variant's icon: no caption, no close box.
    EXPECT_EQ(opened[0].style, c.style);
    EXPECT_EQ(current_window(), 1) << "the window below is current again";
    EXPECT_TRUE(host_.all_answers_used());
}

INSTANTIATE_TEST_SUITE_P(
    Variants, MessageVariantTest,
    ::testing::Values(
        VariantCase{
            message_window::case_card, {137, 139, 436, 212}, window_style::icon_information},
        VariantCase{
            message_window::payment_card, {108, 95, 407, 168}, window_style::icon_information},
        VariantCase{message_window::stop, {-29, 18, 270, 91}, window_style::icon_stop}));

TEST_F(MessageCardTest, MissingSoundBeepsAndStillShowsTheMessage) {
    host_.sounds_missing(true);
    host_.click("MsgOkBtn");
    show_message(program_, "     Please enter a case number.", attention_sound,
                 message_window::case_card);

    const std::vector<std::string> expected = {"sound sound002.wav",
                                               "beep",
                                               "open",
                                               "run UserMsgCard [     Please enter a case number.]",
                                               "close",
                                               "eject"};
    EXPECT_EQ(steps(), expected);
}

TEST_F(MessageCardTest, SuccessSoundIsTheOneLoaded) {
    host_.click("MsgOkBtn");
    show_message(program_, "             Record added to file.", success_sound,
                 message_window::payment_card);
    ASSERT_EQ(host_.entries("sound").size(), 1u);
    EXPECT_EQ(host_.entries("sound")[0].card, "sound003.wav");
    EXPECT_TRUE(host_.entries("beep").empty());
}

TEST_F(MessageCardTest, FortyCharacterMessageIsShownWhole) {
    const std::string forty(40, 'x');
    host_.click("MsgOkBtn");
    show_message(program_, forty, attention_sound, message_window::stop);
    EXPECT_EQ(host_.messages(), std::vector<std::string>{forty});
}

TEST_F(MessageCardTest, EveryUseSetsItsOwnTextAndAnyEventEndsTheRun) {
    host_.press_esc();
    host_.close_box();
    show_message(program_, "  Payment amount cannot be zero.", attention_sound,
                 message_window::case_card);
    show_message(program_, "Ok", attention_sound, message_window::case_card);
    // One run each: Esc and the close box end the message card like OK.
    EXPECT_EQ(host_.messages(),
              (std::vector<std::string>{"  Payment amount cannot be zero.", "Ok"}));
    EXPECT_EQ(program_.cards.card("UserMsgCard").text("UserMsg"), "Ok");
    EXPECT_TRUE(host_.all_answers_used());
}

TEST_F(MessageCardTest, MessageOverACardReturnsToThatCard) {
    const WindowId card_window =
        open_card_window({"Case", window_style::caption, {0, 0, 600, 400}, {}});
    host_.click("MsgOkBtn");
    show_message(program_, "                Record modified.", success_sound,
                 message_window::case_card);
    EXPECT_EQ(current_window(), card_window);
    close_card_window(card_window);
}

struct DeletionCase {
    const char* name;
    std::vector<std::string> answers;  // "esc", "close" or a button
    bool yes;
};

class DeletionTest : public MessageCardTest, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(DeletionTest, OnlyYesOrNoEndsTheQuestion) {
    const DeletionCase& c = GetParam();
    for (const std::string& a : c.answers) {
        if (a == "esc")
            host_.press_esc();
        else if (a == "close")
            host_.close_box();
        else
            host_.click(a);
    }
    EXPECT_EQ(confirm_deletion(program_, message_window::payment_card), c.yes);
    EXPECT_TRUE(host_.all_answers_used());

    std::vector<std::string> expected = {"sound sound002.wav", "play sound002.wav", "open"};
    for (std::size_t i = 0; i < c.answers.size(); ++i) expected.push_back("run DeleteCard");
    expected.push_back("close");
    expected.push_back("eject sound002.wav");
    EXPECT_EQ(steps(), expected);
    EXPECT_EQ(host_.entries("open")[0].rect, (Rect{108, 95, 407, 168}));
    EXPECT_EQ(host_.entries("open")[0].style, window_style::icon_information);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DeletionTest,
    ::testing::Values(DeletionCase{"Yes", {"DelYesBtn"}, true},
                      DeletionCase{"No", {"DelNoBtn"}, false},
                      DeletionCase{"EscThenYes", {"esc", "esc", "DelYesBtn"}, true},
                      DeletionCase{
                          "CloseAndStrayClickThenNo", {"close", "MsgOkBtn", "DelNoBtn"}, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MessageCardTest, DeletionWithoutSoundBeeps) {
    host_.sounds_missing(true);
    host_.click("DelNoBtn");
    EXPECT_FALSE(confirm_deletion(program_, message_window::case_card));
    EXPECT_EQ(host_.entries("beep").size(), 1u);
    EXPECT_EQ(host_.entries("open")[0].rect, (Rect{137, 139, 436, 212}));
}

// A module shows messages from its own copies of the cards, with its own sound slot.
TEST(ModuleMessages, UseTheModulesOwnCardsAndSoundSlot) {
    ScriptedHost host;
    testing::HostGuard guard(host);
    set_main_window(1);
    flow::Module parts;
    parts.cards = message_cards();
    flow::bind_linked_services(parts.bbx);
    CardSet& own = parts.cards;
    const int& sound = parts.sound;

    host.click("MsgOkBtn");
    host.press_esc();
    host.click("DelYesBtn");
    show_message(parts, "                Record not found.", attention_sound, message_window::stop);
    EXPECT_TRUE(confirm_deletion(parts, message_window::case_card));

    EXPECT_EQ(own.card("UserMsgCard").text("UserMsg"), "                Record not found.");
    EXPECT_NE(sound, 0) << "the module's slot received the loaded sound";
    EXPECT_EQ(host.entries("eject").size(), 2u);
    EXPECT_EQ(host.entries("run").size(), 3u);
    EXPECT_TRUE(host.all_answers_used());
    set_main_window(0);
}

}  // namespace
}  // namespace varnel::shell
