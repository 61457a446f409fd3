/*
 * Reads and writes staff accounts through the staff_users table. The list and its watch share
 * condition and order, so they show the same sequence, while the writes take a companion and leave
 * the transaction to the caller.
 */
#include "core/database/daos/staff_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_clauses.h"
#include "core/utils/uuid.h"

namespace quorvane {

namespace {

// The id keeps equal names in one order on every terminal.
const QString kByName = QStringLiteral("display_name ASC, id ASC");

} // namespace

QList<StaffUser> StaffDao::listByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.staffUsers().select(c, dao_clauses::ofBusiness, {businessId}, kByName);
}

LiveQuerySubscription StaffDao::watchByBusiness(const QString& businessId, QObject* context,
                                                RowsCallback<StaffUser> onData, ErrorCallback onError) const {
    return m_db.staffUsers().watch(dao_clauses::ofBusiness, {businessId}, kByName, context, std::move(onData),
                                   std::move(onError));
}

std::optional<StaffUser> StaffDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.staffUsers().selectOne(c, QStringLiteral("id = ?"), {id});
}

QString StaffDao::insertStaff(SqlConnection& c, const StaffUsersCompanion& companion) const {
    // The companion is const, so the id is filled in on a copy, and returning it is how the caller
    // learns a generated one.
    StaffUsersCompanion withId = companion;
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.staffUsers().insert(c, withId);
    return withId.id.value();
}

// As a whole row is replaced, the companion has to carry the values that should stay too.
bool StaffDao::updateStaff(SqlConnection& c, const StaffUsersCompanion& companion) const {
    return m_db.staffUsers().replace(c, companion);
}

} // namespace quorvane
