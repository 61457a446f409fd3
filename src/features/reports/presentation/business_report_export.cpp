/*
 * Turns a finished ReportBundle into a downloadable report, as CSV text or as a PDF.
 * buildBusinessReportExport picks the format and packs the bytes with a file name and a media
 * type. The CSV path writes line by line into one writer, while the PDF path first builds a list
 * of page elements and then hands it to a paged document. No figure is added up or sorted here:
 * both paths print the bundle's rows in the order they come. Money in hundredths and averages in
 * currency units reach the same columns through different formatters, so the field's type decides
 * which one to call.
 */
#include "features/reports/presentation/business_report_export.h"

#include "core/utils/csv.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"
#include "features/reports/presentation/report_hour_label.h"

using namespace Qt::StringLiterals;

namespace quorvane {

namespace {

// Only for fields in hundredths, and only for the CSV; the PDF goes through its own money lambda,
// which adds the currency.
QString amount(qint64 minorUnits) {
    return csv::minorAmountCell(minorUnits);
}

// QString::number ignores the user's locale, so counts and quantities have plain digits without
// group separators in both exports.
QString integer(qint64 value) {
    return QString::number(value);
}

// The bundle keeps hours as "00:00" to "23:00"; both exports convert them here, so an hour reads
// the same in either.
QString hourLabel(const QString& hour, const AppLocalizations& texts) {
    return localizedHourLabel(hour, texts.localeName());
}

} // namespace

// Section names and column titles are fixed English; only the hour labels and the stock reason
// titles follow the user's language. Each data row repeats its section's name in the first cell,
// so a row still tells where it belongs once the file is filtered or sorted. Names taken from the
// data go through textCell, numbers do not.
QByteArray businessReportCsv(const ReportBundle& b, const QString& currency, const AppLocalizations& texts) {
    using csv::textCell;
    csv::CsvWriter out;
    // line() gets text whose commas are already in place, while row() gets separate cells.
    // Anything joined into a line() by hand therefore has to be a finished cell already.
    out.line(u"Section,Metric,Value"_s);
    out.line(u"Profit,Revenue,"_s + amount(b.revenue));
    out.line(u"Profit,Estimated cost,"_s + amount(b.estimatedCost));
    out.line(u"Profit,Gross profit,"_s + amount(b.grossProfit));
    // The sign is part of the label: expenses are always written as taken off.
    out.line(u"Profit,Expenses,-"_s + amount(b.expenses));
    out.line(u"Profit,Net profit,"_s + amount(b.netProfit));

    // The one section left out when it has no rows; the later ones still write their header line,
    // so their titles can be relied on in the file.
    if (!b.expensesByCategory.isEmpty()) {
        out.emptyLine().line(u"Expenses by category,Category,Total"_s);
        for (const ExpenseCategoryRow& row : b.expensesByCategory)
            out.row({u"Expenses by category"_s, textCell(row.category), amount(row.total)});
    }
    // Built once because the best and worst seller tables share the same last column title.
    const QString revenueTitle = u"Revenue ("_s + textCell(currency) + u')';
    out.emptyLine().line(u"Best sellers,Product,Quantity,"_s + revenueTitle);
    for (const TopProductRow& row : b.topProducts)
        out.row({u"Best sellers"_s, textCell(row.name), integer(row.quantity), amount(row.revenue)});
    out.emptyLine().line(u"Worst sellers,Product,Quantity,"_s + revenueTitle);
    for (const TopProductRow& row : b.worstProducts)
        out.row({u"Worst sellers"_s, textCell(row.name), integer(row.quantity), amount(row.revenue)});
    out.emptyLine().line(u"Monthly trends,Month,Sales,Revenue,Profit"_s);
    // The month is written without textCell because the bundle builds it as "yyyy-MM", not from
    // text someone typed.
    for (const MonthlyTrendRow& row : b.monthlyTrends)
        out.row({u"Monthly trends"_s, row.month, integer(row.saleCount), amount(row.revenue),
                 amount(row.profit)});
    out.emptyLine().line(u"Peak hours,Hour,Sales,Revenue"_s);
    for (const PeakHourRow& row : b.peakHours)
        out.row({u"Peak hours"_s, textCell(hourLabel(row.hour, texts)), integer(row.saleCount),
                 amount(row.revenue)});
    out.emptyLine().line(u"Category performance,Category,Quantity sold,Revenue"_s);
    for (const CategoryPerformanceRow& row : b.categoryPerformance)
        out.row({u"Category performance"_s, textCell(row.name), integer(row.quantity), amount(row.revenue)});
    // "Sales" holds the revenue and "Transactions" the number of sales.
    out.emptyLine().line(u"Staff performance,Staff,Sales,Transactions,AOV"_s);
    // averageSale is a double in currency units, so it needs csv::amountCell. Passing 12.5 to
    // amount() would cut it to 12 and read it as 12 hundredths.
    for (const StaffPerformanceRow& row : b.staffPerformance)
        out.row({u"Staff performance"_s, textCell(row.name), amount(row.revenue), integer(row.saleCount),
                 csv::amountCell(row.averageSale)});
    out.emptyLine().line(u"Product profitability,Product,Quantity sold,Profit per unit,Total profit"_s);
    for (const ProductProfitabilityRow& row : b.productProfitability)
        out.row({u"Product profitability"_s, textCell(row.name), integer(row.quantity),
                 csv::amountCell(row.profitPerUnit), amount(row.totalProfit)});
    out.emptyLine().line(u"Payment methods,Method,Sales,Revenue"_s);
    // The count is of payment parts: a sale split over two methods adds 1 to both rows, so this
    // column can add up to more than b.saleCount.
    for (const PaymentMethodRow& row : b.paymentMethods)
        out.row({u"Payment methods"_s, textCell(row.method), integer(row.count), amount(row.amount)});

    // One column per reason code stands between the product and the closing stock. The header and
    // the cells below both follow reportReasonCodes(), so a new code widens both together.
    QStringList inventoryHeader{u"Inventory movement"_s, u"Product"_s};
    for (const QString& code : reportReasonCodes())
        inventoryHeader << textCell(localizedStockAdjustmentReason(texts, code));
    inventoryHeader << u"Closing stock"_s;
    out.emptyLine().row(inventoryHeader);
    for (const InventoryMovementRow& row : b.inventoryMovements) {
        QStringList cells{u"Inventory movement"_s, textCell(row.name)};
        // Loops over the codes, not over byReason, and value(i, 0) fills a gap: with three codes
        // and two sums the third cell is 0, and closing stock stays under its title.
        for (qsizetype i = 0; i < reportReasonCodes().size(); ++i)
            cells << integer(row.byReason.value(i, 0));
        cells << integer(row.closingStock);
        out.row(cells);
    }
    out.emptyLine().line(u"Low stock,Product,Stock quantity,Threshold"_s);
    for (const LowStockRow& row : b.lowStock)
        out.row({u"Low stock"_s, textCell(row.name), integer(row.stockQty), integer(row.threshold)});
    return out.toUtf8();
}

// Returns the report's elements in reading order, without laying out pages. The lambdas below
// append to the local flow, so the order of calls is the order on paper. Profit, best sellers,
// monthly trends and peak hours are added whatever the bundle holds; the other sections need at
// least one row.
QList<pdf::ElementPtr> businessReportPdfFlow(const ReportBundle& b, const BusinessEntity& business,
                                             const AppLocalizations& texts, const QDateTime& now) {
    using namespace pdf;
    const QString currency = business.currency;
    // Cells keep the currency sign; the title, bullets and headings spell the code.
    const auto money = [&](qint64 minor) { return formatMoney(currency, fromMinorUnits(minor)); };
    // For doubles already in currency units, where money() first converts from hundredths:
    // money(1250) and moneyOf(12.5) print the same amount.
    const auto moneyOf = [&](double value) { return formatMoney(currency, value); };
    const TextStyle headingStyle{12, true};
    const TextStyle bulletStyle{10};
    QList<ElementPtr> flow =
        reportHeading(safePdfText(texts.businessReportsTitle(business.name)),
                      safePdfText(texts.generatedWithSalesCount(
                          now.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s), b.saleCount)));
    // keepWithNext ties the title to whatever is appended after it, so that it is not left alone
    // at the foot of a page. Call it directly before the section's table or first bullet.
    const auto heading = [&](const QString& title) {
        flow << gap(12) << keepWithNext(column({text(title, headingStyle), gap(4)}));
    };
    // Adds the line as given; callers run the amount through safePdfText first.
    const auto bullet = [&](const QString& line) {
        flow << row({{text(u"\u2022"_s, bulletStyle), false}, {text(line, bulletStyle), true}}, 6,
                    VAlign::top);
    };
    // Uses the default table style; the inventory table appends to flow itself because it brings
    // its own.
    const auto addTable = [&](const QStringList& header, const QList<QStringList>& rows) {
        flow << table(header, rows);
    };

