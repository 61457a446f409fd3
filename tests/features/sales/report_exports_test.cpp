/*
 * Checks the CSV and PDF files built for the sales, transactions and tax reports, then the
 * exporter that builds a file in the background and passes it to the share service. Small helpers
 * make entities with fixed dates; the tests put them into an export input, read the bytes back
 * with csv::read or PdfTools, and compare cells and totals. The exporter tests hold the build
 * function on a semaphore, so the moment at which a file becomes ready is under their control.
 */
#include "features/sales/reports/sales_list_export.h"
#include "features/sales/reports/tax_service_export.h"
#include "features/sales/reports/transactions_export.h"

#include "features/sales/reports/report_exporter.h"

#include "core/utils/csv.h"
#include "core/widgets/app_snack_bar.h"
#include "l10n/app_localizations.h"
#include "platform/platform_failure.h"
#include "support/english.h"
#include "support/fake_printing.h"
#include "support/pdf_tools.h"
#include "support/wait.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// Month, day and seconds have one digit, so the expected stamp 20260305_140709 also proves the
// zero padding.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

BusinessEntity shop(const QString& currency = u"EUR"_s) {
    BusinessEntity business;
    business.id = u"b1"_s;
    business.name = u"Corner Shop"_s;
    business.currency = currency;
    return business;
}

// The final amount is taken as given and not worked out, so callers keep it in step with the rest,
// as in 10.10 + 1.01 + 0.50 = 11.61. The number doubles as the id.
SaleEntity sale(const QString& number, double subtotal, double tax, double service, double final,
                std::optional<QString> userId = std::nullopt, bool refunded = false) {
    SaleEntity s;
    s.id = number;
    s.saleNumber = number;
    s.totalAmount = subtotal;
    s.taxAmount = tax;
    s.serviceChargeAmount = service;
    s.finalAmount = final;
    s.paymentMethod = u"cash"_s;
    s.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
    s.userId = std::move(userId);
    if (refunded) s.refundedAt = QDateTime(QDate(2026, 3, 5), QTime(10, 15));
    return s;
}

ExpenseEntity expense(const QString& category, double amount, std::optional<QString> method,
                      std::optional<QString> note = std::nullopt) {
    ExpenseEntity e;
    e.category = category;
    e.amount = amount;
    e.expenseDate = QDateTime(QDate(2026, 3, 4), QTime(8, 0));
    e.paymentMethod = std::move(method);
    e.note = std::move(note);
    return e;
}

// All lines carry the same sale number and differ by id. The refund falls on the day after the
// payment, so a mix-up of the two dates would show.
PaymentTransactionLineEntity line(const QString& id, const QString& method, double amount, bool refunded) {
    PaymentTransactionLineEntity l;
    l.id = id;
    l.saleId = u"s-"_s + id;
    l.saleNumber = u"QV-T1-00001"_s;
    l.methodName = method;
    l.amount = amount;
    l.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    if (refunded) l.refundedAt = QDateTime(QDate(2026, 3, 6), QTime(9, 0));
    return l;
}

// The metrics block at the end of a file, label to value.
QMap<QString, QString> metricsOf(const QList<QStringList>& records) {
    QMap<QString, QString> metrics;
    // A blank line reads as an empty record, and the last one stands before the metrics. In the
    // first test the records are header, three sales, blank, expense header, expense, blank: start
    // is 7, and adding 2 skips the blank and the caption row.
    const qsizetype start = records.lastIndexOf(QStringList{});
    for (qsizetype i = start + 2; i < records.size(); ++i)
        metrics.insert(records[i].value(0), records[i].value(1));
    return metrics;
}

