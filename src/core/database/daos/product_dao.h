#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/products.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// A catalogue file's rows for one business. An absent value is a column the
// file does not have: an existing product keeps its stored value.
struct CatalogueImport {
    struct Row {
        QString id; // no product of the business with this id: a new product
        QString name;
        std::optional<QString> description; // empty: none
        double price = 0;
        std::optional<double> cost;
        std::optional<bool> isService;
        QString barcode;                 // empty: none, or the stored one
        QString sku;                     // a new product's; empty: none
        std::optional<QString> category; // matched by name; empty or unknown: General
        qint64 stock = 0;                // opening stock of a new product
    };
    QString businessId;
    // In the restaurant edition a new product counts stock only when it opens with some.
    bool restaurant = false;
    QDateTime now;
    QList<Row> rows;
};

struct CatalogueImportResult {
    int created = 0;
    int updated = 0;
};

// The catalogue rows of each business. Products are never deleted here.
// Worker forms only, taking the connection; AppDatabase::async runs them
// on the database thread.
class ProductDao {
public:
    explicit ProductDao(AppDatabase& db)
        : m_db(db) {}

    // The business's products, in no defined order.
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<Product> onData, ErrorCallback onError = {}) const;
    QList<Product> listByBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery ofBusiness(const QString& businessId);

    std::optional<Product> getById(SqlConnection& c, const QString& id) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QString insertProduct(SqlConnection& c, const ProductsCompanion& companion) const;

    // Writes exactly the columns the change-set carries to the row with its
    // id; false when it carries no id or no row changed.
    bool updateProduct(SqlConnection& c, const ProductsCompanion& companion) const;

    // Creates and updates the business's products from the rows with their
    // opening stock, the "General" category created when missing, all in one
    // transaction: a failure leaves the store as it was. Existing products
    // are read inside it, so rows never duplicate a product stored meanwhile.
    CatalogueImportResult importCatalogue(SqlConnection& c, const CatalogueImport& import) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
