/*
 * Writes the product catalogue as CSV and reads such a file back into an import plan. The template
 * and the export share one header line, and the parser finds its columns by name, so reordered or
 * extra columns do no harm. Parsing drops comment records first, takes the next record as the
 * header, then turns each later one into a row, a skipped line number or, when blank, nothing.
 * Nothing is stored here: the plan only describes what to write.
 */
#include "features/products/domain/catalogue_csv.h"

#include "core/utils/csv.h"
#include "core/utils/money_bounds.h"

#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace quorvane {

namespace {

const QString kStamp = u"yyyyMMdd_HHmmss"_s;
// Written bare: a lone dash is no formula, and spreadsheets show it as it is.
const QString kNone = u"-"_s;

// The time is converted to local time first, so a UTC value is named by the user's clock: 5 March
// 2024, 14:07:09 local gives "products_export_20240305_140709.csv".
QString stamped(const QString& prefix, const QDateTime& now, const QString& extension) {
    return prefix + now.toLocalTime().toString(kStamp) + extension;
}

// Makes hand-typed headings match: " Cost Price " becomes "cost_price". Each inner space becomes
// its own underscore, so a doubled space no longer matches.
QString normalizeHeader(const QString& cell) {
    QString key = cell.trimmed().toLower();
    key.replace(u' ', u'_');
    return key;
}

// The first alias present decides, wherever it stands.
qsizetype indexOfAny(const QStringList& keys, std::initializer_list<QString> aliases) {
    // Aliases form the outer loop, so their order ranks them: with both "stock" and "stock_qty" in
    // the file, "stock_qty" is read even if it stands further right.
    for (const QString& alias : aliases)
        if (const qsizetype at = keys.indexOf(alias); at >= 0) return at;
    return -1;
}

// Nothing for an unknown word, which leaves the fallback to the caller.
std::optional<bool> parseBool(const QString& cell) {
    const QString text = cell.trimmed().toLower();
    if (text == u"true" || text == u"yes" || text == u"1" || text == u"y") return true;
    if (text == u"false" || text == u"no" || text == u"0" || text == u"n") return false;
    return std::nullopt;
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A whole number with an optional sign; 0 for anything else.
qint64 wholeNumber(const QString& cell) {
    if (cell.isEmpty()) return 0;
    const qsizetype start = (cell[0] == u'+' || cell[0] == u'-') ? 1 : 0;
    if (start == cell.size()) return 0;
    for (qsizetype i = start; i < cell.size(); ++i)
        if (!isAsciiDigit(cell[i])) return 0;
    // Digits alone can still overflow: a run of twenty nines passes the loop, fails here and
    // counts as 0.
    bool ok = false;
    const qint64 value = cell.toLongLong(&ok);
    return ok ? value : 0;
}

// Only the first cell is looked at. A note containing commas is split into several cells and is
// still recognised, while a row with an empty id and a name such as "#1 Mug" stays a product.
bool isComment(const QStringList& cells) {
    if (cells.isEmpty()) return false;
    const QString& first = cells.first();
    for (const QChar c : first) {
        if (c.isSpace()) continue;
        return c == u'#';
    }
    return false;
}

bool isBlank(const QStringList& cells) {
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty()) return false;
    return true;
}

} // namespace

// The cell order in catalogueCsvExport and in the template's sample rows has to follow this line.
QString catalogueCsvHeader() {
    return u"id,name,description,price,cost_price,is_service,barcode,sku,category,stock_qty,available"_s;
}

QByteArray catalogueCsvTemplate() {
    csv::CsvWriter out;
    out.line(catalogueCsvHeader())
        .line(u",Sample Product,Simple product description,100.00,60.00,false,,SKU-001,General,25,Yes"_s)
        .line(u",Service Item,Haircut service,25.00,0.00,true,,,Services,0,Yes"_s)
        .emptyLine()
        .line(u"# Keep id empty for new products."_s)
        .line(u"# To update existing products, export CSV first and keep the id column."_s)
        .line(u"# Existing products keep current stock_qty on import."_s)
        .line(u"# New products with stock_qty > 0 get an opening stock adjustment automatically."_s);
    return out.toUtf8();
}

QByteArray catalogueCsvExport(const QList<ProductEntity>& products,
                              const QHash<QString, QString>& categoryNames) {
    csv::CsvWriter out;
    out.line(catalogueCsvHeader());
    qint64 totalStock = 0;
    int available = 0;
    for (const ProductEntity& p : products) {
        totalStock += p.stockQty;
        if (p.isAvailable) ++available;
        const QString sku = p.sku ? p.sku->trimmed() : QString();
        // An unset category and an id missing from the names both end at constEnd, so one test
        // below covers them.
        const auto category =
            p.categoryId ? categoryNames.constFind(*p.categoryId) : categoryNames.constEnd();
        out.row({csv::textCell(p.id), csv::textCell(p.name), csv::textCell(p.description.value_or(QString())),
                 csv::amountCell(p.price), csv::amountCell(p.costPrice), p.isService ? u"true"_s : u"false"_s,
                 csv::textCell(p.barcode.value_or(QString())), sku.isEmpty() ? kNone : csv::textCell(sku),
                 category != categoryNames.constEnd() ? csv::textCell(*category) : kNone,
                 QString::number(p.stockQty), p.isAvailable ? u"Yes"_s : u"No"_s});
    }
    // The notes start with "#", so the parser drops them when the file is imported again.
    out.emptyLine()
        .line(u"# Edit name, description, price, cost_price, is_service and barcode, then import this CSV."_s)
        .line(u"# Metrics: total_products=%1, total_stock_qty=%2, available_products=%3"_s.arg(
            QString::number(products.size()), QString::number(totalStock), QString::number(available)));
    return out.toUtf8();
}

