#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/staff_users.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The staff accounts of each business. Every operation has a worker form
// (taking the connection, for use inside a caller's transaction) and an
// asynchronous form.
class StaffDao {
public:
    explicit StaffDao(AppDatabase& db)
        : m_db(db) {}

    // Active and inactive rows of the business, display name ascending.
    QFuture<QList<StaffUser>> listByBusiness(const QString& businessId) const;
    QList<StaffUser> listByBusiness(SqlConnection& c, const QString& businessId) const;
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<StaffUser> onData, ErrorCallback onError = {}) const;

    // Whatever its business and state.
    QFuture<std::optional<StaffUser>> getById(const QString& id) const;
    std::optional<StaffUser> getById(SqlConnection& c, const QString& id) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QFuture<QString> insertStaff(const StaffUsersCompanion& companion) const;
    QString insertStaff(SqlConnection& c, const StaffUsersCompanion& companion) const;

    // Whole-row replacement by id; sync_status goes back to "pending".
    QFuture<bool> updateStaff(const StaffUsersCompanion& companion) const;
    bool updateStaff(SqlConnection& c, const StaffUsersCompanion& companion) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