TEST(SalesExportCsv, WritesSalesExpensesAndMetricsInHundredths) {
    SalesExportInput input{shop(), {}, {}, {{u"u1"_s, u"Ana"_s}}, u"Ana"_s};
    // The three sales cover a cashier found in the name map, an id that is missing from it on a
    // refunded sale, and no cashier at all.
    input.sales = {sale(u"QV-T1-00003"_s, 10.10, 1.01, 0.50, 11.61, u"u1"_s),
                   sale(u"QV-T1-00002"_s, 20.20, 2.02, 1.00, 23.22, u"gone"_s, true),
                   sale(u"QV-T1-00001"_s, 0.10, 0.00, 0.00, 0.10)};
    // The comma in the category needs quoting, and the leading equals sign in the note would make
    // a spreadsheet treat it as a formula.
    input.expenses = {expense(u"Rent, March"_s, 100.00, std::nullopt, u"=1+1"_s)};
    const QByteArray bytes = salesExportCsv(input);
    // Looked at on the raw bytes before parsing: the file has no byte order mark and ends with a
    // newline.
    ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith('\n'));
    const auto records = csv::read(bytes);

    EXPECT_EQ(bytes.left(bytes.indexOf('\n')),
              "Sale Number,Date,Cashier,Payment Method,Subtotal,Discount,Tax,"
              "Service Charge,Final Amount,Refunded,Refunded At");
    // sale() never sets a discount, yet the column is written as 0.00. A sale without a refund
    // leaves the last cell empty.
    EXPECT_EQ(records[1],
              (QStringList{u"QV-T1-00003"_s, u"2026-03-05 09:30"_s, u"Ana"_s, u"cash"_s, u"10.10"_s,
                           u"0.00"_s, u"1.01"_s, u"0.50"_s, u"11.61"_s, u"No"_s, u""_s}));
    // An id without a known name is printed after "User #", so the row can still be traced; a sale
    // with no id reads "Unknown".
    EXPECT_EQ(records[2][2], u"User #gone"_s);
    EXPECT_EQ(records[2].mid(9), (QStringList{u"Yes"_s, u"2026-03-05 10:15"_s}));
    EXPECT_EQ(records[3][2], u"Unknown"_s);
    // Record 4 is the blank line that parts the sales from the expenses.
    EXPECT_EQ(records[5],
              (QStringList{u"Category"_s, u"Date"_s, u"Payment Method"_s, u"Note"_s, u"Amount"_s}));
    // The reader returns the note without the apostrophe that the raw bytes carry in front of it,
    // so the guard has to be checked on the bytes.
    EXPECT_EQ(records[6],
              (QStringList{u"Rent, March"_s, u"2026-03-04 08:00"_s, u""_s, u"=1+1"_s, u"100.00"_s}));
    EXPECT_TRUE(bytes.contains("'=1+1")) << "a note is never run as a formula";
    EXPECT_TRUE(bytes.contains("\nMetric,Amount (EUR)\n"));

    // Total, tax and service fee include the refunded sale: 10.10 + 20.20 + 0.10 = 30.40. Net
    // sales leave it out: 11.61 + 0.10 = 11.71. Adding the refunded 23.22 gives the grand total
    // 34.93, while expenses come off the net: 11.71 - 100.00 = -88.29.
    const QMap<QString, QString> expected{{u"Total"_s, u"30.40"_s},
                                          {u"Tax total"_s, u"3.03"_s},
                                          {u"Service fee total"_s, u"1.50"_s},
                                          {u"Net sales"_s, u"11.71"_s},
                                          {u"Refunded sales"_s, u"23.22"_s},
                                          {u"Grand total"_s, u"34.93"_s},
                                          {u"Total expenses"_s, u"-100.00"_s},
                                          {u"Net after expenses"_s, u"-88.29"_s}};
    EXPECT_EQ(metricsOf(records), expected);
}

TEST(SalesExportCsv, ExpenseOnlyListStillWritesTheSalesHeaderAndZeroMetrics) {
    SalesExportInput input{shop(u"US,D"_s), {}, {expense(u"Ice"_s, 5, u"card"_s)}, {}, {}};
    const QByteArray bytes = salesExportCsv(input);
    const auto records = csv::read(bytes);
    EXPECT_EQ(records[0].size(), 11);
    EXPECT_EQ(records[1], QStringList{}); // no sale rows
    EXPECT_TRUE(bytes.contains("\nMetric,Amount (\"US,D\")\n"));
    const auto metrics = metricsOf(records);
    // Only the metrics built from sales are zero here; the two expense metrics are not in this
    // list because the 5.00 expense counts in them.
    for (const QString& label : {u"Total"_s, u"Tax total"_s, u"Service fee total"_s, u"Net sales"_s,
                                 u"Refunded sales"_s, u"Grand total"_s})
        EXPECT_EQ(metrics.value(label), u"0.00"_s) << label.toStdString();
}

