#include "core/database/seed.h"

#include "core/config/fallback_owner_pin.h"
#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/staff_dao.h"
#include "core/utils/pin_hash.h"
#include "core/utils/uuid.h"

#include <algorithm>
#include <optional>

namespace quorvane {

namespace {

const QString kAdminRole = QStringLiteral("admin");

// The earliest-created administrator (active or not) of the earliest-created
// other business that has one. Both sorts are stable so that equal times
// keep the database's order, and the display-name order among staff.
std::optional<StaffUser> findTemplateAdmin(SqlConnection& c, AppDatabase& db, const QString& businessId) {
    QList<BusinessesData> businesses = db.businessDao().all(c);
    if (businesses.size() <= 1) return std::nullopt;
    businesses.removeIf([&](const BusinessesData& b) { return b.id == businessId; });
    std::stable_sort(
        businesses.begin(), businesses.end(),
        [](const BusinessesData& a, const BusinessesData& b) { return a.createdAt < b.createdAt; });
    for (const BusinessesData& business : businesses) {
        QList<StaffUser> admins = db.staffDao().listByBusiness(c, business.id);
        admins.removeIf([](const StaffUser& s) { return s.role != kAdminRole; });
        if (admins.isEmpty()) continue;
        std::stable_sort(admins.begin(), admins.end(),
                         [](const StaffUser& a, const StaffUser& b) { return a.createdAt < b.createdAt; });
        return admins.first();
    }
    return std::nullopt;
}

} // namespace

void ensureFallbackStaffForBusinessIfNeeded(SqlConnection& c, AppDatabase& db, const QString& businessId,
                                            bool force, const QString& ownerPin) {
    if (!db.staffDao().listByBusiness(c, businessId).isEmpty()) return;
    const QDateTime now = db.clock().now();
    if (const std::optional<StaffUser> admin = findTemplateAdmin(c, db, businessId)) {
        // Same salt and hash: the copy accepts exactly the template's PIN.
        db.staffDao().insertStaff(c, StaffUsersCompanion::insert(businessId, admin->displayName, admin->role,
                                                                 admin->pinSalt, admin->pinHash, now));
        return;
    }
    if (db.businessDao().all(c).size() != 1 || force) {
        const QString salt = generateUuid();
        db.staffDao().insertStaff(c,
                                  StaffUsersCompanion::insert(businessId, QStringLiteral("Owner"), kAdminRole,
                                                              salt, hashPin(ownerPin, salt), now));
    }
}

void ensureLegacyStaffAccounts(SqlConnection& c, AppDatabase& db, const QString& ownerPin) {
    // One after another: a business handled earlier can be the template of a later one.
    for (const BusinessesData& business : db.businessDao().all(c))
        ensureFallbackStaffForBusinessIfNeeded(c, db, business.id, true, ownerPin);
}

QFuture<void> seedDatabaseIfEmpty(AppDatabase& db) {
    try {
        const QString ownerPin = fallbackOwnerPin();
        return db.run([&db, ownerPin](SqlConnection& c) { ensureLegacyStaffAccounts(c, db, ownerPin); });
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}

} // namespace quorvane
