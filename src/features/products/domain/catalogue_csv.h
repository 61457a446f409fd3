#pragma once

#include "features/products/domain/product_entity.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quorvane {

// The catalogue spreadsheet: one layout for the template, the export and the
// import, so an exported file can be edited and read back.

QString catalogueCsvHeader();
QByteArray catalogueCsvTemplate();
// The products in the order given; a category missing from the names reads "-".
QByteArray catalogueCsvExport(const QList<ProductEntity>& products,
                              const QHash<QString, QString>& categoryNames);

QString catalogueTemplateFileName(const QDateTime& now);
QString catalogueExportFileName(const QDateTime& now);

// Files larger than this are refused before they are read.
constexpr qint64 catalogueImportMaxBytes = 20LL * 1024 * 1024;

// A price or cost as a file may give it: digits with an optional fraction,
// no sign, exponent or grouping, at most a million millions.
std::optional<double> plainAmount(const QString& cell);

// One row to write, as read from the file. A value whose column is missing
// from the file is absent, and an existing product keeps its stored value.
struct CatalogueImportRow {
    int line = 0;
    QString id; // empty: a new product
    QString name;
    std::optional<QString> description; // column present: empty clears it
    double price = 0;
    std::optional<double> cost; // empty: the price (new) or the stored cost
    std::optional<bool> isService;
    QString barcode;                 // empty: none (new) or the stored one
    QString sku;                     // a new product's; empty or "-": none
    std::optional<QString> category; // column present: empty or unknown means General
    qint64 stock = 0;                // opening stock of a new product
};

struct CatalogueImportPlan {
    QList<CatalogueImportRow> rows;
    QList<int> skippedLines; // a blank name, or a price or cost that is not a plain amount
};

struct CatalogueImportCounts {
    int created = 0;
    int updated = 0;
};

class CatalogueCsvError : public std::runtime_error {
public:
    enum class Kind { empty, missingNameOrPrice };
    explicit CatalogueCsvError(Kind kind)
        : std::runtime_error(kind == Kind::empty ? "CSV file is empty."
                                                 : "CSV must include at least the name and price columns.")
        , m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Reads a whole file; throws CatalogueCsvError when there is nothing to
// import and csv::CsvParseError for a cut-off quoted cell.
CatalogueImportPlan parseCatalogueCsv(const QString& text);

} // namespace quorvane