TEST(ReportExportFiles, AreNamedByKindAndStampWithTheirType) {
    SalesExportInput sales{shop(), {sale(u"QV-T1-00001"_s, 1, 0, 0, 1)}, {}, {}, {}};
    const ExportFile csvFile = buildSalesExport(ExportFormat::csv, sales, kEnglish, kNow);
    EXPECT_TRUE(
        QRegularExpression(u"^sales_export_\\d{8}_\\d{6}\\.csv$"_s).match(csvFile.fileName).hasMatch());
    EXPECT_EQ(csvFile.fileName, u"sales_export_20260305_140709.csv"_s);
    EXPECT_EQ(csvFile.mimeType, u"text/csv"_s);
    EXPECT_EQ(csvFile.subject, u"Sales \u00B7 Export"_s);

    const ExportFile tx = buildTransactionsExport(
        ExportFormat::pdf, {shop(), {line(u"a"_s, u"cash"_s, 1, false)}}, kEnglish, kNow);
    EXPECT_EQ(tx.fileName, u"transactions_export_20260305_140709.pdf"_s);
    EXPECT_EQ(tx.mimeType, u"application/pdf"_s);
    // An empty sales list still gives a complete file with its name and subject.
    const ExportFile tax =
        buildTaxServiceExport(ExportFormat::csv, {shop(), {}, ReportMetric::tax}, kEnglish, kNow);
    EXPECT_EQ(tax.fileName, u"tax_service_export_20260305_140709.csv"_s);
    EXPECT_EQ(tax.subject, u"Tax & service export"_s);
}

TEST(SalesExportPdf, ShowsTitleCodesForCurrencySignsUnknownCashiersAndDashes) {
    SalesExportInput input{shop(), {}, {expense(u"Ice"_s, 5, std::nullopt)}, {{u"u1"_s, u"Ana"_s}}, u"Ana"_s};
    // 200 rows are enough to force a second page. Only the first has a cashier id that is missing
    // from the name map.
    for (int i = 0; i < 200; ++i)
        input.sales << sale(u"QV-T1-%1"_s.arg(i, 5, 10, QChar(u'0')), 10, 1, 0.5, 11.5,
                            i == 0 ? std::optional(u"gone"_s) : std::optional(u"u1"_s));
    const PdfTools pdf(buildSalesExport(ExportFormat::pdf, input, kEnglish, kNow).bytes);
    EXPECT_GE(pdf.pages(), 2);
    // A4 in landscape, measured in points.
    EXPECT_TRUE(pdf.pageSize().contains(u"842 x 595"_s));
    const QString text = pdf.text();
    EXPECT_TRUE(text.contains(u"Corner Shop - Sales Export"_s));
    EXPECT_TRUE(text.contains(u"Generated Mar 5, 2026 14:07 | 200 sales \u2022 Ana"_s))
        << text.left(400).toStdString();
    // The PDF prints the currency code and must not contain the euro sign.
    EXPECT_TRUE(text.contains(u"EUR 11.50"_s));
    EXPECT_FALSE(text.contains(u"\u20AC"_s));
    // Unlike the CSV, the PDF does not print the id of a cashier it cannot name.
    EXPECT_TRUE(text.contains(u"Unknown"_s));
    EXPECT_FALSE(text.contains(u"User #"_s));
    EXPECT_TRUE(text.contains(u"\u2014"_s));
    // 200 sales of 11.50 make 2,300.00. The pattern allows any whitespace between label and value,
    // since text taken from a PDF does not keep the exact spacing.
    EXPECT_TRUE(text.contains(QRegularExpression(u"Grand total\\s+EUR 2,300.00"_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"Total expenses\\s+-EUR 5.00"_s)));
}

