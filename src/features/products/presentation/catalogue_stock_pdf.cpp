/*
 * Builds the printable stock list in memory and returns it as PDF bytes. One pass over the
 * products fills the table rows and adds up the totals; heading, table and summary box are then
 * put into one flow in the order they appear on the sheet, and the document renders that flow.
 * Nothing is written to disk here.
 */
#include "features/products/presentation/catalogue_stock_pdf.h"

#include "core/pdf/pdf_report.h"
#include "core/utils/money_format.h"

using namespace Qt::StringLiterals;

namespace quorvane {

QString catalogueStockPdfFileName(const QDateTime& now) {
    // A local time of 14:07:09 ends the name in "_140709.pdf". Two sheets made within the same
    // second get the same name.
    return u"product_stock_"_s + now.toLocalTime().toString(u"yyyyMMdd_HHmmss"_s) + u".pdf"_s;
}

QByteArray catalogueStockPdf(const AppLocalizations& texts, const QList<ProductEntity>& products,
                             const QHash<QString, QString>& categoryNames, const QString& currencyCode,
                             const QDateTime& now) {
    // Unavailable products count towards the stock too: 5 pieces available and 3 unavailable give
    // a total of 8 with one available product. The 64-bit sum leaves room for large quantities.
    qint64 totalStock = 0;
    int available = 0;
    QList<QStringList> rows;
    rows.reserve(products.size());
    for (const ProductEntity& p : products) {
        totalStock += p.stockQty;
        if (p.isAvailable) ++available;
        const QString sku = p.sku ? p.sku->trimmed() : QString();
        // The end iterator stands for both a product without a category and an id with no known
        // name, so either case prints "-".
        const auto category =
            p.categoryId ? categoryNames.constFind(*p.categoryId) : categoryNames.constEnd();
        // These six cells must stay in the order of the column headings passed to the table below.
        rows << QStringList{pdf::safePdfText(p.name),
                            sku.isEmpty() ? u"-"_s : pdf::safePdfText(sku),
                            category != categoryNames.constEnd() ? pdf::safePdfText(*category) : u"-"_s,
                            pdf::safePdfText(formatMoney(currencyCode, p.price)),
                            QString::number(p.stockQty),
                            p.isAvailable ? texts.yes() : texts.no()};
    }

    QList<pdf::ElementPtr> flow = pdf::reportHeading(
        texts.productStockExport(), u"Generated: "_s + now.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) +
                                        u" | Products: "_s + QString::number(products.size()));
    flow << pdf::gap(10)
         << pdf::table({u"Product"_s, u"SKU"_s, u"Category"_s, u"Price"_s, u"Stock Qty"_s, u"Available"_s},
                       rows);
    const pdf::TextStyle label{9};
    const pdf::TextStyle value{9, true};
    const auto line = [&](const QString& name, qint64 figure) {
        return pdf::SummaryItem::line(pdf::safePdfText(name), QString::number(figure), label, value);
    };
    flow << pdf::gap(10)
         << pdf::summaryBox({line(u"Total products"_s, products.size()), pdf::SummaryItem::gap(4),
                             line(u"Total stock qty"_s, totalStock), pdf::SummaryItem::gap(4),
                             line(u"Available products"_s, available)});
    return pdf::PagedDocument(pdf::PageOrientation::landscape, QMarginsF(20, 20, 20, 20), flow,
                              texts.productStockExport())
        .toPdf();
}

} // namespace quorvane
