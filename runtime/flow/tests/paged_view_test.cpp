// The paged view's bookkeeping on a file of real records: when each paging button acts,
// the refusal sound when it cannot, the page number and the pages before.
#include <gmock/gmock.h>

#include <varnel/flow/paged_view.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAreArray;

constexpr PagingButtons buttons{"V-FirstBtn", "V-PrevBtn", "V-NextBtn", "V-LastBtn"};

// A view whose rows are the records in file order, twenty to a page, filled the way the
// complete-file reports fill theirs.
class PagedViewTest : public FlowTest {
  protected:
    Card& view_card() { return card("FlowView"); }

    void write_row(int row) { view_card().set_list_item("V-Names", row, record().text("Name")); }

    void fill_from_first() {
        at.record_count = count_records(file);
        at.record_counter = 0;
        int row = 0;
        move_record(move_mode::first, file);
        while (at.record_counter < at.record_count && row < rows_per_view_page) {
            read_record(file);
            ++at.record_counter;
            write_row(++row);
            move_record(move_mode::next, file);
        }
    }

    void fill_on() {
        at.record_count = count_records(file);
        for (int row = 1; row <= rows_per_view_page; ++row) {
            ++at.record_counter;
            if (at.record_counter <= at.record_count) {
                read_record(file);
                write_row(row);
            }
            move_record(move_mode::next, file);
        }
    }

    void step_back() {
        const int shown = view_card().list_count("V-Names");
        for (int i = 0; i < shown + rows_per_view_page; ++i) move_record(move_mode::previous, file);
        for (int row = 1; row <= rows_per_view_page; ++row) {
            read_record(file);
            write_row(row);
            move_record(move_mode::next, file);
        }
        at.record_counter -= rows_per_view_page;
    }

    PagedView make_view() {
        return PagedView(
            module, file, view_card(), "V-Pg#", {"V-Names"}, buttons, at,
            {[this] { fill_from_first(); }, [this] { step_back(); }, [this] { fill_on(); },
             [this] { view->fill_pages_to_the_end([this] { fill_on(); }); }});
    }

    // Queues a click; after the run that follows, the page shown is noted.
    void click(const char* button) {
        host.answer_run([this, button](Card& c) {
            pages.push_back(static_cast<long>(c.number("V-Pg#")));
            firsts.push_back(c.list_item("V-Names", 1));
            return Event::button(c.name(), button);
        });
    }

    std::vector<std::string> names(int from, int to) const {
        std::vector<std::string> out;
        for (int n = from; n <= to; ++n) out.push_back(name_of(n));
        return out;
    }

    PagePosition at;
    PagedView* view = nullptr;
    std::vector<long> pages;          // page number shown at each run
    std::vector<std::string> firsts;  // first row shown at each run
};

TEST_F(PagedViewTest, FortyFivePagesTwentyTwentyFiveWithTheRefusals) {
    open_records(45);
    PagedView paged = make_view();
    view = &paged;
    fill_from_first();
    paged.set_page_number(1);

    const char* script[] = {"V-FirstBtn", "V-PrevBtn", "V-NextBtn", "V-NextBtn",
                            "V-NextBtn",  "V-LastBtn", "V-PrevBtn", "V-LastBtn",
                            "V-FirstBtn", "V-NextBtn", "V-LastBtn", "V-ExitBtn"};
    for (const char* b : script) click(b);
    run_view(paged, {"", 0, {0, 0, 300, 400}, {0, 0}}, {}, "V-ExitBtn");

    // Page shown at each run: refused I< and < stay on 1; > twice reaches 3, where > and >I
    // are refused; < gives 2, >I 3, I< 1, > 2, >I 3.
    EXPECT_THAT(pages, ElementsAreArray({1, 1, 1, 2, 3, 3, 3, 2, 3, 1, 2, 3}));
    EXPECT_THAT(firsts, ElementsAreArray({"R01", "R01", "R01", "R21", "R41", "R41", "R41", "R21",
                                          "R41", "R01", "R21", "R41"}));
    EXPECT_EQ(count_of("wait_sound"), 4) << "four refusals, each waited for";
    EXPECT_EQ(count_of("beep"), 0);
    EXPECT_EQ(view_card().list_count("V-Names"), 5) << "the last page holds records 41-45";
    EXPECT_EQ(at.pages_before, 2);
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(PagedViewTest, ForwardPagingEmptiesTheRowsOfTheLastPage) {
    open_records(25);
    PagedView paged = make_view();
    view = &paged;
    fill_from_first();
    paged.set_page_number(1);
    click("V-NextBtn");
    click("V-ExitBtn");
    run_view(paged, {"", 0, {0, 0, 300, 400}, {0, 0}}, {}, "V-ExitBtn");
    EXPECT_THAT(view_card().list_texts("V-Names"), ElementsAreArray(names(21, 25)));
    EXPECT_EQ(paged.page_number(), 2);
}

TEST_F(PagedViewTest, ExactlyFortyLastPageIsTwoAndNothingLies) {
    open_records(40);
    PagedView paged = make_view();
    view = &paged;
    fill_from_first();
    paged.set_page_number(1);
    click("V-LastBtn");
    click("V-NextBtn");
    click("V-ExitBtn");
    run_view(paged, {"", 0, {0, 0, 300, 400}, {0, 0}}, {}, "V-ExitBtn");
    EXPECT_EQ(paged.page_number(), 2);
    EXPECT_EQ(at.pages_before, 1);
    EXPECT_THAT(view_card().list_texts("V-Names"), ElementsAreArray(names(21, 40)));
    EXPECT_EQ(count_of("wait_sound"), 1) << "> on the last page is refused";
}

TEST_F(PagedViewTest, RefusalBeepsAfterTheSoundWhenItCannotBeLoaded) {
    open_records(3);
    host.sounds_missing(true);
    PagedView paged = make_view();
    view = &paged;
    fill_from_first();
    click("V-NextBtn");
    click("V-ExitBtn");
    run_view(paged, {"", 0, {0, 0, 300, 400}, {0, 0}}, {}, "V-ExitBtn");
    std::vector<std::string> steps;
    for (const auto& l : host.log())
        if (l.what == "sound" || l.what == "play" || l.what == "wait_sound" || l.what == "eject" ||
            l.what == "beep")
            steps.push_back(l.what);
    EXPECT_THAT(steps, ElementsAreArray({"sound", "play", "wait_sound", "eject", "beep"}));
}

TEST_F(PagedViewTest, CommandsBesidePagingActOnTheirButtonsInOrder) {
    open_records(2);
    PagedView paged = make_view();
    view = &paged;
    fill_from_first();
    std::vector<std::string> ran;
    click("V-PrintBtn");
    click("V-NextBtn");
    click("V-ExitBtn");
    run_view(paged, {"", 0, {-65, -120, 428, 283}, {-49, 2}},
             {{"V-PrintBtn", [&] { ran.push_back("print"); }},
              {"V-NextBtn", [&] { ran.push_back("after paging"); }}},
             "V-ExitBtn");
    EXPECT_THAT(ran, ElementsAreArray({"print", "after paging"}));
    const auto opened = host.entries("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rect, (Rect{-65, -120, 428, 283}));
    EXPECT_EQ(count_of("close"), 1);
}

}  // namespace
}  // namespace varnel::flow::testing
