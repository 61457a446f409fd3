/*
 * Turns the listed sales and expenses into one export file, either CSV bytes or a rendered PDF.
 * buildSalesExport picks the format, and both builders then write the same order: a row per sale,
 * the expenses if there are any, and a summary. Each builder takes its summary from SalesFigures,
 * so the two files agree on the totals. The CSV writes its headings and labels in fixed English,
 * while the PDF mixes translated texts with fixed labels. Nothing is kept between calls.
 */
#include "features/sales/reports/sales_list_export.h"

#include "core/utils/csv.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quorvane {

namespace {

// Every figure in hundredths, summed once for both files.
struct SalesFigures {
    // Sums totalAmount, the amount both files head as the subtotal; the sum of the final amounts
    // is grand.
    qint64 total = 0;
    qint64 tax = 0;
    qint64 service = 0;
    qint64 net = 0;
    qint64 refunded = 0;
    qint64 grand = 0;
    qint64 expenses = 0;

    // Converts each amount to whole hundredths before adding, so binary fractions cannot pile up
    // over a long list: 0.10 and 0.20 add as 10 + 20 = 30. Refunded sales still count in total,
    // tax and service.
    explicit SalesFigures(const SalesExportInput& input) {
        for (const SaleEntity& sale : input.sales) {
            total += toMinorUnits(sale.totalAmount);
            tax += toMinorUnits(sale.taxAmount);
            service += toMinorUnits(sale.serviceChargeAmount);
            // The final amount goes into grand and into exactly one of refunded or net, so net +
            // refunded == grand. A kept sale of 50.00 and a refunded one of 20.00 give net 5000,
            // refunded 2000, grand 7000.
            const qint64 final = toMinorUnits(sale.finalAmount);
            grand += final;
            (sale.refundedAt ? refunded : net) += final;
        }
        for (const ExpenseEntity& expense : input.expenses)
            expenses += toMinorUnits(expense.amount);
    }
};

// A sale without a staff id reads "Unknown", but an id that has no name in the map is still
// written out, so "42" becomes "User #42" and the row can be traced. The PDF shows the same
// translated text for both cases.
QString csvCashier(const SaleEntity& sale, const QHash<QString, QString>& names) {
    if (!sale.userId) return u"Unknown"_s;
    const auto it = names.constFind(*sale.userId);
    return it != names.cend() ? *it : u"User #"_s + *sale.userId;
}

} // namespace

QByteArray salesExportCsv(const SalesExportInput& input) {
    using namespace csv;
    CsvWriter out;
    // These eleven headings are matched to the cells below by position only, so a column has to be
    // added, moved or removed in both places.
    out.line(u"Sale Number,Date,Cashier,Payment Method,Subtotal,Discount,Tax,Service Charge,Final Amount,"
             "Refunded,Refunded At"_s);
    for (const SaleEntity& sale : input.sales) {
        // A sale that was not refunded still gets a last cell, built from an empty string, so that
        // each row keeps eleven cells.
        out.row({textCell(sale.saleNumber), textCell(exportRecordDate(sale.createdAt)),
                 textCell(csvCashier(sale, input.cashierNames)), textCell(sale.paymentMethod),
                 amountCell(sale.totalAmount), amountCell(sale.discountAmount), amountCell(sale.taxAmount),
                 amountCell(sale.serviceChargeAmount), amountCell(sale.finalAmount),
                 textCell(sale.refundedAt ? u"Yes"_s : u"No"_s),
                 textCell(sale.refundedAt ? exportRecordDate(*sale.refundedAt) : QString())});
    }
    // Without expenses the whole section is left out, heading included. A missing payment method
    // or note becomes an empty text cell, which keeps the amount in the fifth column.
    if (!input.expenses.isEmpty()) {
        out.emptyLine().line(u"Category,Date,Payment Method,Note,Amount"_s);
        for (const ExpenseEntity& expense : input.expenses)
            out.row({textCell(expense.category), textCell(exportRecordDate(expense.expenseDate)),
                     textCell(expense.paymentMethod.value_or(QString())),
                     textCell(expense.note.value_or(QString())), amountCell(expense.amount)});
    }
    const SalesFigures f(input);
    out.emptyLine().line(u"Metric,Amount ("_s + textCell(input.business.currency) + u')');
    // Only the label is made into a cell here; the value is written as passed, so callers must
    // hand over a finished cell.
    const auto metric = [&](const QString& label, const QString& value) {
        out.row({textCell(label), value});
    };
    metric(u"Total"_s, minorAmountCell(f.total));
    metric(u"Tax total"_s, minorAmountCell(f.tax));
    metric(u"Service fee total"_s, minorAmountCell(f.service));
    metric(u"Net sales"_s, minorAmountCell(f.net));
    metric(u"Refunded sales"_s, minorAmountCell(f.refunded));
    metric(u"Grand total"_s, minorAmountCell(f.grand));
    // The same condition as for the expense rows, so these two lines appear only together with
    // them.
    if (!input.expenses.isEmpty()) {
        // An amount we write, so it needs no formula guard.
        metric(u"Total expenses"_s, u"-"_s + minorAmountCell(f.expenses));
        // Starts from net rather than grand, so refunded sales do not count as income: net 5000
        // less expenses 1200 gives 3800.
        metric(u"Net after expenses"_s, minorAmountCell(f.net - f.expenses));
    }
    return out.toUtf8();
}