    heading(texts.profitAnalysis());
    bullet(u"Revenue: "_s + safePdfText(money(b.revenue)));
    bullet(u"Estimated cost: "_s + safePdfText(money(b.estimatedCost)));
    bullet(u"Gross profit: "_s + safePdfText(money(b.grossProfit)));
    // Unlike the CSV, which writes this line every time, the PDF drops it when there are no
    // expenses.
    if (b.expenses > 0) bullet(u"Expenses: -"_s + safePdfText(money(b.expenses)));
    bullet(u"Net profit: "_s + safePdfText(money(b.netProfit)));

    if (!b.expensesByCategory.isEmpty()) {
        heading(texts.expensesByCategory());
        QList<QStringList> rows;
        for (const ExpenseCategoryRow& r : b.expensesByCategory)
            rows << QStringList{r.category, money(r.total)};
        addTable({u"Category"_s, u"Total"_s}, rows);
    }
    const auto productRows = [&](const QList<TopProductRow>& list) {
        QList<QStringList> rows;
        for (const TopProductRow& r : list)
            rows << QStringList{r.name, integer(r.quantity), money(r.revenue)};
        return rows;
    };
    heading(texts.bestSellingProducts());
    addTable({u"Product"_s, u"Qty"_s, u"Revenue"_s}, productRows(b.topProducts));
    if (!b.worstProducts.isEmpty()) {
        heading(texts.worstSellingProducts());
        addTable({u"Product"_s, u"Qty"_s, u"Revenue"_s}, productRows(b.worstProducts));
    }
    {
        heading(texts.monthlyTrends());
        QList<QStringList> rows;
        for (const MonthlyTrendRow& r : b.monthlyTrends)
            rows << QStringList{r.month, integer(r.saleCount), money(r.revenue), money(r.profit)};
        addTable({u"Month"_s, u"Sales"_s, u"Revenue"_s, u"Profit"_s}, rows);
    }
    {
        heading(texts.peakSalesHours());
        QList<QStringList> rows;
        for (const PeakHourRow& r : b.peakHours)
            rows << QStringList{hourLabel(r.hour, texts), integer(r.saleCount), money(r.revenue)};
        addTable({u"Hour"_s, u"Sales"_s, u"Revenue"_s}, rows);
    }
    if (!b.categoryPerformance.isEmpty()) {
        heading(texts.categoryPerformance());
        QList<QStringList> rows;
        for (const CategoryPerformanceRow& r : b.categoryPerformance)
            rows << QStringList{r.name, integer(r.quantity), money(r.revenue)};
        addTable({u"Category"_s, u"Qty sold"_s, u"Revenue"_s}, rows);
    }
    if (!b.staffPerformance.isEmpty()) {
        heading(texts.staffPerformance());
        QList<QStringList> rows;
        // As in the CSV, "Sales" is the revenue and "Transactions" the number of sales; the cells
        // must keep this order to match the header below.
        for (const StaffPerformanceRow& r : b.staffPerformance)
            rows << QStringList{r.name, money(r.revenue), integer(r.saleCount), moneyOf(r.averageSale)};
        addTable({u"Staff"_s, u"Sales"_s, u"Transactions"_s, u"AOV"_s}, rows);
    }
    if (!b.productProfitability.isEmpty()) {
        heading(texts.productProfitability());
        QList<QStringList> rows;
        for (const ProductProfitabilityRow& r : b.productProfitability)
            rows << QStringList{r.name, integer(r.quantity), moneyOf(r.profitPerUnit), money(r.totalProfit)};
        addTable({u"Product"_s, u"Qty sold"_s, u"Profit / unit"_s, u"Total profit"_s}, rows);
    }
    if (!b.inventoryMovements.isEmpty()) {
        heading(texts.inventoryMovementReport());
        QStringList header{u"Product"_s};
        for (const QString& code : reportReasonCodes())
            header << localizedStockAdjustmentReason(texts, code);
        header << u"Closing stock"_s;
        QList<QStringList> rows;
        for (const InventoryMovementRow& r : b.inventoryMovements) {
            QStringList cells{r.name};
            // Same rule as in the CSV: one cell per code, 0 where byReason is shorter, so that
            // each row is as wide as the header.
            for (qsizetype i = 0; i < reportReasonCodes().size(); ++i)
                cells << integer(r.byReason.value(i, 0));
            cells << integer(r.closingStock);
            rows << cells;
        }
        // Fifteen columns on a portrait page: smaller type keeps the product names readable.
        TableStyle compact;
        compact.cellPadding = QMarginsF(3, 3, 3, 3);
        compact.headerText = TextStyle{6.5, true, Qt::white};
        compact.bodyText = TextStyle{7};
        flow << table(header, rows, compact);
    }
    if (!b.lowStock.isEmpty()) {
        heading(safePdfText(texts.lowStockBelow(int(b.lowStockThreshold))));
        QList<QStringList> rows;
        for (const LowStockRow& r : b.lowStock)
            rows << QStringList{r.name, integer(r.stockQty), integer(r.threshold)};
        addTable({u"Product"_s, u"Stock qty"_s, u"Threshold"_s}, rows);
    }
    return flow;
}

