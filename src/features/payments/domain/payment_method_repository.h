#pragma once

#include "core/state/live_source.h"
#include "features/payments/domain/payment_method_entity.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace quorvane {

class PaymentMethodRepository {
public:
    virtual ~PaymentMethodRepository() = default;

    // The active methods of the business, lowest sort order first.
    virtual LiveSubscription watchActiveForBusiness(const QString& businessId, QObject* context,
                                                    DataCallback<QList<PaymentMethodEntity>> onData,
                                                    ErrorCallback onError = {}) = 0;
    virtual QFuture<QList<PaymentMethodEntity>> listActiveForBusiness(const QString& businessId) = 0;
    // Adds the trimmed name at the end of the list; fails with DataFailure
    // "Name is required" or "A payment method with this name already exists".
    // Returns SQLite's row number of the new row.
    virtual QFuture<qint64> create(const QString& businessId, const QString& name) = 0;
    // Same name rules, the method itself excluded.
    virtual QFuture<void> update(const PaymentMethodEntity& entity) = 0;
    // Fails with DataFailure "Keep at least one payment method" while the
    // business has at most one active method.
    virtual QFuture<void> softDelete(const QString& businessId, const QString& id) = 0;
};

} // namespace quorvane