// Builds the page elements in reading order but does not render them. The time comes in as a
// parameter, so the heading can carry the same moment that buildSalesExport passes on for the
// file.
QList<pdf::ElementPtr> salesExportPdfFlow(const SalesExportInput& input, const AppLocalizations& texts,
                                          const QDateTime& now) {
    using namespace pdf;
    const QString currency = input.business.currency;
    const auto money = [&](double amount) { return safePdfText(formatMoney(currency, amount)); };
    // Brings a sum in hundredths back to a decimal amount, so that summary figures get the same
    // currency format as the row amounts.
    const auto minorMoney = [&](qint64 minor) { return money(fromMinorUnits(minor)); };

    const QString generator = input.generatedBy.value_or(texts.unknown());
    QList<ElementPtr> flow =
        reportHeading(safePdfText(texts.salesExportTitle(input.business.name)),
                      safePdfText(texts.generatedWithSalesCount(exportGeneratedAt(now), input.sales.size()) +
                                  u" \u2022 "_s + generator));

    TableStyle style;
    style.headerAlign = Align::left;
    style.bodyVAlign = VAlign::center;
    QList<QStringList> rows;
    rows.reserve(input.sales.size());
    for (const SaleEntity& sale : input.sales) {
        // The map lookup falls back to the same text as a sale with no staff id.
        const QString cashier =
            sale.userId ? input.cashierNames.value(*sale.userId, texts.unknown()) : texts.unknown();
        // Ten cells in the order of the table headings further down. Unlike the CSV, the PDF says
        // only whether a sale was refunded, not when.
        rows << QStringList{
            safePdfText(sale.saleNumber), exportRecordDate(sale.createdAt),
            safePdfText(cashier),         safePdfText(localizedPaymentMethodName(texts, sale.paymentMethod)),
            money(sale.totalAmount),      money(sale.discountAmount),
            money(sale.taxAmount),        money(sale.serviceChargeAmount),
            money(sale.finalAmount),      sale.refundedAt ? texts.yes() : texts.no()};
    }
    flow << gap(10)
         << table({texts.saleNumber(), texts.date(), texts.cashier(), texts.payment(), texts.subtotal(),
                   texts.discount(), texts.tax(), texts.serviceCharge(), texts.finalLabel(),
                   texts.refunded()},
                  rows, style);

    // Here a missing payment method shows as a dash, while a missing note stays blank.
    if (!input.expenses.isEmpty()) {
        QList<QStringList> expenseRows;
        for (const ExpenseEntity& expense : input.expenses)
            expenseRows << QStringList{safePdfText(expense.category), exportRecordDate(expense.expenseDate),
                                       safePdfText(expense.paymentMethod.value_or(u"\u2014"_s)),
                                       safePdfText(expense.note.value_or(QString())), money(expense.amount)};
        flow << gap(14)
             << keepWithNext(column({text(safePdfText(texts.expenses2()), TextStyle{10, true}), gap(6)}))
             << table({u"Category"_s, u"Date"_s, u"Payment"_s, u"Note"_s, u"Amount"_s}, expenseRows, style);
    }

    // Summed from the same input as the rows above, in hundredths, and formatted only when each
    // line is made.
    const SalesFigures f(input);
    const TextStyle line{9};
    const TextStyle total{10, true};
    QList<SummaryItem> summary{SummaryItem::line(u"Total"_s, minorMoney(f.total), line),
                               SummaryItem::line(u"Tax total"_s, minorMoney(f.tax), line),
                               SummaryItem::line(u"Service fee total"_s, minorMoney(f.service), line),
                               SummaryItem::line(u"Net sales"_s, minorMoney(f.net), line),
                               SummaryItem::line(u"Refunded sales"_s, minorMoney(f.refunded), line),
                               SummaryItem::divider(),
                               SummaryItem::line(u"Grand total"_s, minorMoney(f.grand), total)};
    if (!input.expenses.isEmpty()) {
        const TextStyle red{9, false, QColor(211, 47, 47)};
        summary << SummaryItem::divider()
                << SummaryItem::line(u"Total expenses"_s, u"-"_s + minorMoney(f.expenses), red)
                << SummaryItem::gap(4)
                << SummaryItem::line(u"Net after expenses"_s, minorMoney(f.net - f.expenses), total);
    }
    flow << gap(10) << summaryBox(summary);
    return flow;
}

// Any format other than csv ends up as a PDF.
ExportFile buildSalesExport(ExportFormat format, const SalesExportInput& input, const AppLocalizations& texts,
                            const QDateTime& now) {
    if (format == ExportFormat::csv)
        return csvExportFile(salesExportCsv(input), u"sales"_s,
                             texts.sales() + u" \u00B7 "_s + texts.exportAction(), now);
    return pdfExportFile(
        renderReportPdf(salesExportPdfFlow(input, texts, now), texts.salesExportTitle(input.business.name)),
        u"sales"_s, now);
}

} // namespace quorvane
