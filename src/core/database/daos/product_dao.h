#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/products.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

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

private:
    AppDatabase& m_db;
};

} // namespace quorvane
