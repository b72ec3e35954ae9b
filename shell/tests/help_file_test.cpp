// The program's help file: read as the help viewer reads it, it holds the three topics
// the program opens and the two they link to, and each covers what its window offers.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextDocument>

#include <varnel/qt/help_file.h>

#include <shell/main_menu.h>

namespace varnel::shell {
namespace {

class HelpFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto file = qt::HelpFile::load(QStringLiteral(VARNEL_HELP_FILE));
        ASSERT_TRUE(file) << VARNEL_HELP_FILE;
        help_ = *file;
    }
    // A topic's text as the viewer shows it, without markup.
    QString text(int context) const {
        const qt::HelpTopic* t = help_.topic(context);
        if (!t) return {};
        QTextDocument doc;
        doc.setHtml(t->body);
        return doc.toPlainText().simplified();
    }
    qt::HelpFile help_;
};

TEST_F(HelpFileTest, HoldsTheTopicsTheProgramOpensAndThoseTheyLinkTo) {
    EXPECT_EQ(help_.order().front(), 32767);  // the contents start with the main topic
    for (int context : {32767, 20, 27, 40, 41}) {
        SCOPED_TRACE(context);
        const qt::HelpTopic* t = help_.topic(context);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->title.isEmpty());
        EXPECT_GT(text(context).size(), 500);
    }
}

TEST_F(HelpFileTest, MainTopicNamesEveryMenuCommand) {
    const QString main = text(32767);
    for (const Menu& menu : main_menu()) {
        for (const MenuItem& item : menu.items) {
            if (item.separator()) continue;
            const QString name = QString::fromStdString(item.text).remove(QLatin1Char('&'));
            EXPECT_TRUE(main.contains(name)) << name.toStdString();
        }
    }
    EXPECT_TRUE(main.contains(QLatin1String("F1")));
}

TEST_F(HelpFileTest, CaseTopicGivesEveryRequiredFieldWithItsMessage) {
    const QString cases = text(20);
    for (const char* words :
         {"Please enter a case number.", "Please enter an order date.",
          "Payment amount cannot be zero.", "Please select a payment frequency.",
          "Please select an insurance option.", "Record added to file.", "Record modified.",
          "Delete current record?", "Record not found."})
        EXPECT_TRUE(cases.contains(QLatin1String(words))) << words;
    for (const char* field :
         {"Child's Name", "Child's SSN", "Payee's SSN", "Recipient's SSN", "Case #", "File #",
          "Civil #", "Order Date", "Payment Amount", "NOTES", "Frequency", "Child's Status",
          "Paid To", "Health Insurance"})
        EXPECT_TRUE(cases.contains(QLatin1String(field))) << field;
    for (const char* button : {"Search", "Sort", "Save", "Print", "Clear", "Exit"})
        EXPECT_TRUE(cases.contains(QLatin1String(button))) << button;
}

TEST_F(HelpFileTest, PaymentTopicCoversItsFieldsAndGetPaymentInformation) {
    const QString payments = text(27);
    for (const char* words :
         {"Transaction Date", "Payee Name", "Support For", "Amount To Pay", "Transaction Amount",
          "Payment", "Arrears", "Notes", "Get Payment Information", "Please enter a valid date.",
          "Record changed.", "Search", "Print"})
        EXPECT_TRUE(payments.contains(QLatin1String(words))) << words;
}

TEST_F(HelpFileTest, PrintingTopicTellsWhatThePrintDialogAndAFailureDo) {
    const QString printing = text(40);
    for (const char* words : {"Print Current Record", "Print All Records", "Pages from",
                              "No printer", "Varnel cards.pdf", "The job could not be printed."})
        EXPECT_TRUE(printing.contains(QLatin1String(words), Qt::CaseInsensitive)) << words;
}

TEST_F(HelpFileTest, LinksLeadToTopicsThatExist) {
    static const QRegularExpression link(QStringLiteral(R"re(href="topic:(\d+)")re"));
    int links = 0;
    for (const auto& [context, topic] : help_.topics()) {
        for (auto it = link.globalMatch(topic.body); it.hasNext();) {
            const int target = it.next().captured(1).toInt();
            EXPECT_NE(help_.topic(target), nullptr) << context << " -> " << target;
            ++links;
        }
    }
    EXPECT_GT(links, 0);
}

}  // namespace
}  // namespace varnel::shell
