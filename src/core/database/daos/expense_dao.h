#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/expenses.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The expenses of each business. Deletion is soft: the row stays with
// deleted_at set and drops out of the list.
class ExpenseDao {
public:
    explicit ExpenseDao(AppDatabase& db)
        : m_db(db) {}

    // Live expenses of the business, newest expense date first.
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<Expense> onData, ErrorCallback onError = {}) const;
    QList<Expense> listByBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery ofBusiness(const QString& businessId);
    // Live expenses with from <= expense date < to, newest first.
    static TableQuery ofBusinessBetween(const QString& businessId, const QDateTime& from,
                                        const QDateTime& to);

    // Soft-deleted or not.
    std::optional<Expense> getById(SqlConnection& c, const QString& id) const;

    // Returns SQLite's row number; the change-set carries the id.
    qint64 insertExpense(SqlConnection& c, const ExpensesCompanion& companion) const;

    // Whole-row replacement by id; sync_status goes back to "pending".
    bool updateExpense(SqlConnection& c, const ExpensesCompanion& companion) const;

    // Sets updated_at and deleted_at to one and the same now.
    int softDeleteById(SqlConnection& c, const QString& id) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
