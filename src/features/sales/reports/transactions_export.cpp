/*
 * Turns a list of payment lines into a CSV or PDF file, each with a row per line followed by net,
 * refunded and grand totals. Both formats take their totals from transactionTotals, so they agree
 * for the same input. The CSV keeps the stored method name and adds the refund date, while the PDF
 * shows the localized method name and leaves that date out. buildTransactionsExport picks the
 * format and wraps the result as a file.
 */
#include "features/sales/reports/transactions_export.h"

#include "core/utils/csv.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/utils/sale_number_display.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quorvane {

// Each amount becomes whole hundredths before it is added, so the sums gather no fractional drift.
// Lines of 10.00 and 5.50 plus a refunded 4.00 give net 1550, refunded 400, grand 1950, three
// lines and one refunded line. An empty list gives zeros.
TransactionTotals transactionTotals(const QList<PaymentTransactionLineEntity>& lines) {
    TransactionTotals totals;
    for (const PaymentTransactionLineEntity& line : lines) {
        const qint64 amount = toMinorUnits(line.amount);
        if (line.refundedAt) {
            totals.refunded += amount;
            ++totals.refundedLines;
        } else {
            totals.net += amount;
        }
        ++totals.lines;
    }
    return totals;
}

QByteArray transactionsExportCsv(const TransactionsExportInput& input, const AppLocalizations& texts) {
    using namespace csv;
    CsvWriter out;
    // Headings are fixed English text, though the yes and no cells follow the app language. The
    // seven names must keep the order of the cells below.
    out.line(u"Sale Number,Split Number,Method,Amount,Date,Refunded,Refunded At"_s);
    for (const PaymentTransactionLineEntity& line : input.lines)
        out.row({textCell(line.saleNumber), textCell(formatSaleIdForDisplay(line.id)),
                 textCell(line.methodName), amountCell(line.amount),
                 textCell(exportRecordDate(line.createdAt)),
                 textCell(line.refundedAt ? texts.yes() : texts.no()),
                 textCell(line.refundedAt ? exportRecordDate(*line.refundedAt) : QString())});
    const TransactionTotals totals = transactionTotals(input.lines);
    // An empty line parts the totals from the rows. The currency stands once in this heading, as
    // the amount cells are given none.
    out.emptyLine().line(u"Metric,Amount ("_s + textCell(input.business.currency) + u')');
    out.row({textCell(u"Net total"_s), minorAmountCell(totals.net)});
    out.row({textCell(u"Refunded total"_s), minorAmountCell(totals.refunded)});
    out.row({textCell(u"Grand total"_s), minorAmountCell(totals.grand())});
    return out.toUtf8();
}

QList<pdf::ElementPtr> transactionsExportPdfFlow(const TransactionsExportInput& input,
                                                 const AppLocalizations& texts, const QDateTime& now) {
    using namespace pdf;
    const QString currency = input.business.currency;
    // Takes minor units, so line amounts and totals share one formatting path.
    const auto money = [&](qint64 minor) {
        return safePdfText(formatMoney(currency, fromMinorUnits(minor)));
    };

    QList<ElementPtr> flow =
        reportHeading(safePdfText(texts.transactionsExportTitle(input.business.name)),
                      safePdfText(texts.generatedWithLinesCount(input.lines.size(), exportGeneratedAt(now))));
    // Each row holds six cells in the order of the six table headings, so a column has to be added
    // in both places.
    QList<QStringList> rows;
    rows.reserve(input.lines.size());
    for (const PaymentTransactionLineEntity& line : input.lines)
        rows << QStringList{safePdfText(line.saleNumber),
                            safePdfText(formatSaleIdForDisplay(line.id)),
                            safePdfText(localizedPaymentMethodName(texts, line.methodName)),
                            money(toMinorUnits(line.amount)),
                            exportRecordDate(line.createdAt),
                            safePdfText(line.refundedAt ? texts.yes() : texts.no())};
    flow << gap(10)
         << table({u"Sale #"_s, u"Split #"_s, u"Method"_s, u"Amount"_s, u"Date"_s, u"Refunded"_s}, rows,
                  reportTableStyle());

    const TransactionTotals totals = transactionTotals(input.lines);
    const TextStyle label{9};
    const TextStyle value{9, true};
    flow << gap(10)
         << summaryBox({SummaryItem::line(u"Net total"_s, money(totals.net), label, value),
                        SummaryItem::gap(4),
                        SummaryItem::line(u"Refunded total"_s, money(totals.refunded), label, value),
                        SummaryItem::divider(),
                        SummaryItem::line(u"Grand total"_s, money(totals.grand()), label, value)});
    return flow;
}

ExportFile buildTransactionsExport(ExportFormat format, const TransactionsExportInput& input,
                                   const AppLocalizations& texts, const QDateTime& now) {
    // Every format other than CSV falls through to the PDF. There the same time is used for the
    // heading and for the file.
    if (format == ExportFormat::csv)
        return csvExportFile(transactionsExportCsv(input, texts), u"transactions"_s,
                             texts.transactions() + u" \u00B7 "_s + texts.exportAction(), now);
    return pdfExportFile(renderReportPdf(transactionsExportPdfFlow(input, texts, now),
                                         texts.transactionsExportTitle(input.business.name)),
                         u"transactions"_s, now);
}

} // namespace quorvane
