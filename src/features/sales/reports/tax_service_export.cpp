/*
 * Exports the tax and service report as CSV or PDF, for whichever of the two amounts the input's
 * metric selects. The caption and amount helpers turn that metric into a column heading and a
 * value per sale, and taxServiceFigures adds the values up. Both builders use these same helpers,
 * so their columns and totals match. Each writes the sales in the given order and then the two
 * totals.
 */
#include "features/sales/reports/tax_service_export.h"

#include "core/utils/csv.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quorvane {

// Makes the same choice as reportMetricAmount: tax, or else the service fee. The two must stay in
// step, or a column would carry the wrong heading.
QString reportMetricCaption(ReportMetric metric, const AppLocalizations& texts) {
    return metric == ReportMetric::tax ? texts.tax() : texts.serviceFee();
}

double reportMetricAmount(const SaleEntity& sale, ReportMetric metric) {
    return metric == ReportMetric::tax ? sale.taxAmount : sale.serviceChargeAmount;
}

// Each amount becomes whole hundredths before it is added, so final amounts of 10.00 and 5.50 give
// 1000 + 550 = 1550. An empty list leaves all figures at zero.
TaxServiceFigures taxServiceFigures(const QList<SaleEntity>& sales, ReportMetric metric) {
    TaxServiceFigures figures;
    for (const SaleEntity& sale : sales) {
        figures.metricTotal += toMinorUnits(reportMetricAmount(sale, metric));
        figures.grossTotal += toMinorUnits(sale.finalAmount);
    }
    figures.saleCount = int(sales.size());
    return figures;
}

QByteArray taxServiceExportCsv(const TaxServiceExportInput& input, const AppLocalizations& texts) {
    using namespace csv;
    // Serves twice, as the third column's heading and as the start of the total's label, so a
    // caption of "Tax" gives "Tax total".
    const QString caption = reportMetricCaption(input.metric, texts);
    CsvWriter out;
    out.line(u"Sale Number,Date,"_s + caption + u",Final Amount,Refunded"_s);
    // Five cells in the order of the header line. The refunded answer is translated here, whereas
    // the sales list's CSV writes a fixed "Yes" or "No".
    for (const SaleEntity& sale : input.sales)
        out.row({textCell(sale.saleNumber), textCell(exportRecordDate(sale.createdAt)),
                 amountCell(reportMetricAmount(sale, input.metric)), amountCell(sale.finalAmount),
                 textCell(sale.refundedAt ? texts.yes() : texts.no())});
    // The totals form a second table with two columns, set apart by an empty line.
    const TaxServiceFigures figures = taxServiceFigures(input.sales, input.metric);
    out.emptyLine().line(u"Metric,Amount ("_s + textCell(input.business.currency) + u')');
    out.row({textCell(caption + u" total"_s), minorAmountCell(figures.metricTotal)});
    out.row({textCell(u"Final amount total"_s), minorAmountCell(figures.grossTotal)});
    return out.toUtf8();
}

QList<pdf::ElementPtr> taxServiceExportPdfFlow(const TaxServiceExportInput& input,
                                               const AppLocalizations& texts, const QDateTime& now) {
    using namespace pdf;
    const QString currency = input.business.currency;
    const QString caption = reportMetricCaption(input.metric, texts);
    // Used for row amounts and totals alike; the totals must first be turned back from hundredths
    // with fromMinorUnits.
    const auto money = [&](double amount) { return safePdfText(formatMoney(currency, amount)); };

    QList<ElementPtr> flow =
        reportHeading(safePdfText(texts.businessMetricReport(input.business.name, caption)),
                      safePdfText(texts.generatedWithSalesCount(exportGeneratedAt(now), input.sales.size())));
    QList<QStringList> rows;
    rows.reserve(input.sales.size());
    // Follows the five headings of the table call below, with the metric's amount third and the
    // final amount fourth.
    for (const SaleEntity& sale : input.sales)
        rows << QStringList{safePdfText(sale.saleNumber), exportRecordDate(sale.createdAt),
                            money(reportMetricAmount(sale, input.metric)), money(sale.finalAmount),
                            sale.refundedAt ? texts.yes() : texts.no()};
    flow << gap(10)
         << table({u"Sale #"_s, u"Date"_s, caption, u"Final"_s, u"Refunded"_s}, rows, reportTableStyle());

    // Computed from the same sales and metric as the rows, so the box equals the sum of the
    // columns above it.
    const TaxServiceFigures figures = taxServiceFigures(input.sales, input.metric);
    const TextStyle label{9};
    const TextStyle value{9, true};
    flow << gap(10)
         << summaryBox({SummaryItem::line(safePdfText(caption + u" total"_s),
                                          money(fromMinorUnits(figures.metricTotal)), label, value),
                        SummaryItem::divider(),
                        SummaryItem::line(u"Final amount total"_s, money(fromMinorUnits(figures.grossTotal)),
                                          label, value)});
    return flow;
}

ExportFile buildTaxServiceExport(ExportFormat format, const TaxServiceExportInput& input,
                                 const AppLocalizations& texts, const QDateTime& now) {
    // Both metrics share the "tax_service" name, so it is the column heading, and in the PDF also
    // the title, that tells which amount was exported.
    if (format == ExportFormat::csv)
        return csvExportFile(taxServiceExportCsv(input, texts), u"tax_service"_s, u"Tax & service export"_s,
                             now);
    const QString title =
        texts.businessMetricReport(input.business.name, reportMetricCaption(input.metric, texts));
    return pdfExportFile(renderReportPdf(taxServiceExportPdfFlow(input, texts, now), title), u"tax_service"_s,
                         now);
}

} // namespace quorvane
