// A catalogue file the user picks, read as the import reads it; and the
// texts found in it written by the export and read back unchanged, both
// through the CSV layer alone and through the catalogue layout.
#include "fuzz_support.h"

#include "core/utils/csv.h"
#include "features/products/domain/catalogue_csv.h"

#include <QStringDecoder>

using namespace quorvane;

namespace {

void checkCsvRoundTrip(const QList<QStringList>& rows) {
    csv::CsvWriter writer;
    QList<QStringList> expected;
    for (const QStringList& row : rows) {
        // One empty cell is written as an empty line, which reads as no cell.
        if (row.isEmpty() || (row.size() == 1 && row.first().isEmpty())) continue;
        writer.textRow(row);
        expected << row;
    }
    const QList<QStringList> read = csv::read(writer.toUtf8());
    if (read != expected) fuzz::fail("a written CSV reads back differently", writer.text());
}

void checkCatalogueRoundTrip(const CatalogueImportPlan& plan) {
    QList<ProductEntity> products;
    for (const CatalogueImportRow& row : plan.rows) {
        ProductEntity product;
        product.id = QStringLiteral("p%1").arg(products.size());
        product.businessId = QStringLiteral("A");
        product.name = row.name;
        product.description = row.description;
        product.barcode = row.barcode.isEmpty() ? std::nullopt : std::optional<QString>(row.barcode);
        product.price = row.price;
        product.costPrice = row.cost.value_or(row.price);
        products << product;
    }
    const CatalogueImportPlan again = parseCatalogueCsv(QString::fromUtf8(catalogueCsvExport(products, {})));
    if (again.rows.size() != products.size()) fuzz::fail("an exported product did not import");
    for (qsizetype i = 0; i < products.size(); ++i) {
        const CatalogueImportRow& row = again.rows[i];
        const ProductEntity& product = products[i];
        if (row.name != product.name ||
            row.description.value_or(QString()) != product.description.value_or(QString()) ||
            row.barcode != product.barcode.value_or(QString()) || row.id != product.id)
            fuzz::fail("an exported product reads back differently", product.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (bytes.size() > catalogueImportMaxBytes) return 0;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return 0; // refused as "not UTF-8 text"
    QList<QStringList> rows;
    try {
        rows = csv::read(text);
    } catch (const csv::CsvParseError&) {
        return 0;
    }
    checkCsvRoundTrip(rows);
    try {
        checkCatalogueRoundTrip(parseCatalogueCsv(text));
    } catch (const CatalogueCsvError&) {
    }
    return 0;
}
