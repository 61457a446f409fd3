#pragma once

#include "core/state/live_source.h"
#include "features/business/domain/business_entity.h"
#include "features/business/domain/first_business_setup_result.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

// The businesses of the installation. Creating one also gives it what every
// business needs before anyone can sell: "Cash" and "Card", the "General"
// category and the walk-in customer.
class BusinessRepository {
public:
    virtual ~BusinessRepository() = default;

    virtual LiveSubscription watchAll(QObject* context, DataCallback<QList<BusinessEntity>> onData,
                                      ErrorCallback onError = {}) const = 0;
    virtual QFuture<QList<BusinessEntity>> listAll() const = 0;
    virtual QFuture<std::optional<BusinessEntity>> getById(const QString& id) const = 0;
    // A further business: when others exist it also gets a first staff
    // account. All in one transaction; returns the new id.
    virtual QFuture<QString> create(const BusinessEntity& business) const = 0;
    // The first business with its administrator, in one transaction.
    virtual QFuture<FirstBusinessSetupResult> createFirstBusinessWithAdmin(const QString& adminName,
                                                                           const BusinessEntity& business,
                                                                           const QString& pin) const = 0;
    // Rewrites every column from the entity and marks the row for sync.
    virtual QFuture<void> update(const BusinessEntity& business) const = 0;
    // The same, and every row of the business marked for upload, in one
    // transaction: what turning online sync on needs.
    virtual QFuture<void> updateMarkingTreePending(const BusinessEntity& business) const = 0;
};

} // namespace quorvane
