// The statement as CSV by the program's rules: the header row, the kind of each row,
// ISO dates, amounts a spreadsheet reads as numbers, fields quoted as RFC 4180 says, the
// names as they are written; and the file read back by a real CSV reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <csv_read_back.h>

#include "../statement_csv.h"

namespace varnel::statement {
namespace {

TEST(StatementCsv, HeaderKindsIsoDatesAmountsAndQuoting) {
    const CaseOrder order{"CV-7, \"B\"", "Zoë, Ann", "DOE, JOHN",       "",
                          "01-31-2024",  100,        Frequency::monthly};
    const Statement s = make_statement(order,
                                       {{"02-10-2024", 1, 250.5, "Zoë, Ann", "doe, john"},
                                        {"02-11-2024", 2, 12, "ZOË, ANN", "DOE, JOHN"}},
                                       *parse_date("02-29-2024"));
    const std::string csv = statement_csv(s);
    const std::string c = "\"CV-7, \"\"B\"\"\"";
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Kind,Case Number,Date,Entry,Due,Paid,Found Owed,Balance\r\n"
              "entry," +
                  c +
                  ",2024-01-31,Instalment due,100.00,0.00,,100.00\r\n"
                  "entry," +
                  c +
                  ",2024-02-10,Payment,0.00,250.50,,-150.50\r\n"
                  "entry," +
                  c +
                  ",2024-02-29,Instalment due,100.00,0.00,,-50.50\r\n"
                  "subtotal," +
                  c +
                  ",,Total 2024,200.00,250.50,,-50.50\r\n"
                  "total," +
                  c + ",2024-02-29,Total,200.00,250.50,,-50.50\r\n")
        << "Ë is no A-Z letter, so ZOË is not Zoë and its arrears record is not the case's";
}

// Read back by Python's csv module over two years with an arrears record: every row has
// the header's columns, a kind, an ISO date on each entry and on the total, none on a
// year's subtotal; the entries' amounts add up to the total's, and to each year's
// subtotal, once each.
TEST(StatementCsv, ReadBackByACsvReaderGivesKindsDatesAndSumsOnce) {
    const CaseOrder order{"DR-1",       "Zoë Müller", "Renée Peña",      "",
                          "11-30-2023", 1234567.89,   Frequency::monthly};
    const Statement s = make_statement(order,
                                       {{"12-15-2023", 1, 1000000, "Zoë Müller", "Renée Peña"},
                                        {"01-20-2024", 2, 40, "Zoë Müller", "Renée Peña"},
                                        {"02-01-2024", 1, 2469135.78, "Zoë Müller", "Renée Peña"}},
                                       *parse_date("03-31-2024"));
    const auto rows = varnel::testing::csv_read_back(statement_csv(s));
    ASSERT_TRUE(rows) << "python3 could not read the file";
    ASSERT_GE(rows->size(), 8u);
    const std::vector<std::string> header{"Kind", "Case Number", "Date",       "Entry",
                                          "Due",  "Paid",        "Found Owed", "Balance"};
    EXPECT_EQ(rows->front(), header);
    long long due = 0, paid = 0, year_due = 0;
    std::vector<std::string> kinds;
    const auto cents = [](const std::string& t) {
        return static_cast<long long>(std::llround(std::stod(t) * 100));
    };
    for (std::size_t i = 1; i < rows->size(); ++i) {
        const std::vector<std::string>& r = (*rows)[i];
        ASSERT_EQ(r.size(), header.size()) << i;
        kinds.push_back(r[0]);
        if (r[0] == "entry") {
            EXPECT_EQ(r[2].size(), 10u) << r[2];
            EXPECT_EQ(r[2][4], '-') << r[2];
            EXPECT_GE(r[2], "2023-11-30");
            due += cents(r[4]);
            paid += cents(r[5]);
            year_due += cents(r[4]);
            if (r[3] == "Arrears found owed") {
                EXPECT_EQ(r[6], "40.00");
            }
        } else if (r[0] == "subtotal") {
            EXPECT_EQ(r[2], "");
            EXPECT_EQ(cents(r[4]), year_due) << r[3];
            year_due = 0;
        } else {
            EXPECT_EQ(r[0], "total");
            EXPECT_EQ(r[2], "2024-03-31");
            EXPECT_EQ(cents(r[4]), due) << "the entries' due, counted once";
            EXPECT_EQ(cents(r[5]), paid);
        }
    }
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "subtotal"), 2) << "2023 and 2024";
    EXPECT_EQ(kinds.back(), "total");
    EXPECT_EQ((*rows)[1][3], "Instalment due");
    EXPECT_EQ((*rows)[1][4], "1234567.89") << "a dot, two decimals, no grouping";
}

}  // namespace
}  // namespace varnel::statement
