// The statement as CSV: the header row, amounts a spreadsheet reads as numbers, fields
// quoted as RFC 4180 says, and the names as they are written.
#include <gtest/gtest.h>

#include "../statement_csv.h"

namespace varnel::statement {
namespace {

TEST(StatementCsv, HeaderRowsAmountsAndQuoting) {
    const CaseOrder order{"CV-7, \"B\"", "Zoë, Ann", "DOE, JOHN",       "",
                          "01-31-2024",  100,        Frequency::monthly};
    const Statement s = make_statement(order,
                                       {{"02-10-2024", 1, 250.5, "Zoë, Ann", "doe, john"},
                                        {"02-11-2024", 2, 12, "ZOË, ANN", "DOE, JOHN"}},
                                       *parse_date("02-29-2024"));
    const std::string csv = statement_csv(s);
    const std::string quoted_case = "\"CV-7, \"\"B\"\"\"";
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Case Number,Date,Entry,Due,Paid,Found Owed,Balance\r\n" +
                  quoted_case + ",01-31-2024,Instalment due,100.00,0.00,,100.00\r\n" + quoted_case +
                  ",02-10-2024,Payment,0.00,250.50,,-150.50\r\n" + quoted_case +
                  ",02-29-2024,Instalment due,100.00,0.00,,-50.50\r\n" + quoted_case +
                  ",,Total 2024,200.00,250.50,,-50.50\r\n" + quoted_case +
                  ",02-29-2024,Total,200.00,250.50,,-50.50\r\n")
        << "Ë is no A-Z letter, so ZOË is not Zoë and its arrears record is not the case's";
    EXPECT_EQ(plain_amount(-75), "-0.75");
    EXPECT_EQ(plain_amount(123456789), "1234567.89");
    EXPECT_EQ(plain_amount(5), "0.05");
}

}  // namespace
}  // namespace varnel::statement
