/*
 * Exports small hand-made report bundles as CSV and PDF and reads the results back. The CSV is
 * compared as a whole string or parsed into rows; the PDF is reopened through PdfTools for its
 * text, single words, page count and page size. Most tests start from sampleBundle() and change a
 * few fields. Money is held in hundredths, and a stock movement row holds 13 figures, one per
 * reason, plus the closing stock. The time of writing is passed in, which keeps titles and file
 * names fixed.
 */
#include "features/reports/presentation/business_report_export.h"

#include "core/utils/csv.h"
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"
#include "support/english.h"
#include "support/pdf_tools.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

const AppLocalizations kGerman(AppLanguage::de);

// Places the two figures by position: 0 is purchase or delivery, 6 is the POS sale, as in the CSV
// header. movedBy(10, -3) thus gives 10, five zeros, -3 and six zeros.
QList<qint64> movedBy(qint64 purchase, qint64 posSale) {
    QList<qint64> values(13, 0);
    values[0] = purchase;
    values[6] = posSale;
    return values;
}

// A small report with the awkward cells: names needing quotes, a formula,
// a negative profit and no expenses.
ReportBundle sampleBundle() {
    ReportBundle b;
    b.saleCount = 3;
    // In hundredths, so 123450 is written as 1234.50. Less the cost of 124450 this leaves the
    // profit of -1000, or -10.00.
    b.revenue = 123450;
    b.estimatedCost = 124450;
    b.grossProfit = -1000;
    b.netProfit = -1000;
    // A comma, double quotes and a leading equals sign: the first two force quoting in the CSV,
    // the third needs a guard against being run as a formula.
    b.topProducts = {{u"Tea, green"_s, 2, 700}, {u"Say \"hi\""_s, 1, 100}, {u"=SUM(A1)"_s, 1, 50}};
    b.worstProducts = {{u"=SUM(A1)"_s, 1, 50}};
    b.monthlyTrends = {{u"2026-03"_s, 3, 123450, -1000}};
    b.peakHours = {{u"14:00"_s, 3, 123450}};
    // Revenue comes before quantity here, while the CSV prints the quantity first.
    b.categoryPerformance = {{u"Drinks"_s, 123450, 4}};
    // The average is in whole units, not hundredths: 1234.50 over 3 sales is 411.50.
    b.staffPerformance = {{u"Ana"_s, 123450, 3, 411.5}};
    // Profit per unit is in whole units and the total in hundredths: 2 times -0.50 is -1.00,
    // stored as -100. The line break in the name has to survive inside quotes.
    b.productProfitability = {{u"Line\nbreak"_s, 2, -0.5, -100}};
    b.paymentMethods = {{u"Cash"_s, 4, 123450}};
    b.inventoryMovements = {{u"Tea, green"_s, movedBy(10, -3), 27, 13}};
    b.lowStock = {{u"Milk"_s, 2, 10}};
    b.lowStockThreshold = 10;
    return b;
}

