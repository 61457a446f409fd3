#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/products.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The catalogue rows of each business. Products are never deleted here.
// Every operation has a worker form (taking the connection) and an
// asynchronous form.
class ProductDao {
public:
    explicit ProductDao(AppDatabase& db)
        : m_db(db) {}

    // The business's products, in no defined order.
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<Product> onData, ErrorCallback onError = {}) const;
    QFuture<QList<Product>> listByBusiness(const QString& businessId) const;
    QList<Product> listByBusiness(SqlConnection& c, const QString& businessId) const;

    QFuture<std::optional<Product>> getById(const QString& id) const;
    std::optional<Product> getById(SqlConnection& c, const QString& id) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QFuture<QString> insertProduct(const ProductsCompanion& companion) const;
    QString insertProduct(SqlConnection& c, const ProductsCompanion& companion) const;

    // Writes exactly the columns the change-set carries to the row with its
    // id; false when it carries no id or no row changed.
    QFuture<bool> updateProduct(const ProductsCompanion& companion) const;
    bool updateProduct(SqlConnection& c, const ProductsCompanion& companion) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
