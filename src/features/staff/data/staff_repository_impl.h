/*
 * Declares the StaffRepository implementation that works on an AppDatabase. Even the methods that
 * change accounts are const, since the object's only own state is the database reference and
 * constness does not extend to what it refers to.
 */
#pragma once

#include "features/staff/domain/staff_repository.h"

namespace quorvane {

class AppDatabase;

class StaffRepositoryImpl : public StaffRepository {
public:
    explicit StaffRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    LiveSubscription watchForBusiness(const QString& businessId, QObject* context,
                                      DataCallback<QList<StaffEntity>> onData, ErrorCallback onError = {},
                                      bool includeInactive = false) const override;
    QFuture<std::optional<StaffEntity>> getById(const QString& staffId) const override;
    QFuture<std::optional<StaffEntity>> sameAccountIn(const QString& businessId,
                                                      const QString& staffId) const override;
    QFuture<std::optional<StaffEntity>> verifyPin(const QString& businessId, const QString& pin,
                                                  const QString& staffId) const override;
    QFuture<StaffEntity> create(const QString& businessId, const QString& displayName, const QString& pin,
                                StaffRole role) const override;
    // An absent or blank newPin keeps the current PIN.
    QFuture<std::optional<StaffEntity>> updateProfile(const QString& businessId, const QString& displayName,
                                                      const std::optional<QString>& newPin, StaffRole role,
                                                      const QString& staffId) const override;
    QFuture<std::optional<StaffEntity>> changePin(const QString& businessId, const QString& pin,
                                                  const QString& staffId) const override;
    // Refuses to deactivate the last active administrator with LastAdministratorException;
    // updateProfile() does the same when the role would change.
    QFuture<std::optional<StaffEntity>> setActive(const QString& businessId, bool isActive,
                                                  const QString& staffId) const override;

private:
    // Not owned. Callbacks started by the methods use the same reference, so the database must
    // outlive the repository and any work still running.
    AppDatabase& m_db;
};

} // namespace quorvane
