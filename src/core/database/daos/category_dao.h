#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/categories.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The product categories of each business. Every operation has a worker form
// (taking the connection, for use inside a caller's transaction) and an
// asynchronous form.
class CategoryDao {
public:
    explicit CategoryDao(AppDatabase& db)
        : m_db(db) {}

    // The business's categories, in no defined order.
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<Category> onData, ErrorCallback onError = {}) const;
    QFuture<QList<Category>> listByBusiness(const QString& businessId) const;
    QList<Category> listByBusiness(SqlConnection& c, const QString& businessId) const;

    std::optional<Category> getById(SqlConnection& c, const QString& id) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QFuture<QString> insertCategory(const CategoriesCompanion& companion) const;
    QString insertCategory(SqlConnection& c, const CategoriesCompanion& companion) const;

    // Whole-row replacement by id; sync_status goes back to "pending".
    QFuture<bool> updateCategory(const CategoriesCompanion& companion) const;
    bool updateCategory(SqlConnection& c, const CategoriesCompanion& companion) const;

    // Deletes the row and leaves its products without a category; returns
    // the number of categories deleted.
    QFuture<int> deleteCategory(const QString& id) const;
    int deleteCategory(SqlConnection& c, const QString& id) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
