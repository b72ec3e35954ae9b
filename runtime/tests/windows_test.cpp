// The run time's stack of card windows, card runs and focus requests, on the scripted
// host: the flows of every module rely on the current window being the right one.
#include <gtest/gtest.h>

#include <vector>

#include <varnel/card.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <test_host.h>

using namespace varnel;

namespace {

class WindowStackTest : public ::testing::Test {
  protected:
    WindowStackTest() { set_main_window(1); }
    ~WindowStackTest() override {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it) close_card_window(*it);
        set_main_window(0);
    }
    WindowId open() {
        const WindowId w = open_card_window({"", 0, {0, 0, 10, 10}, {0, 0}});
        if (w != 0) opened.push_back(w);
        return w;
    }

    varnel::testing::ScriptedHost scripted;
    varnel::testing::HostGuard guard{scripted};
    std::vector<WindowId> opened;
};

TEST_F(WindowStackTest, TheTopmostWindowIsCurrentAndTheOneBelowAfterItCloses) {
    const WindowId a = open();
    const WindowId b = open();
    EXPECT_EQ(current_window(), b);
    close_card_window(b);
    opened.pop_back();
    EXPECT_EQ(current_window(), a);
    close_card_window(a);
    opened.pop_back();
    EXPECT_EQ(current_window(), 1) << "the main window when no card window is left";
    close_card_window(a);  // closing a window that is gone does nothing
    EXPECT_EQ(scripted.entries("close").size(), 2u);
}

TEST_F(WindowStackTest, ClosingAWindowUnderTheTopKeepsTheTopCurrent) {
    const WindowId a = open();
    const WindowId b = open();
    close_card_window(a);
    opened.erase(opened.begin());
    EXPECT_EQ(current_window(), b);
}

TEST_F(WindowStackTest, AtMostSixteenWindowsStack) {
    for (int i = 0; i < max_stacked_windows; ++i) ASSERT_NE(open(), 0);
    const WindowId top = current_window();
    EXPECT_EQ(open(), 0) << "a seventeenth is refused";
    EXPECT_EQ(current_window(), top);
    EXPECT_EQ(scripted.entries("open").size(), 16u);
}

TEST_F(WindowStackTest, ARunStoresItsEventAndTheFocusRequestLastsOneRun) {
    Card card(parse_card(R"({"card": "C", "extent": [100, 50], "objects": [
        {"name": "Name", "kind": "text", "size": 5, "rect": [0, 0, 50, 20]},
        {"name": "OkBtn", "kind": "button", "caption": "OK", "rect": [0, 25, 50, 20]}]})",
                         "C.json"));
    open();
    Event event;
    EXPECT_EQ(set_chosen_object(card, "Nope", event), status::bad_argument);
    EXPECT_EQ(set_chosen_object(card, "Name", event), status::done);
    scripted.answer_run([](Card&) { return Event::button("", "OkBtn"); });
    scripted.press_esc();
    run_card(card, event);
    EXPECT_TRUE(event.clicked("OkBtn"));
    EXPECT_EQ(event.card, "C") << "a button event names the card that ran";
    run_card(card, event);
    EXPECT_EQ(event.kind, Event::Kind::empty);
    const auto runs = scripted.entries("run");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].detail, "Name");
    EXPECT_EQ(runs[1].detail, "") << "the request applied to one run only";
}

}  // namespace
