#include "features/sales/data/sales_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/sale_dao.h"

namespace quorvane {

namespace {

QList<SaleLineDraft> lineDrafts(const QList<CartLine>& lines) {
    QList<SaleLineDraft> drafts;
    drafts.reserve(lines.size());
    for (const CartLine& line : lines)
        drafts.append({line.productId, line.quantity, line.unitPrice});
    return drafts;
}

QList<PaymentSplitDraft> paymentDrafts(const QList<SalePaymentSplitInput>& payments) {
    QList<PaymentSplitDraft> drafts;
    drafts.reserve(payments.size());
    for (const SalePaymentSplitInput& payment : payments)
        drafts.append({payment.methodName, payment.amount, payment.isCredit});
    return drafts;
}

} // namespace

SalesRepositoryImpl::SalesRepositoryImpl(AppDatabase& database, bool isRestaurant)
    : SalesReadRepositoryImpl(database)
    , m_database(database)
    , m_isRestaurant(isRestaurant) {}

QFuture<QString> SalesRepositoryImpl::completeSale(const SaleDraft& sale) {
    const CompleteSaleOptions options{.customerId = sale.customerId,
                                      .orderStatus = QStringLiteral("closed"),
                                      .paidAmount = sale.paidAmount,
                                      .saleType = sale.saleType,
                                      .tableName = std::nullopt,
                                      .tableNumber = std::nullopt};
    const QString itemStatus = m_isRestaurant ? QStringLiteral("new") : QStringLiteral("completed");
    return m_database.async(&SaleDao::completeSale, sale.businessId, sale.blockSaleWhenOutOfStock, itemStatus,
                            lineDrafts(sale.lines), paymentDrafts(sale.payments), sale.discountAmount,
                            sale.serviceChargeAmount, sale.taxAmount, sale.userId, options);
}

QFuture<QString> SalesRepositoryImpl::createOpenOrder(const OpenOrderDraft& order) {
    // No customer and nothing paid until the order is closed.
    const CompleteSaleOptions options{.customerId = std::nullopt,
                                      .orderStatus = QStringLiteral("open"),
                                      .paidAmount = 0,
                                      .saleType = QStringLiteral("cash"),
                                      .tableName = order.tableName,
                                      .tableNumber = order.tableNumber};
    return m_database.async(&SaleDao::completeSale, order.businessId, order.blockSaleWhenOutOfStock,
                            QStringLiteral("new"), lineDrafts(order.lines), QList<PaymentSplitDraft>(),
                            order.discountAmount, order.serviceChargeAmount, order.taxAmount, order.userId,
                            options);
}

QFuture<void> SalesRepositoryImpl::addItemsToOpenOrder(bool blockSaleWhenOutOfStock,
                                                       const QString& businessId,
                                                       const QList<CartLine>& lines, const QString& saleId,
                                                       const std::optional<QString>& userId) {
    return m_database.async(&SaleDao::addItemsToOpenOrder, blockSaleWhenOutOfStock, businessId,
                            lineDrafts(lines), saleId, userId);
}

QFuture<void> SalesRepositoryImpl::updateOpenOrderItemQuantity(const QString& businessId,
                                                               const QString& itemId, qint64 quantity,
                                                               const QString& saleId,
                                                               const std::optional<QString>& userId) {
    return m_database.async(&SaleDao::updateOpenOrderItemQuantity, businessId, itemId, quantity, saleId,
                            userId);
}

QFuture<void> SalesRepositoryImpl::removeOpenOrderItem(const QString& businessId, const QString& itemId,
                                                       const QString& saleId,
                                                       const std::optional<QString>& userId) {
    return m_database.async(&SaleDao::removeOpenOrderItem, businessId, itemId, saleId, userId);
}

QFuture<void> SalesRepositoryImpl::closeOpenOrder(const QString& businessId,
                                                  const QList<SalePaymentSplitInput>& payments,
                                                  const QString& saleId) {
    return m_database.async(&SaleDao::closeOpenOrder, businessId, paymentDrafts(payments), saleId);
}

QFuture<void> SalesRepositoryImpl::refundSale(const QString& businessId, const QString& saleId,
                                              const std::optional<QString>& userId) {
    return m_database.async(&SaleDao::refundSale, businessId, saleId, userId);
}

QFuture<void> SalesRepositoryImpl::clearBalance(const QString& businessId,
                                                const QList<SalePaymentSplitInput>& payments,
                                                const QString& saleId) {
    return m_database.async(&SaleDao::clearBalance, businessId, paymentDrafts(payments), saleId);
}

} // namespace quorvane
