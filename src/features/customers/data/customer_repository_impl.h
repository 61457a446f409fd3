/*
 * Declares the customer repository that works on the app's database. It keeps no customers of its
 * own, so its methods are const and results come from the database.
 */
#pragma once

#include "features/customers/domain/customer_repository.h"

namespace quorvane {

class AppDatabase;

class CustomerRepositoryImpl : public CustomerRepository {
public:
    explicit CustomerRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                     DataCallback<QList<CustomerEntity>> onData,
                                     ErrorCallback onError = {}) const override;
    QFuture<std::optional<CustomerEntity>> getById(const QString& customerId) const override;
    QFuture<QString> create(const CustomerEntity& customer) const override;
    QFuture<void> update(const CustomerEntity& customer) const override;
    QFuture<void> deleteCustomer(const QString& businessId, const QString& customerId) const override;

private:
    // Not owned: the database has to outlive this object and the jobs it starts, which refer to it
    // too.
    AppDatabase& m_db;
};

} // namespace quorvane