TEST(BusinessReportCsv, WritesEveryBlockWithQuotedAndGuardedNames) {
    // Every line repeats its block's name in the first column, and an empty line separates the
    // blocks. Without expenses the Profit block still has its line, as -0.00, but there is no
    // block of expenses by category.
    const QString expected =
        u"Section,Metric,Value\n"
        "Profit,Revenue,1234.50\n"
        "Profit,Estimated cost,1244.50\n"
        "Profit,Gross profit,-10.00\n"
        "Profit,Expenses,-0.00\n"
        "Profit,Net profit,-10.00\n"
        "\n"
        "Best sellers,Product,Quantity,Revenue (NGN)\n"
        "Best sellers,\"Tea, green\",2,7.00\n"
        "Best sellers,\"Say \"\"hi\"\"\",1,1.00\n"
        "Best sellers,'=SUM(A1),1,0.50\n"
        "\n"
        "Worst sellers,Product,Quantity,Revenue (NGN)\n"
        "Worst sellers,'=SUM(A1),1,0.50\n"
        "\n"
        "Monthly trends,Month,Sales,Revenue,Profit\n"
        "Monthly trends,2026-03,3,1234.50,-10.00\n"
        "\n"
        "Peak hours,Hour,Sales,Revenue\n"
        "Peak hours,2:00\u202FPM,3,1234.50\n"
        "\n"
        "Category performance,Category,Quantity sold,Revenue\n"
        "Category performance,Drinks,4,1234.50\n"
        "\n"
        "Staff performance,Staff,Sales,Transactions,AOV\n"
        "Staff performance,Ana,1234.50,3,411.50\n"
        "\n"
        "Product profitability,Product,Quantity sold,Profit per unit,Total profit\n"
        "Product profitability,\"Line\nbreak\",2,-0.50,-1.00\n"
        "\n"
        "Payment methods,Method,Sales,Revenue\n"
        "Payment methods,Cash,4,1234.50\n"
        "\n"
        "Inventory movement,Product,Purchase / delivery,Customer return,Sale refund,Other receipt,"
        "Opening stock (new product),Count correction (add),POS sale,Expired,Damaged / waste,Theft / loss,"
        "Sold outside POS,Disposed / deleted stock,Count correction (remove),Closing stock\n"
        "Inventory movement,\"Tea, green\",10,0,0,0,0,0,-3,0,0,0,0,0,0,27\n"
        "\n"
        "Low stock,Product,Stock quantity,Threshold\n"
        "Low stock,Milk,2,10\n"_s;
    QString written = QString::fromUtf8(businessReportCsv(sampleBundle(), u"NGN"_s, kEnglish));
    // ICU versions differ on the space before the day period.
    written.replace(u"2:00 PM"_s, u"2:00\u202FPM"_s);
    // Comparing the whole text also fixes the order of the blocks and the single line break at the
    // end.
    EXPECT_EQ(written, expected);
}

TEST(BusinessReportCsv, ExpensesGetTheirBlockAndGermanLabelsStayInTheirColumns) {
    ReportBundle b = sampleBundle();
    b.expenses = 2500;
    b.expensesByCategory = {{u"Rent"_s, 2000}, {u"+fees"_s, 500}};
    const QList<QStringList> rows = csv::read(businessReportCsv(b, u"EUR"_s, kGerman));
    // Returns the nth row of a section, counted from 0 with the header as 0. The count goes down
    // only on rows of that section, because the name is tested first. An empty list means there is
    // no such row.
    const auto find = [&](const QString& section, int nth = 0) -> QStringList {
        for (const QStringList& row : rows)
            if (!row.isEmpty() && row[0] == section && nth-- == 0) return row;
        return {};
    };
    // Row 0 is the file's header and rows 1 to 3 are revenue, cost and gross profit. The 2500
    // appears negated, as -25.00.
    EXPECT_EQ(rows[4], (QStringList{u"Profit"_s, u"Expenses"_s, u"-25.00"_s}));
    EXPECT_EQ(find(u"Expenses by category"_s, 2),
              (QStringList{u"Expenses by category"_s, u"+fees"_s, u"5.00"_s}));
    const QStringList header = find(u"Inventory movement"_s);
    const QStringList line = find(u"Inventory movement"_s, 1);
    // Section, product, 13 reasons and closing stock make 16. Asserted because columns 2 and 15
    // are indexed below.
    ASSERT_EQ(header.size(), 16);
    EXPECT_EQ(line.size(), 16);
    // The reason labels are translated while "Closing stock" stays English, so a shifted column
    // would show.
    EXPECT_EQ(header[2], kGerman.reasonPurchaseDelivery());
    EXPECT_EQ(header[15], u"Closing stock"_s);
    // German keeps the 24-hour form, where the English export writes 2:00 PM.
    EXPECT_EQ(find(u"Peak hours"_s, 1).value(1), u"14:00"_s);
    EXPECT_EQ(find(u"Best sellers"_s),
              (QStringList{u"Best sellers"_s, u"Product"_s, u"Quantity"_s, u"Revenue (EUR)"_s}));
}

