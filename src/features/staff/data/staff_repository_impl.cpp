/*
 * Reads and writes staff accounts through StaffDao and hands them out as StaffEntity values mapped
 * by StaffRowMapping. One-off lookups go through m_db.read() and changes through m_db.run(); each
 * callback does its checks and its write on the connection it is given. A change to an existing
 * account loads the row, checks its business, copies it with replacementOf(), overrides the fields
 * that change, and reads it back for the result. An empty result means that no fitting account was
 * found, or for verifyPin() also that the PIN was wrong.
 */
#include "features/staff/data/staff_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/staff_dao.h"
#include "core/utils/pin_hash.h"
#include "core/utils/uuid.h"
#include "features/staff/data/staff_row_mapping.h"

namespace quorvane {

namespace {

// Every column of the stored row, for a whole-row replacement; sync_status is
// left out so that the row goes back to "pending".
StaffUsersCompanion replacementOf(const StaffUser& row) {
    StaffUsersCompanion companion = StaffUsersCompanion::insert(row.businessId, row.displayName, row.role,
                                                                row.pinSalt, row.pinHash, row.createdAt);
    companion.id = row.id;
    companion.isActive = row.isActive;
    return companion;
}

std::optional<StaffEntity> entityOf(const std::optional<StaffUser>& row) {
    if (!row) return std::nullopt;
    return StaffRowMapping::toEntity(*row);
}

// Whether the row is its business's only active administrator; such a row
// must stay an active administrator.
bool isLastActiveAdmin(const StaffDao& dao, SqlConnection& c, const StaffUser& row) {
    const QString admin = staffRoleName(StaffRole::admin);
    if (!row.isActive || row.role != admin) return false;
    // An inactive administrator does not count: with one active and one inactive admin, the active
    // row is the last. Rows that are inactive or have another role have already returned false
    // above, so this rule does not hold them back.
    for (const StaffUser& other : dao.listByBusiness(c, row.businessId)) {
        if (other.id != row.id && other.isActive && other.role == admin) return false;
    }
    return true;
}

} // namespace

LiveSubscription StaffRepositoryImpl::watchForBusiness(const QString& businessId, QObject* context,
                                                       DataCallback<QList<StaffEntity>> onData,
                                                       ErrorCallback onError, bool includeInactive) const {
    return m_db.staffDao().watchByBusiness(
        businessId, context,
        [onData = std::move(onData), includeInactive](const QList<StaffUser>& rows) {
            QList<StaffEntity> entities;
            entities.reserve(rows.size());
            for (const StaffUser& row : rows) {
                // Deactivated members are dropped here unless asked for, and the callback still
                // runs with an empty list when nobody is left.
                if (includeInactive || row.isActive) entities.append(StaffRowMapping::toEntity(row));
            }
            onData(entities);
        },
        std::move(onError));
}

QFuture<std::optional<StaffEntity>> StaffRepositoryImpl::getById(const QString& staffId) const {
    return m_db.read([&db = m_db, staffId](SqlConnection& c) -> std::optional<StaffEntity> {
        const std::optional<StaffUser> row = db.staffDao().getById(c, staffId);
        // A deactivated account is treated like a missing one. updateProfile(), changePin() and
        // setActive() do not make this check, so they also work on deactivated members.
        if (!row || !row->isActive) return std::nullopt;
        return StaffRowMapping::toEntity(*row);
    });
}

QFuture<std::optional<StaffEntity>> StaffRepositoryImpl::sameAccountIn(const QString& businessId,
                                                                       const QString& staffId) const {
    return m_db.read([&db = m_db, businessId, staffId](SqlConnection& c) -> std::optional<StaffEntity> {
        const std::optional<StaffUser> member = db.staffDao().getById(c, staffId);
        if (!member || !member->isActive) return std::nullopt;
        if (member->businessId == businessId) return StaffRowMapping::toEntity(*member);
        // Salts are random per PIN, so only a copy of the account shares both;
        // a PIN changed on one side parts the two accounts for good.
        std::optional<StaffUser> found;
        for (const StaffUser& row : db.staffDao().listByBusiness(c, businessId)) {
            if (!row.isActive || row.pinSalt != member->pinSalt || row.pinHash != member->pinHash) continue;
            // Among several copies the oldest wins: createdAt 5 followed by 3 leaves the row with
            // 3. The strict comparison keeps the first one listed on a tie.
            if (!found || row.createdAt < found->createdAt) found = row;
        }
        return entityOf(found);
    });
}

QFuture<std::optional<StaffEntity>>
StaffRepositoryImpl::verifyPin(const QString& businessId, const QString& pin, const QString& staffId) const {
    return m_db.read([&db = m_db, businessId, pin, staffId](SqlConnection& c) -> std::optional<StaffEntity> {
        const std::optional<StaffUser> row = db.staffDao().getById(c, staffId);
        if (!row || row->businessId != businessId || !row->isActive) return std::nullopt;
        // The row holds a hash and not the PIN, so the entered PIN is hashed with the row's own
        // salt and the hashes are compared.
        if (hashPin(pin, row->pinSalt) != row->pinHash) return std::nullopt;
        return StaffRowMapping::toEntity(*row);
    });
}

QFuture<StaffEntity> StaffRepositoryImpl::create(const QString& businessId, const QString& displayName,
                                                 const QString& pin, StaffRole role) const {
    return m_db.run([&db = m_db, businessId, displayName, pin, role](SqlConnection& c) {
        // The same salt goes into the row and into the hash; verifyPin() could not match the PIN
        // otherwise. Each account gets a new one, so equal PINs still give different hashes.
        const QString salt = generateUuid();
        const QString id = db.staffDao().insertStaff(
            c, StaffUsersCompanion::insert(businessId, displayName.trimmed(), staffRoleName(role), salt,
                                           hashPin(pin, salt), db.clock().now()));
        // Read back so that the caller gets the row as stored, with the id the insert returned.
        const std::optional<StaffUser> row = db.staffDao().getById(c, id);
        if (!row) throw StateException(QStringLiteral("Could not load created staff account."));
        return StaffRowMapping::toEntity(*row);
    });
}

QFuture<std::optional<StaffEntity>> StaffRepositoryImpl::updateProfile(const QString& businessId,
                                                                       const QString& displayName,
                                                                       const std::optional<QString>& newPin,
                                                                       StaffRole role,
                                                                       const QString& staffId) const {
    return m_db.run([&db = m_db, businessId, displayName, newPin, role, staffId](SqlConnection& c) {
        const std::optional<StaffUser> row = db.staffDao().getById(c, staffId);
        if (!row || row->businessId != businessId) return std::optional<StaffEntity>();
        // Only a change away from admin can remove the last administrator here, so keeping the
        // role skips the check. The throw comes before updateStaff(), so the row stays as it was.
        if (role != StaffRole::admin && isLastActiveAdmin(db.staffDao(), c, *row))
            throw LastAdministratorException();
        StaffUsersCompanion companion = replacementOf(*row);
        companion.displayName = displayName.trimmed();
        companion.role = staffRoleName(role);
        // A missing PIN and a blank one mean the same here: the salt and hash copied from the old
        // row stay. A real PIN gets a new salt, which also ends the match sameAccountIn() looks
        // for.
        const QString pin = newPin ? newPin->trimmed() : QString();
        if (!pin.isEmpty()) {
            const QString salt = generateUuid();
            companion.pinSalt = salt;
            companion.pinHash = hashPin(pin, salt);
        }
        db.staffDao().updateStaff(c, companion);
        return entityOf(db.staffDao().getById(c, staffId));
    });
}

QFuture<std::optional<StaffEntity>>
StaffRepositoryImpl::changePin(const QString& businessId, const QString& pin, const QString& staffId) const {
    return m_db.run([&db = m_db, businessId, pin, staffId](SqlConnection& c) {
        const std::optional<StaffUser> row = db.staffDao().getById(c, staffId);
        if (!row || row->businessId != businessId) return std::optional<StaffEntity>();
        // Unlike in updateProfile(), a blank PIN is an error here. The account check comes first,
        // so a blank PIN for an unknown member gives an empty result and no exception.
        if (pin.trimmed().isEmpty()) throw InvalidArgumentException(QStringLiteral("A PIN is required."));
        StaffUsersCompanion companion = replacementOf(*row);
        const QString salt = generateUuid();
        companion.pinSalt = salt;
        companion.pinHash = hashPin(pin.trimmed(), salt);
        db.staffDao().updateStaff(c, companion);
        return entityOf(db.staffDao().getById(c, staffId));
    });
}

QFuture<std::optional<StaffEntity>> StaffRepositoryImpl::setActive(const QString& businessId, bool isActive,
                                                                   const QString& staffId) const {
    return m_db.run([&db = m_db, businessId, isActive, staffId](SqlConnection& c) {
        const std::optional<StaffUser> row = db.staffDao().getById(c, staffId);
        if (!row || row->businessId != businessId) return std::optional<StaffEntity>();
        // Reactivating a member skips this check because it cannot lower the number of active
        // administrators.
        if (!isActive && isLastActiveAdmin(db.staffDao(), c, *row)) throw LastAdministratorException();
        StaffUsersCompanion companion = replacementOf(*row);
        companion.isActive = isActive;
        db.staffDao().updateStaff(c, companion);
        return entityOf(db.staffDao().getById(c, staffId));
    });
}

} // namespace quorvane
