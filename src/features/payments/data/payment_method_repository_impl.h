/*
 * Declares the payment method repository that works on the app database. It holds the database by
 * reference and does not own it, so the database has to outlive the repository.
 */
#pragma once

#include "features/payments/domain/payment_method_repository.h"

namespace quorvane {

class AppDatabase;

class PaymentMethodRepositoryImpl : public PaymentMethodRepository {
public:
    explicit PaymentMethodRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    // The default for onError is repeated because C++ takes default arguments from the static type
    // of the call.
    LiveSubscription watchActiveForBusiness(const QString& businessId, QObject* context,
                                            DataCallback<QList<PaymentMethodEntity>> onData,
                                            ErrorCallback onError = {}) override;
    QFuture<QList<PaymentMethodEntity>> listActiveForBusiness(const QString& businessId) override;
    QFuture<qint64> create(const QString& businessId, const QString& name) override;
    QFuture<void> update(const PaymentMethodEntity& entity) override;
    QFuture<void> softDelete(const QString& businessId, const QString& id) override;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