BusinessEntity naira(const QString& name = u"Mama's Kitchen"_s) {
    BusinessEntity business;
    business.name = name;
    business.currency = u"NGN"_s;
    return business;
}

// Text taken from a PDF breaks wherever the layout does, so runs of white space become one space
// before searching for phrases.
QString flat(QString text) {
    return text.replace(QRegularExpression(u"\\s+"_s), u" "_s);
}

TEST(BusinessReportPdf, SpellsTheCurrencyInTitleAndBulletsAndKeepsTheSignInCells) {
    ReportBundle b = sampleBundle();
    // Differs from the month's 1,234.50, so the bullet and the table cell can be told apart in the
    // text.
    b.revenue = 500000;
    const PdfTools pdf(businessReportPdf(b, naira(u"\u20A6 Mart"_s), kEnglish,
                                         QDateTime(QDate(2026, 12, 15), QTime(10, 0))));
    const QString text = flat(pdf.text());
    // The sign in the business name is spelled out as NGN in the title, while the table cell below
    // keeps it.
    EXPECT_TRUE(text.contains(u"NGN Mart - Business Reports"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Generated 2026-12-15 10:00 | 3 sales"_s));
    EXPECT_TRUE(text.contains(u"Revenue: NGN 5,000.00"_s));
    EXPECT_TRUE(text.contains(u"\u20A61,234.50"_s)); // the month's revenue cell
    EXPECT_TRUE(text.contains(u"Low stock (below 10)"_s));
    // With expenses at zero the PDF drops the line altogether, unlike the CSV.
    EXPECT_FALSE(text.contains(u"Expenses: -"_s));
    EXPECT_FALSE(text.contains(u"Expenses by category"_s));
    EXPECT_TRUE(pdf.pageSize().startsWith(u"595 x 842"_s)) << pdf.pageSize().toStdString(); // A4 portrait
}

TEST(BusinessReportPdf, FortyMonthsFlowOverSeveralPortraitPages) {
    ReportBundle b = sampleBundle();
    b.expenses = 1500;
    b.monthlyTrends.clear();
    // Forty months from January 2023 end 39 months later, in April 2026; the first and the last
    // are looked up below.
    for (int i = 0; i < 40; ++i)
        b.monthlyTrends.append({QDate(2023, 1, 1).addMonths(i).toString(u"yyyy-MM"_s), 1, 100, 50});
    b.topProducts.append({u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s, 1, 100}); // Arabic "green tea"
    const PdfTools pdf(businessReportPdf(b, naira(), kEnglish, QDateTime(QDate(2026, 12, 15), QTime(10, 0))));
    EXPECT_GE(pdf.pages(), 2);
    const QString text = pdf.text();
    for (const QString& month : {u"2023-01"_s, u"2026-04"_s})
        EXPECT_TRUE(text.contains(month)) << month.toStdString();
    // The minus stands before the currency code: 1500 becomes -NGN 15.00.
    EXPECT_TRUE(flat(text).contains(u"Expenses: -NGN 15.00"_s));
    // Arabic comes back in presentation forms between direction marks.
    QString arabic = text.normalized(QString::NormalizationForm_KC);
    arabic.remove(QRegularExpression(u"[\u202A-\u202E\u200E\u200F]"_s));
    EXPECT_TRUE(arabic.contains(u"\u0623\u062E\u0636\u0631"_s)) << arabic.toStdString();
}

// Fifteen columns of stock movement: every figure stays whole on its line,
// "-5" never "-" above "5", in the language with the longest reason labels too.
TEST(BusinessReportPdf, StockMovementFiguresNeverWrapInTheirCells) {
    // Everything else stays empty, so the whole numbers printed come from this table and the line
    // with the sales count.
    ReportBundle b;
    b.saleCount = 2;
    b.inventoryMovements = {
        {u"Tea, green"_s, {-5, 45, -1234, 987654, 0, 3, -30, 12, 7, -8, 250, -99, 6}, 45, 0},
        {u"Cold brew coffee concentrate with oat milk"_s,
         {45, -5, 0, 0, -100000, 0, -45, 0, 0, 0, 0, 0, 30},
         -7,
         0},
    };
    QStringList figures;
    // Each row gives 13 reasons and one closing stock, 28 figures in all. Repeats such as 45 and 0
    // are kept, so a lost duplicate is noticed too.
    for (const InventoryMovementRow& row : b.inventoryMovements) {
        for (const qint64 value : row.byReason)
            figures << QString::number(value);
        figures << QString::number(row.closingStock);
    }
    for (const AppLocalizations* texts : {&kEnglish, &kGerman}) {
        SCOPED_TRACE(texts->localeName().toStdString());
        const PdfTools pdf(
            businessReportPdf(b, naira(), *texts, QDateTime(QDate(2026, 12, 15), QTime(10, 0))));
        QStringList numbers;
        // Matches whole words only, so dates, times and amounts with decimals are not collected.
        static const QRegularExpression number(u"^-?\\d+$"_s);
        for (const PdfTools::Word& word : pdf.words())
            if (number.match(word.text).hasMatch() || word.text == u"-"_s) numbers << word.text;
        // Takes away just one dash. A "-5" torn apart would leave another dash and a bare 5, and
        // the comparison would fail.
        numbers.removeOne(u"-"_s); // "Mama's Kitchen - Business Reports"
        numbers.removeOne(u"2"_s); // "| 2 sales" under it
        // Both lists are sorted, so only the figures count and not their position on the page.
        numbers.sort();
        figures.sort();
        EXPECT_EQ(numbers, figures);
    }
}

// Fifteen narrow columns: a header breaks only between its words, never
// "Purchas" above "e" or "PO" above "S", in the languages with the longest
// reason labels too; its type gets smaller where the words would not fit.
TEST(BusinessReportPdf, StockMovementHeadersBreakOnlyBetweenWords) {
    ReportBundle b;
    b.saleCount = 2;
    b.inventoryMovements = {{u"Tea"_s, {-5, 45, -1234, 987654, 0, 3, -30, 12, 7, -8, 250, -99, 6}, 45, 0}};
    for (const AppLanguage language :
         {AppLanguage::en, AppLanguage::de, AppLanguage::fr, AppLanguage::es, AppLanguage::pt}) {
        const AppLocalizations texts(language);
        SCOPED_TRACE(texts.localeName().toStdString());
        // This heading is expected in English in every language; the others come from the
        // translated reasons.
        QStringList header{u"Closing stock"_s};
        for (const QString& code : reportReasonCodes())
            header << localizedStockAdjustmentReason(texts, code);
        const PdfTools pdf(
            businessReportPdf(b, naira(), texts, QDateTime(QDate(2026, 12, 15), QTime(10, 0))));
        QStringList printed;
        for (const PdfTools::Word& word : pdf.words())
            printed << word.text.normalized(QString::NormalizationForm_KC); // ligatures as their letters
        // A word torn in two is printed as two fragments, neither of which equals the word from
        // the label.
        for (const QString& label : header)
            for (const QString& word : label.split(u' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(printed.contains(word)) << word.toStdString() << " of " << label.toStdString();
    }
}

TEST(BusinessReportExport, NamesTheFileByTheTimeOfWriting) {
    // Single-digit minutes and seconds check the padding: 10:04:05 becomes 100405.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 4, 5));
    const ExportFile csvFile =
        buildBusinessReportExport(ExportFormat::csv, sampleBundle(), naira(), kEnglish, now);
    EXPECT_EQ(csvFile.fileName, u"business_reports_20261215_100405.csv"_s);
    EXPECT_EQ(csvFile.mimeType, u"text/csv"_s);
    EXPECT_EQ(csvFile.subject, u"Business reports \u00B7 Export"_s);
    // The PDF takes the same name with its own extension.
    EXPECT_EQ(businessReportFileName(ExportFormat::pdf, now), u"business_reports_20261215_100405.pdf"_s);
}

} // namespace
} // namespace quorvane::test
