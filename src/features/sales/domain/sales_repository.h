#pragma once

#include "features/sales/domain/cart_line.h"
#include "features/sales/domain/sale_draft.h"
#include "features/sales/domain/sale_payment_split_input.h"
#include "features/sales/domain/sales_read_repository.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

// The sales of a business: completing sales, restaurant orders and their
// edits, refunds and balance payments. Every write is one transaction that
// leaves nothing behind when it fails; failures pass through unchanged.
// Changes to a stored sale or order name the member who acts; the member
// must be active in the business: refunds and changes or removals of placed
// items need an administrator or manager, adding items any role but kitchen.
class SalesRepository : public virtual SalesReadRepository {
public:
    virtual ~SalesRepository() = default;

    // A counter sale; gives the new sale's id.
    virtual QFuture<QString> completeSale(const SaleDraft& sale) = 0;
    // A restaurant order sent to the kitchen, unpaid until it is closed.
    virtual QFuture<QString> createOpenOrder(const OpenOrderDraft& order) = 0;

    virtual QFuture<void> addItemsToOpenOrder(bool blockSaleWhenOutOfStock, const QString& businessId,
                                              const QList<CartLine>& lines, const QString& saleId,
                                              const std::optional<QString>& userId) = 0;
    virtual QFuture<void> updateOpenOrderItemQuantity(const QString& businessId, const QString& itemId,
                                                      qint64 quantity, const QString& saleId,
                                                      const std::optional<QString>& userId) = 0;
    virtual QFuture<void> removeOpenOrderItem(const QString& businessId, const QString& itemId,
                                              const QString& saleId,
                                              const std::optional<QString>& userId) = 0;
    virtual QFuture<void> closeOpenOrder(const QString& businessId,
                                         const QList<SalePaymentSplitInput>& payments, const QString& saleId,
                                         const std::optional<QString>& staffId) = 0;

    virtual QFuture<void> refundSale(const QString& businessId, const QString& saleId,
                                     const std::optional<QString>& userId) = 0;
    // False when the stored balance was already 0: nothing was paid.
    virtual QFuture<bool> clearBalance(const QString& businessId,
                                       const QList<SalePaymentSplitInput>& payments, const QString& saleId,
                                       const std::optional<QString>& staffId) = 0;
};

} // namespace quorvane
