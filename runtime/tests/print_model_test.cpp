// The page model of a print job: pages placed and finished as the print services place
// them, held in memory or, spooled, in a temporary file and read back page by page.
#include <gtest/gtest.h>

#include <varnel/card.h>
#include <varnel/print_model.h>

namespace varnel {
namespace {

std::shared_ptr<const CardDef> line_card() {
    static const auto def = parse_card(R"({"card": "Line", "extent": [500, 20], "objects": [
        {"name": "Text", "kind": "text", "size": 40, "rect": [0, 0, 200, 20]},
        {"name": "Amount", "kind": "real", "rect": [200, 0, 80, 20]},
        {"name": "Kind", "kind": "choice", "choices": ["A", "B"], "rect": [280, 0, 80, 20]},
        {"name": "Lines", "kind": "list", "rows": 2, "capacity": 3, "rect": [360, 0, 100, 20]},
        {"name": "Go", "kind": "button", "caption": "Go", "rect": [460, 0, 40, 20]}]})",
                                       "line.json");
    return def;
}

// A job of `pages` pages: each of cards of the line card, the last one page mode 1, with
// values that differ from card to card, texts of every kind included.
void fill(PrintJob& job, int pages, int per_page) {
    Card card(line_card());
    for (int n = 0; n < pages; ++n)
        for (int c = 0; c < per_page; ++c) {
            card.set_text("Text", "Zoë " + std::to_string(n) + "/" + std::to_string(c) +
                                      (c % 3 == 0 ? std::string("\0x", 2) : ""));
            card.set_number("Amount", n * 1000.25 + c);
            card.set_choice("Kind", c % 3);
            Value lines;
            lines.type = Value::Type::list_texts;
            lines.texts = {"one", std::string(c, 'x')};
            card.set("Lines", lines);
            job.font = c % 2 ? "Arial,11,bold" : "";
            job.place(card, 82, c + 1 == per_page ? 1 : 2, n % 2 ? "f.CPR" : "");
        }
}

std::vector<PrintedPage> read_all(const PrintJob& job) {
    std::vector<PrintedPage> out;
    int expected = 1;
    EXPECT_TRUE(job.each_page([&](const PrintedPage& page, int number) {
        EXPECT_EQ(number, expected++);
        out.push_back(page);
        return true;
    }));
    return out;
}

bool same(const PrintedCard& a, const PrintedCard& b) {
    if (a.def != b.def || a.option != b.option || a.mode != b.mode || a.y != b.y ||
        a.font != b.font || a.file != b.file || a.values.size() != b.values.size())
        return false;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        const Value& x = a.values[i];
        const Value& y = b.values[i];
        if (x.type != y.type || x.text != y.text || x.number != y.number || x.texts != y.texts ||
            x.numbers != y.numbers)
            return false;
    }
    return true;
}

TEST(PrintJob, SpooledPagesReadBackAsThePagesHeldInMemory) {
    PrintJob held, spooled;
    ASSERT_TRUE(spooled.spool_pages());
    for (PrintJob* job : {&held, &spooled}) {
        fill(*job, 300, 7);
        // A page left open by page mode 2 is a page to print too.
        Card card(line_card());
        card.set_text("Text", "open");
        job->place(card, 82, 2);
    }
    EXPECT_TRUE(spooled.pages.empty());  // none kept in memory
    EXPECT_EQ(held.page_count(), 301);
    EXPECT_EQ(spooled.page_count(), 301);
    EXPECT_EQ(spooled.finished_pages(), 300);
    const std::vector<PrintedPage> a = read_all(held), b = read_all(spooled);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t p = 0; p < a.size(); ++p) {
        ASSERT_EQ(a[p].cards.size(), b[p].cards.size()) << p;
        for (std::size_t c = 0; c < a[p].cards.size(); ++c)
            EXPECT_TRUE(same(a[p].cards[c], b[p].cards[c])) << p << " " << c;
    }
    // Read again, and stopped early.
    EXPECT_EQ(read_all(spooled).size(), 301u);
    int seen = 0;
    EXPECT_TRUE(spooled.each_page([&](const PrintedPage&, int n) { return ++seen, n < 5; }));
    EXPECT_EQ(seen, 5);
}

TEST(PrintJob, TheCardPlacedLastIsKnownOnEveryPage) {
    PrintJob job;
    ASSERT_TRUE(job.spool_pages());
    EXPECT_EQ(job.last_placed(), nullptr);
    Card card(line_card());
    for (int i = 1; i <= 5; ++i) {
        card.set_number("Amount", i);
        job.place(card, 82, i % 2 ? 1 : 2);  // 1 ends its page, 2 keeps it open
        int page = 0;
        const PrintedCard* last = job.last_placed(&page);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->values[1].number, i);
        EXPECT_EQ(page, i / 2 + 1);
    }
    job.finish();
    EXPECT_EQ(job.page_count(), 3);
}

}  // namespace
}  // namespace varnel
