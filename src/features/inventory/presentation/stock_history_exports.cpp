/*
 * Turns a snapshot of stock movements into CSV and PDF bytes and into names for the files, with
 * one set of functions for a whole business and one for a single product. Rows keep the order they
 * come in, and nothing is read from the store or written to disk here. The business files end in
 * totals and give a readable text for names that are missing. The product files have no totals and
 * fall back to the raw staff id.
 */
#include "features/inventory/presentation/stock_history_exports.h"

#include "core/pdf/pdf_report.h"
#include "core/utils/csv.h"
#include "core/utils/local_time_text.h"
#include "core/utils/sale_number_display.h"
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"
#include "features/inventory/presentation/stock_history_filters.h"
#include "features/sales/reports/report_export.h"

#include <QLocale>

namespace quorvane {

namespace {

// Fixed width from year down to second, so names sort by time as plain text, and free of colons,
// which Windows does not allow in file names. Two exports within one second get the same name.
const QString kStampFormat = QStringLiteral("yyyyMMdd_HHmmss");
// The same in every language, unlike the row times in one product's files.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// A product missing from the names, such as one no longer in the catalogue, still gets a text made
// from its id, so its cell is not blank.
QString productText(const StockHistoryExport& data, const QString& productId) {
    const auto it = data.productNames.constFind(productId);
    return it != data.productNames.constEnd()
               ? *it
               : QStringLiteral("Product ") + formatSaleIdForDisplay(productId);
}

// Empty without a staff member.
QString staffText(const StockHistoryExport& data, const std::optional<QString>& userId) {
    if (!userId) return {};
    const auto it = data.staffNames.constFind(*userId);
    return it != data.staffNames.constEnd() ? *it
                                            : QStringLiteral("Staff ") + formatSaleIdForDisplay(*userId);
}

// For the PDF table only; the CSV leaves such cells empty.
QString dashWhenEmpty(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// A missing note and one of nothing but spaces both come out empty, so the PDF shows a dash for
// either.
QString trimmedNote(const StockAdjustmentEntity& row) {
    return row.note ? row.note->trimmed() : QString();
}

// Replaces each character outside ASCII letters, digits, dot, underscore and hyphen by one
// underscore, so the length stays the same. Different ids can meet: a/b and a_b both give a_b.
QString safeFilePart(const QString& text) {
    QString safe;
    for (const QChar c : text) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                             c == QLatin1Char('_') || c == QLatin1Char('-');
        safe.append(allowed ? c : QLatin1Char('_'));
    }
    return safe;
}

// One product's file quotes every cell; text cells keep the formula guard.
QString quotedCell(const QString& cell) {
    // A cell that csv::textCell() has already quoted must not be quoted twice. Quotes inside a
    // cell are not escaped here, so the cell has to be a number or come from csv::textCell().
    if (cell.startsWith(QLatin1Char('"'))) return cell;
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

// As the page writes a row's time.
QString productRowDate(const AppLocalizations& texts, const QDateTime& time) {
    // Takes the locale from the page's language and not from the system, so the date matches the
    // other translated texts.
    return mediumDateTimeText(time, QLocale(texts.localeName()));
}

} // namespace

// The extension is given without its dot, which is added here.
QString businessStockHistoryFileName(const QDateTime& now, const QString& extension) {
    return QStringLiteral("stock_adjustment_history_") + now.toString(kStampFormat) + QLatin1Char('.') +
           extension;
}

QByteArray businessStockHistoryCsv(const AppLocalizations& texts, const QString& businessName,
                                   const StockHistoryExport& data) {
    // Totals cover the rows in the file. With a capped history they are the totals of the newest
    // movements only, which the note above the table makes clear.
    const StockHistorySummary totals = summarizeMovements(data.rows);
    csv::CsvWriter out;
    out.line(QStringLiteral("Stock adjustment history"));
    out.row({QStringLiteral("Business"), csv::textCell(businessName)});
    out.row({QStringLiteral("Generated"), csv::textCell(data.now.toString(kDateFormat))});
    if (data.capped)
        out.row({QStringLiteral("Note"), csv::textCell(texts.historyNewestChangesOnly(data.cap))});
    out.emptyLine();
    // The column order must match the cells of the loop below. These headings are fixed English,
    // while the reasons in the rows follow the page's language.
    out.line(QStringLiteral("Date,Product,Reason,Delta,Staff,Note"));
    for (const StockAdjustmentEntity& row : data.rows) {
        // The delta is written as a bare number and not through csv::textCell(), so a negative one
        // such as -5 stays a value that a spreadsheet can add up.
        out.row({csv::textCell(exportRecordDate(row.createdAt)),
                 csv::textCell(productText(data, row.productId)),
                 csv::textCell(localizedStockAdjustmentReason(texts, row.reasonCode)),
                 QString::number(row.quantityDelta), csv::textCell(staffText(data, row.userId)),
                 csv::textCell(trimmedNote(row))});
    }
    out.emptyLine();
    out.line(QStringLiteral("Summary"));
    out.line(QStringLiteral("Metric,Value"));
    out.row({QStringLiteral("Records"), QString::number(totals.records)});
    out.row({QStringLiteral("Stock in"), QString::number(totals.added)});
    out.row({QStringLiteral("Stock out"), QString::number(totals.removed)});
    out.row({QStringLiteral("Net units"), QString::number(totals.netUnits)});
    return out.toUtf8();
}

QByteArray businessStockHistoryPdf(const AppLocalizations& texts, const QString& businessName,
                                   const StockHistoryExport& data) {
    // Summed by the same function as in the CSV, so both files give the same totals for the same
    // rows.
    const StockHistorySummary totals = summarizeMovements(data.rows);
    QList<pdf::ElementPtr> elements =
        pdf::reportHeading(texts.stockAdjustmentHistoryForBusiness(businessName),
                           texts.generatedRecords(data.now.toString(kDateFormat), int(data.rows.size())));
    // Says in dark red, ahead of the table, that older movements are left out, so the totals are
    // not taken for the whole period.
    if (data.capped) {
        elements << pdf::gap(4)
                 << pdf::text(texts.historyNewestChangesOnly(data.cap),
                              pdf::TextStyle{10, true, QColor(183, 28, 28)});
    }
    QList<QStringList> cells;
    for (const StockAdjustmentEntity& row : data.rows) {
        // Six cells in the order of the headings passed to pdf::table() below. Unlike the CSV, the
        // delta goes through signedUnits(), and empty staff and note cells become dashes.
        cells << QStringList{exportRecordDate(row.createdAt),
                             productText(data, row.productId),
                             localizedStockAdjustmentReason(texts, row.reasonCode),
                             signedUnits(row.quantityDelta),
                             dashWhenEmpty(staffText(data, row.userId)),
                             dashWhenEmpty(trimmedNote(row))};
    }
    elements << pdf::gap(10)
             << pdf::table({QStringLiteral("Date"), QStringLiteral("Product"), QStringLiteral("Reason"),
                            QStringLiteral("Delta"), QStringLiteral("Staff"), QStringLiteral("Note")},
                           cells);
    const pdf::TextStyle label{10};
    const pdf::TextStyle value{10, true};
    elements << pdf::gap(10)
             << pdf::summaryBox({
                    pdf::SummaryItem::line(QStringLiteral("Records"), QString::number(totals.records), label,
                                           value),
                    pdf::SummaryItem::gap(4),
                    pdf::SummaryItem::line(QStringLiteral("Stock in"), QString::number(totals.added), label,
                                           value),
                    pdf::SummaryItem::gap(4),
                    pdf::SummaryItem::line(QStringLiteral("Stock out"), QString::number(totals.removed),
                                           label, value),
                    pdf::SummaryItem::gap(4),
                    pdf::SummaryItem::line(QStringLiteral("Net units"), signedUnits(totals.netUnits), label,
                                           value),
                });
    return renderReportPdf(elements, texts.stockAdjustmentHistoryForBusiness(businessName));
}

// The id is cleaned before it goes into the name, since a slash in it would be read as a folder.
// The PDF's name differs only in its ending, so both files of one product and moment sort side by
// side.
QString productStockHistoryCsvFileName(const QString& productId, const QDateTime& now) {
    return QStringLiteral("stock_history_") + safeFilePart(productId) + QLatin1Char('_') +
           now.toString(kStampFormat) + QStringLiteral(".csv");
}

QString productStockHistoryPdfFileName(const QString& productId, const QDateTime& now) {
    return QStringLiteral("stock_history_") + safeFilePart(productId) + QLatin1Char('_') +
           now.toString(kStampFormat) + QStringLiteral(".pdf");
}

QByteArray productStockHistoryCsv(const AppLocalizations& texts, const QString& productName,
                                  const StockHistoryExport& data) {
    // csv::textCell() comes first, so that it sees the text itself; quotedCell() then adds quotes
    // only where they are still lacking.
    const auto text = [](const QString& t) { return quotedCell(csv::textCell(t)); };
    csv::CsvWriter out;
    out.row({text(QStringLiteral("Product")), text(productName)});
    // This row exists only for a capped history, so the column headings are on the second row
    // without it and on the third with it.
    if (data.capped) out.row({text(QStringLiteral("Note")), text(texts.historyNewestChangesOnly(data.cap))});
    out.row({text(QStringLiteral("Date")), text(QStringLiteral("Delta")), text(QStringLiteral("Reason")),
             text(QStringLiteral("Staff")), text(QStringLiteral("Note"))});
    for (const StockAdjustmentEntity& row : data.rows) {
        // Staff missing from the names: the raw id, as the page's file always wrote it.
        const QString staff = !row.userId ? QString() : data.staffNames.value(*row.userId, *row.userId);
        // The delta skips csv::textCell() and is only quoted, so -5 is written as -5 between
        // quotes. The note is written as entered, without the trimming of the business file.
        out.row({text(productRowDate(texts, row.createdAt)), quotedCell(QString::number(row.quantityDelta)),
                 text(localizedStockAdjustmentReason(texts, row.reasonCode)), text(staff),
                 text(row.note.value_or(QString()))});
    }
    return out.toUtf8();
}

// Only turns the document into bytes. Layout changes belong in productStockHistoryDocument(),
// which also serves callers that need the pages themselves.
QByteArray productStockHistoryPdf(const AppLocalizations& texts, const QString& productName,
                                  const StockHistoryExport& data) {
    return productStockHistoryDocument(texts, productName, data).toPdf();
}

pdf::PagedDocument productStockHistoryDocument(const AppLocalizations& texts, const QString& productName,
                                               const StockHistoryExport& data) {
    QList<pdf::ElementPtr> elements{
        pdf::text(texts.stockHistoryForProduct(productName), pdf::TextStyle{18, true}),
        pdf::gap(6),
        pdf::text(texts.generatedRecords(data.now.toString(kDateFormat), int(data.rows.size())),
                  pdf::TextStyle{}),
    };
    // Placed right under the record count, since that count is the number of rows kept and not of
    // all movements in the window.
    if (data.capped) elements << pdf::text(texts.historyNewestChangesOnly(data.cap), pdf::TextStyle{9, true});
    QList<QStringList> cells;
    for (const StockAdjustmentEntity& row : data.rows) {
        // The same fallback as in this product's CSV, so a staff member without a name reads the
        // same in both files.
        const QString staff = !row.userId ? QString() : data.staffNames.value(*row.userId, *row.userId);
        cells << QStringList{productRowDate(texts, row.createdAt), QString::number(row.quantityDelta),
                             localizedStockAdjustmentReason(texts, row.reasonCode), staff,
                             row.note.value_or(QString())};
    }
    // Sets the header to the same text style as the body, on no background, with black borders, in
    // place of the look the business table gets by default.
    pdf::TableStyle plain;
    plain.borderColor = Qt::black;
    plain.cellPadding = QMarginsF(5, 5, 5, 5);
    plain.headerText = pdf::TextStyle{};
    plain.headerBackground = Qt::transparent;
    plain.bodyText = pdf::TextStyle{};
    elements << pdf::gap(12)
             << pdf::table({QStringLiteral("Date"), QStringLiteral("Delta"), QStringLiteral("Reason"),
                            QStringLiteral("Staff"), QStringLiteral("Note")},
                           cells, plain);
    // In points, at 72 to the inch: 2 / 2.54 * 72 is 56.69. The same margin is used on all four
    // sides.
    const double margin = 56.69; // 2 cm
    return pdf::PagedDocument(pdf::PageOrientation::landscape, QMarginsF(margin, margin, margin, margin),
                              elements, texts.stockHistoryForProduct(productName));
}

} // namespace quorvane
