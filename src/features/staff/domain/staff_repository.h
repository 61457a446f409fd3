#pragma once

#include "core/state/live_source.h"
#include "core/utils/data_exceptions.h"
#include "features/staff/domain/staff_entity.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

// A write that would leave a business without an active administrator, who
// alone can manage its staff and settings.
class LastAdministratorException : public StateException {
public:
    LastAdministratorException()
        : StateException(QStringLiteral("A business needs at least one active administrator.")) {}
};

// The staff accounts of each business. Look-ups and writes that name a
// business treat an account of another business like a missing one: they
// give nothing and write nothing.
class StaffRepository {
public:
    virtual ~StaffRepository() = default;

    // Display-name order; inactive accounts only when asked for.
    virtual LiveSubscription watchForBusiness(const QString& businessId, QObject* context,
                                              DataCallback<QList<StaffEntity>> onData,
                                              ErrorCallback onError = {},
                                              bool includeInactive = false) const = 0;
    // Active accounts only.
    virtual QFuture<std::optional<StaffEntity>> getById(const QString& staffId) const = 0;
    // The member's own account in another business: the active account there
    // that holds the member's PIN credentials, as the administrator copied
    // into a business added later does. None for a member without one there.
    virtual QFuture<std::optional<StaffEntity>> sameAccountIn(const QString& businessId,
                                                              const QString& staffId) const = 0;
    // The account when it belongs to the business, is active and the PIN is right.
    virtual QFuture<std::optional<StaffEntity>> verifyPin(const QString& businessId, const QString& pin,
                                                          const QString& staffId) const = 0;
    virtual QFuture<StaffEntity> create(const QString& businessId, const QString& displayName,
                                        const QString& pin, StaffRole role) const = 0;
    // A blank or absent new PIN keeps the stored one. Refuses to take the
    // admin role from the business's last active administrator.
    virtual QFuture<std::optional<StaffEntity>>
    updateProfile(const QString& businessId, const QString& displayName, const std::optional<QString>& newPin,
                  StaffRole role, const QString& staffId) const = 0;
    // A new salt and hash only: the stored name and role are kept, so a
    // stale copy of the account cannot write them back.
    virtual QFuture<std::optional<StaffEntity>> changePin(const QString& businessId, const QString& pin,
                                                          const QString& staffId) const = 0;
    // Refuses to disable the business's last active administrator.
    virtual QFuture<std::optional<StaffEntity>> setActive(const QString& businessId, bool isActive,
                                                          const QString& staffId) const = 0;
};

} // namespace quorvane