QString catalogueTemplateFileName(const QDateTime& now) {
    return stamped(u"product_import_template_"_s, now, u".csv"_s);
}

QString catalogueExportFileName(const QDateTime& now) {
    return stamped(u"products_export_"_s, now, u".csv"_s);
}

// Expects a trimmed cell, since a space is refused like any other character. "12.50" gives 12.5;
// "-5", "1e3", "1,000", "." and an empty cell give nothing.
std::optional<double> plainAmount(const QString& cell) {
    qsizetype digits = 0;
    qsizetype points = 0;
    for (const QChar c : cell) {
        if (isAsciiDigit(c))
            ++digits;
        else if (c == u'.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(cell, &ok);
    if (!ok || !amountWithinBound(value)) return std::nullopt;
    return value;
}

CatalogueImportPlan parseCatalogueCsv(const QString& text) {
    QList<csv::Record> records = csv::readRecords(text);
    // Done before the header is picked, so notes may stand above it.
    records.removeIf([](const csv::Record& r) { return isComment(r.cells); });
    if (records.isEmpty()) throw CatalogueCsvError(CatalogueCsvError::Kind::empty);

    QStringList keys;
    for (const QString& cell : records.first().cells)
        keys << normalizeHeader(cell);
    const qsizetype idCol = keys.indexOf(u"id"_s);
    const qsizetype nameCol = keys.indexOf(u"name"_s);
    const qsizetype descriptionCol = keys.indexOf(u"description"_s);
    const qsizetype priceCol = keys.indexOf(u"price"_s);
    const qsizetype costCol = indexOfAny(keys, {u"cost_price"_s, u"costprice"_s});
    const qsizetype stockCol = indexOfAny(keys, {u"stock_qty"_s, u"stock"_s});
    const qsizetype serviceCol = indexOfAny(keys, {u"is_service"_s, u"service"_s, u"isservice"_s});
    const qsizetype barcodeCol = keys.indexOf(u"barcode"_s);
    const qsizetype skuCol = keys.indexOf(u"sku"_s);
    const qsizetype categoryCol = keys.indexOf(u"category"_s);
    // Only these two columns are required. A file with just a valid header passes and yields an
    // empty plan.
    if (nameCol < 0 || priceCol < 0) throw CatalogueCsvError(CatalogueCsvError::Kind::missingNameOrPrice);

    CatalogueImportPlan plan;
    plan.rows.reserve(records.size() - 1);
    for (qsizetype r = 1; r < records.size(); ++r) {
        const csv::Record& record = records[r];
        if (isBlank(record.cells)) continue;
        // Texts are kept as the export wrote them, spaces, tabs and line ends
        // at either end included, so a file round-trips; numbers, flags and
        // ids are read trimmed. A text that is only white space is empty.
        const auto text = [&record](qsizetype col) {
            // A missing column (-1) and a record shorter than the header both read as empty.
            if (col < 0 || col >= record.cells.size()) return QString();
            const QString& cell = record.cells[col];
            return cell.trimmed().isEmpty() ? QString() : cell;
        };
        const auto cell = [&text](qsizetype col) { return text(col).trimmed(); };
        CatalogueImportRow row;
        // The record's own line is kept because the index r no longer matches the file once
        // comments are removed.
        row.line = record.line;
        row.name = text(nameCol);
        const std::optional<double> price = plainAmount(cell(priceCol));
        const QString costText = cell(costCol);
        if (!costText.isEmpty()) row.cost = plainAmount(costText);
        // An empty price skips the row, but an empty cost does not: it leaves the cost absent. So
        // price "9.99" with cost "" is kept, and with cost "abc" is skipped.
        if (row.name.isEmpty() || !price || (!costText.isEmpty() && !row.cost)) {
            plan.skippedLines << record.line;
            continue;
        }
        row.price = *price;
        row.id = cell(idCol);
        // Set whenever the column exists, even for an empty cell, so that clearing a text differs
        // from a file without the column.
        if (descriptionCol >= 0) row.description = text(descriptionCol);
        // An empty or unknown word counts as false once the column exists.
        if (serviceCol >= 0) row.isService = parseBool(cell(serviceCol)).value_or(false);
        row.barcode = text(barcodeCol);
        // The export writes "-" for a product without one.
        if (const QString sku = cell(skuCol); sku != kNone) row.sku = sku;
        if (categoryCol >= 0) row.category = text(categoryCol);
        row.stock = wholeNumber(cell(stockCol));
        plan.rows << std::move(row);
    }
    return plan;
}

} // namespace quorvane
