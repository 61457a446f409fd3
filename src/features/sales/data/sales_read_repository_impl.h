/*
 * Declares the read half of the sales data layer, which turns queries into live subscriptions or
 * futures of domain entities. The object holds no sales itself, only a reference to the database,
 * so every answer comes from a query. The interface is a virtual base, which lets a derived class
 * that also reaches it virtually by another path share a single copy.
 */
#pragma once

#include "features/sales/domain/sales_read_repository.h"

namespace quorvane {

class AppDatabase;
// A forward declaration is enough for a function that returns the struct by value, but code that
// calls or defines such a function needs the full definition.
struct SaleQueryFilter;

// The read side of the sales repository over the sale queries; rows are
// mapped to domain records on the database worker.
class SalesReadRepositoryImpl : public virtual SalesReadRepository {
public:
    explicit SalesReadRepositoryImpl(AppDatabase& database)
        : m_database(database) {}

    LiveSubscription watchSalesForBusiness(const QString& businessId, QObject* context,
                                           DataCallback<QList<SaleEntity>> onData,
                                           ErrorCallback onError = {}) override;
    LiveSubscription watchSalesChanges(const QString& businessId, QObject* context,
                                       DataCallback<quint64> onChange, ErrorCallback onError = {}) override;
    LiveSubscription watchOpenOrdersForBusiness(const QString& businessId, QObject* context,
                                                DataCallback<QList<SaleEntity>> onData,
                                                ErrorCallback onError = {}) override;
    LiveSubscription watchItemsForSale(const QString& saleId, QObject* context,
                                       DataCallback<QList<SaleItemEntity>> onData,
                                       ErrorCallback onError = {}) override;
    LiveSubscription watchSale(const QString& saleId, QObject* context, DataCallback<SaleSnapshot> onData,
                               ErrorCallback onError = {}) override;

    // Gives an empty optional when no sale has this id.
    QFuture<std::optional<SaleEntity>> getSaleById(const QString& saleId) override;
    QFuture<QList<SaleItemEntity>> getItemsForSale(const QString& saleId) override;
    QFuture<QList<SalePaymentSplitEntity>> getPaymentSplitsForSale(const QString& saleId) override;

    QFuture<QList<SaleEntity>> listSalesFiltered(const QString& businessId,
                                                 const SaleListFilter& filter) override;
    QFuture<QList<PaymentTransactionLineEntity>>
    listPaymentTransactionLines(const QString& businessId, const SaleListFilter& filter) override;

    // The query conditions each list reads from a filter.
    static SaleQueryFilter saleListConditions(const SaleListFilter& filter);
    // Static because the mapping needs only the filter, so it can be called without a database.
    static SaleQueryFilter transactionLineConditions(const SaleListFilter& filter);

private:
    // Not owned: the database must outlive this object.
    AppDatabase& m_database;
};

} // namespace quorvane