TEST(TransactionsExport, SumsNetRefundedAndGrandTotalsInBothFiles) {
    const TransactionsExportInput input{
        shop(),
        {line(u"0b5e1c2d-aaaa-bbbb-cccc-1234abcd5678"_s, u"Card, visa"_s, 10.00, false),
         line(u"22222222-aaaa-bbbb-cccc-000000000005"_s, u"cash"_s, 5.00, true)}};
    const auto records = csv::read(transactionsExportCsv(input, kEnglish));
    EXPECT_EQ(records[0], (QStringList{u"Sale Number"_s, u"Split Number"_s, u"Method"_s, u"Amount"_s,
                                       u"Date"_s, u"Refunded"_s, u"Refunded At"_s}));
    // The split number is the last eight characters of the line's id in capitals: 1234abcd5678
    // gives ABCD5678.
    EXPECT_EQ(records[1], (QStringList{u"QV-T1-00001"_s, u"ABCD5678"_s, u"Card, visa"_s, u"10.00"_s,
                                       u"2026-03-05 14:07"_s, u"No"_s, u""_s}));
    EXPECT_EQ(records[2].mid(5), (QStringList{u"Yes"_s, u"2026-03-06 09:00"_s}));
    // The refunded 5.00 is kept apart from the net 10.00, and the grand total adds them up to
    // 15.00.
    const QMap<QString, QString> totals{
        {u"Net total"_s, u"10.00"_s}, {u"Refunded total"_s, u"5.00"_s}, {u"Grand total"_s, u"15.00"_s}};
    EXPECT_EQ(metricsOf(records), totals);

    const PdfTools pdf(buildTransactionsExport(ExportFormat::pdf, input, kEnglish, kNow).bytes);
    const QString text = pdf.text();
    EXPECT_TRUE(text.contains(u"Corner Shop - Transactions Export"_s));
    EXPECT_TRUE(text.contains(u"Generated Mar 5, 2026 14:07 | 2 lines"_s));
    // The stored method is "cash" in small letters and the search is case-sensitive, so only the
    // display name can match.
    EXPECT_TRUE(text.contains(u"Cash"_s)) << "the method as the language names it";
    for (const auto& [label, value] : {std::pair{u"Net total"_s, u"EUR 10.00"_s},
                                       {u"Refunded total"_s, u"EUR 5.00"_s},
                                       {u"Grand total"_s, u"EUR 15.00"_s}})
        EXPECT_TRUE(text.contains(QRegularExpression(label + u"\\s+"_s + value))) << label.toStdString();
}

TEST(ReportExports, TranslateOnlyTheYesNoCellsAndTheMetricCaption) {
    const AppLocalizations german(AppLanguage::de);
    // One line of each kind, so both words are seen in German while the column titles stay in
    // English.
    const auto tx = csv::read(transactionsExportCsv(
        {shop(), {line(u"a"_s, u"cash"_s, 1, false), line(u"b"_s, u"cash"_s, 2, true)}}, german));
    EXPECT_EQ(tx[0][0], u"Sale Number"_s);
    EXPECT_EQ(tx[1][5], u"Nein"_s);
    EXPECT_EQ(tx[2][5], u"Ja"_s);

    const TaxServiceExportInput tax{
        shop(), {sale(u"QV-T1-00001"_s, 10, 1, 2, 13, {}, true)}, ReportMetric::serviceFee};
    const QByteArray english = taxServiceExportCsv(tax, kEnglish);
    EXPECT_TRUE(english.startsWith("Sale Number,Date,Service fee,Final Amount,Refunded\n"));
    // The only sale is refunded, yet its 2.00 fee and 13.00 final amount are counted: this export
    // does not take refunds off.
    EXPECT_EQ(metricsOf(csv::read(english)), (QMap<QString, QString>{{u"Service fee total"_s, u"2.00"_s},
                                                                     {u"Final amount total"_s, u"13.00"_s}}));
    const auto germanTax = csv::read(taxServiceExportCsv(tax, german));
    // The metric's name is the one translated title. The same word heads its total below, where
    // "total" itself stays English.
    EXPECT_EQ(germanTax[0], (QStringList{u"Sale Number"_s, u"Date"_s, u"Servicegeb\u00fchr"_s,
                                         u"Final Amount"_s, u"Refunded"_s}));
    EXPECT_EQ(germanTax[1][4], u"Ja"_s);
    EXPECT_TRUE(metricsOf(germanTax).contains(u"Servicegeb\u00fchr total"_s));
    EXPECT_TRUE(metricsOf(germanTax).contains(u"Final amount total"_s));
}

TEST(TaxServiceExportPdf, TitlesByMetricAndCountsRefundedSales) {
    const TaxServiceExportInput input{
        shop(u"NGN"_s),
        {sale(u"QV-T1-00002"_s, 10, 1.5, 0, 11.5), sale(u"QV-T1-00001"_s, 10, 1.5, 0, 11.5, {}, true)},
        ReportMetric::tax};
    const QString text =
        PdfTools(buildTaxServiceExport(ExportFormat::pdf, input, kEnglish, kNow).bytes).text();
    EXPECT_TRUE(text.contains(u"Corner Shop - Tax Report"_s));
    EXPECT_TRUE(text.contains(u"2 sales"_s));
    // Both sales count, the refunded one too: 2 x 1.50 = 3.00 tax and 2 x 11.50 = 23.00 in final
    // amounts.
    EXPECT_TRUE(text.contains(QRegularExpression(u"Tax total\\s+NGN 3.00"_s))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u"Final amount total\\s+NGN 23.00"_s)));
}

