#pragma once

#include "core/state/live_source.h"
#include "features/customers/domain/customer_entity.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

// The customers of each business. Writes to a row of another business than
// the one named change nothing, as for a missing row.
class CustomerRepository {
public:
    virtual ~CustomerRepository() = default;

    // The walk-in customer first, then by name in binary order.
    virtual LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                             DataCallback<QList<CustomerEntity>> onData,
                                             ErrorCallback onError = {}) const = 0;
    virtual QFuture<std::optional<CustomerEntity>> getById(const QString& customerId) const = 0;
    // The entity's id is ignored; returns the new one.
    virtual QFuture<QString> create(const CustomerEntity& customer) const = 0;
    virtual QFuture<void> update(const CustomerEntity& customer) const = 0;
    // Queues the deletion for the server and removes the row, in one transaction.
    virtual QFuture<void> deleteCustomer(const QString& businessId, const QString& customerId) const = 0;
};

} // namespace quorvane