// Lays the flow out on portrait pages with equal margins and returns the finished bytes. The
// business title is passed a second time, apart from the heading inside the flow.
QByteArray businessReportPdf(const ReportBundle& bundle, const BusinessEntity& business,
                             const AppLocalizations& texts, const QDateTime& now) {
    return pdf::PagedDocument(pdf::PageOrientation::portrait, QMarginsF(20, 20, 20, 20),
                              businessReportPdfFlow(bundle, business, texts, now),
                              texts.businessReportsTitle(business.name))
        .toPdf();
}

// Uses local time to the second: 5 March 2024, 14:07:09 gives
// business_reports_20240305_140709.pdf. Two exports of one format within the same second get the
// same name.
QString businessReportFileName(ExportFormat format, const QDateTime& now) {
    return u"business_reports_"_s + now.toLocalTime().toString(u"yyyyMMdd_HHmmss"_s) +
           (format == ExportFormat::pdf ? u".pdf"_s : u".csv"_s);
}

ExportFile buildBusinessReportExport(ExportFormat format, const ReportBundle& bundle,
                                     const BusinessEntity& business, const AppLocalizations& texts,
                                     const QDateTime& now) {
    // The CSV needs only the currency of the business. It also fills the last field with a
    // caption, which the PDF leaves empty.
    if (format == ExportFormat::csv)
        return {businessReportCsv(bundle, business.currency, texts), businessReportFileName(format, now),
                u"text/csv"_s, texts.businessReports() + u" \u00B7 "_s + texts.exportAction()};
    return {businessReportPdf(bundle, business, texts, now),
            businessReportFileName(format, now),
            u"application/pdf"_s,
            {}};
}

} // namespace quorvane
