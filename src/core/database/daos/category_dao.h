#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/categories.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The product categories of each business. Worker forms only, taking the
// connection; AppDatabase::async runs them on the database thread.
class CategoryDao {
public:
    explicit CategoryDao(AppDatabase& db)
        : m_db(db) {}

    // The business's categories, in no defined order.
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<Category> onData, ErrorCallback onError = {}) const;
    QList<Category> listByBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery ofBusiness(const QString& businessId);

    std::optional<Category> getById(SqlConnection& c, const QString& id) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QString insertCategory(SqlConnection& c, const CategoriesCompanion& companion) const;

    // Whole-row replacement by id; sync_status goes back to "pending".
    bool updateCategory(SqlConnection& c, const CategoriesCompanion& companion) const;

    // Deletes the row and leaves its products without a category; returns
    // the number of categories deleted.
    int deleteCategory(SqlConnection& c, const QString& id) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
