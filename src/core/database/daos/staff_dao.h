#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/staff_users.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The staff accounts of each business. Worker forms only, taking the
// connection; AppDatabase::async runs them on the database thread.
class StaffDao {
public:
    explicit StaffDao(AppDatabase& db)
        : m_db(db) {}

    // Active and inactive rows of the business, display name ascending.
    QList<StaffUser> listByBusiness(SqlConnection& c, const QString& businessId) const;
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<StaffUser> onData, ErrorCallback onError = {}) const;

    // Whatever its business and state.
    std::optional<StaffUser> getById(SqlConnection& c, const QString& id) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QString insertStaff(SqlConnection& c, const StaffUsersCompanion& companion) const;

    // Whole-row replacement by id; sync_status goes back to "pending".
    bool updateStaff(SqlConnection& c, const StaffUsersCompanion& companion) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
