/*
 * Declares the writing half of the sales data layer and inherits the reading half, so one object
 * serves both. An open order is created first, may then have items added, changed or removed, and
 * is finally closed with its payments. These steps are separate calls linked by the sale id, and
 * the object keeps no order state between them.
 */
#pragma once

#include "features/sales/data/sales_read_repository_impl.h"
#include "features/sales/domain/sales_repository.h"

namespace quorvane {

class AppDatabase;

// The sales repository over SaleDao. The edition decides the kitchen status
// of a counter sale's items: "new" in the restaurant edition.
class SalesRepositoryImpl : public SalesRepository, public SalesReadRepositoryImpl {
public:
    SalesRepositoryImpl(AppDatabase& database, bool isRestaurant);

    QFuture<QString> completeSale(const SaleDraft& sale) override;
    QFuture<QString> createOpenOrder(const OpenOrderDraft& order) override;

    QFuture<void> addItemsToOpenOrder(bool blockSaleWhenOutOfStock, const QString& businessId,
                                      const QList<CartLine>& lines, const QString& saleId,
                                      const std::optional<QString>& userId) override;
    QFuture<void> updateOpenOrderItemQuantity(const QString& businessId, const QString& itemId,
                                              qint64 quantity, const QString& saleId,
                                              const std::optional<QString>& userId) override;
    QFuture<void> removeOpenOrderItem(const QString& businessId, const QString& itemId, const QString& saleId,
                                      const std::optional<QString>& userId) override;
    QFuture<void> closeOpenOrder(const QString& businessId, const QList<SalePaymentSplitInput>& payments,
                                 const QString& saleId, const std::optional<QString>& staffId) override;

    QFuture<void> refundSale(const QString& businessId, const QString& saleId,
                             const std::optional<QString>& userId) override;
    // The bool is the answer of SaleDao::clearBalance, passed through unchanged.
    QFuture<bool> clearBalance(const QString& businessId, const QList<SalePaymentSplitInput>& payments,
                               const QString& saleId, const std::optional<QString>& staffId) override;

private:
    // A second reference to the same database, needed because the one in the base class is
    // private.
    AppDatabase& m_database;
    // Read only by completeSale.
    bool m_isRestaurant;
};

} // namespace quorvane