// The exporter is a child of the screen, which deletes it, so the fixture holds only a plain
// pointer. The screen and the share service are declared before it because its initializer uses
// both.
class ReportExporterTest : public ::testing::Test {
protected:
    ReportExporterTest() { screen->show(); }
    ExportFile file() const {
        return {"a,b\n", u"sales_export_20260305_140709.csv"_s, u"text/csv"_s, u"S"_s};
    }
    // Gives an empty string when no snack bar is showing, so a missing message fails the
    // comparison instead of crashing the test.
    QString toast() const { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }

    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
    FakeShareService share;
    ReportExporter* exporter =
        new ReportExporter(screen.get(), {u"csv not ready"_s, u"pdf not ready"_s}, &share);
};

TEST_F(ReportExporterTest, IgnoresASecondPressWhileTheFirstExportRuns) {
    QSemaphore release;
    // The build function blocks until the semaphore is released, so the first export is certain to
    // be running at the second press. It has to run on another thread, or start() would never
    // return.
    ASSERT_TRUE(exporter->start(ExportFormat::csv, [&] {
        release.acquire();
        return file();
    }));
    EXPECT_TRUE(exporter->isRunning());
    // The second press is refused and not queued, which is why just one file has been shared after
    // the release.
    EXPECT_FALSE(exporter->start(ExportFormat::csv, [&] { return file(); }));
    release.release();
    ASSERT_TRUE(waitUntil([&] { return !exporter->isRunning(); }));
    ASSERT_EQ(share.shared.size(), 1);
    EXPECT_EQ(share.shared[0].bytes, "a,b\n");
    EXPECT_EQ(share.shared[0].subject, u"S"_s);
    // Free again once the first is done.
    EXPECT_TRUE(exporter->start(ExportFormat::csv, [&] { return file(); }));
    ASSERT_TRUE(waitUntil([&] { return share.shared.size() == 2; }));
}

TEST_F(ReportExporterTest, ReportsEachKindOfFailureOnTheScreen) {
    struct Case {
        const char* name;
        ExportFormat format;
        std::exception_ptr shareFailure;
        // Tells a failure while building the file from one raised by the share service, which
        // shareFailure holds.
        bool buildFails;
        QString toast;
    };
    // With no share facility, the exporter shows the text it was given for that format. Other
    // failures name the format and add the platform's message, or its code when there is no
    // message. The five texts all differ, so a toast left over from one case cannot satisfy the
    // next.
    const Case cases[] = {
        {"NoShareFacilityCsv", ExportFormat::csv, std::make_exception_ptr(PlatformMissingError(u"share"_s)),
         false, u"csv not ready"_s},
        {"NoShareFacilityPdf", ExportFormat::pdf, std::make_exception_ptr(PlatformMissingError(u"share"_s)),
         false, u"pdf not ready"_s},
        {"PlatformMessage", ExportFormat::csv,
         std::make_exception_ptr(PlatformCallError(u"EIO"_s, u"Disk full"_s)), false,
         u"Could not export CSV: Disk full"_s},
        {"PlatformCodeOnly", ExportFormat::pdf,
         std::make_exception_ptr(PlatformCallError(u"EIO"_s, std::nullopt)), false,
         u"Could not export PDF: EIO"_s},
        {"BuildFails", ExportFormat::pdf, nullptr, true, u"Could not export PDF: out of paper"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass, so the null pointer of the last case also clears the failure of the
        // case before it.
        share.failure = c.shareFailure;
        const bool buildFails = c.buildFails;
        ASSERT_TRUE(exporter->start(c.format, [&, buildFails] {
            // Thrown inside the background build, so the exporter has to carry the error back to
            // the screen's thread to show it.
            if (buildFails) throw std::runtime_error("out of paper");
            return file();
        }));
        ASSERT_TRUE(waitUntil([&] { return !exporter->isRunning(); }));
        EXPECT_EQ(toast(), c.toast);
        EXPECT_TRUE(share.shared.isEmpty());
    }
}

TEST_F(ReportExporterTest, ScreenClosedBeforeTheFileIsReadySharesNothing) {
    // Holds the file back until the screen has been destroyed, so the build always ends with no
    // exporter left to receive it.
    QSemaphore release;
    ASSERT_TRUE(exporter->start(ExportFormat::csv, [&] {
        release.acquire();
        return file();
    }));
    screen.reset(); // takes the exporter with it
    release.release();
    // Waits for the build to end, as it still uses the local semaphore. Events are processed
    // afterwards so that a result queued by the worker would be delivered before the check.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(share.shared.isEmpty());
}

} // namespace
} // namespace quorvane::test
