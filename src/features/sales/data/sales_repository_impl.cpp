/*
 * Turns sales actions into SaleDao calls that run in the database and report back through futures.
 * Counter sales and new open orders share SaleDao::completeSale and differ in their options,
 * payments and item status. Actions on an existing sale go through asMember, which checks the
 * acting member and then runs the operation in the same transaction. Cart lines and payments are
 * converted to drafts before the work is handed over, so the work does not depend on the caller's
 * lists.
 */
#include "features/sales/data/sales_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/sale_dao.h"

namespace quorvane {

namespace {

// Passes on product id, quantity and unit price, in the order the draft's fields expect. The
// product name and the cart's own line total are dropped.
QList<SaleLineDraft> lineDrafts(const QList<CartLine>& lines) {
    QList<SaleLineDraft> drafts;
    drafts.reserve(lines.size());
    for (const CartLine& line : lines)
        drafts.append({line.productId, line.quantity, line.unitPrice});
    return drafts;
}

// Keeps the credit flag, so the part left owing stays distinct from money received. A total of 100
// with 60 paid and 40 owing becomes two drafts, 60 with false and 40 with true.
QList<PaymentSplitDraft> paymentDrafts(const QList<SalePaymentSplitInput>& payments) {
    QList<PaymentSplitDraft> drafts;
    drafts.reserve(payments.size());
    for (const SalePaymentSplitInput& payment : payments)
        drafts.append({payment.methodName, payment.amount, payment.isCredit});
    return drafts;
}

// Runs a sale transaction after the acting member passed the rule, in one
// transaction with it.
template <typename Op>
auto asMember(AppDatabase& database, const QString& businessId, const std::optional<QString>& staffId,
              SaleActorRule rule, Op op, const QString& saleId = {})
    -> QFuture<std::invoke_result_t<Op, const SaleDao&, SqlConnection&>> {
    // Everything but the database is copied, because the work may run after this function has
    // returned. The database is held by reference and must outlive the work.
    return database.run([&database, businessId, staffId, rule, op, saleId](SqlConnection& c) {
        return c.transaction([&](SqlConnection& t) {
            // Has to come before the operation. No return value is looked at, so a refusal can
            // stop the operation only by throwing.
            database.saleDao().requireActingStaff(t, businessId, staffId, rule, saleId);
            return op(database.saleDao(), t);
        });
    });
}

} // namespace

SalesRepositoryImpl::SalesRepositoryImpl(AppDatabase& database, bool isRestaurant)
    : SalesReadRepositoryImpl(database)
    , m_database(database)
    , m_isRestaurant(isRestaurant) {}

QFuture<QString> SalesRepositoryImpl::completeSale(const SaleDraft& sale) {
    // A counter sale is closed from the start and has no table.
    const CompleteSaleOptions options{.customerId = sale.customerId,
                                      .orderStatus = QStringLiteral("closed"),
                                      .paidAmount = sale.paidAmount,
                                      .saleType = sale.saleType,
                                      .tableName = std::nullopt,
                                      .tableNumber = std::nullopt};
    // In the restaurant edition the kitchen still has to prepare the items; elsewhere nothing is
    // left to do once they are sold.
    const QString itemStatus = m_isRestaurant ? QStringLiteral("new") : QStringLiteral("completed");
    // The arguments follow the parameter order of SaleDao::completeSale. Discount, service charge
    // and tax are neighbouring doubles, so swapping two of them would still compile.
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
    // Items start as "new" here whatever the edition. The empty payment list matches the paid
    // amount of 0, as payments are handed over later by closeOpenOrder.
    return m_database.async(&SaleDao::completeSale, order.businessId, order.blockSaleWhenOutOfStock,
                            QStringLiteral("new"), lineDrafts(order.lines), QList<PaymentSplitDraft>(),
                            order.discountAmount, order.serviceChargeAmount, order.taxAmount, order.userId,
                            options);
}

QFuture<void> SalesRepositoryImpl::addItemsToOpenOrder(bool blockSaleWhenOutOfStock,
                                                       const QString& businessId,
                                                       const QList<CartLine>& lines, const QString& saleId,
                                                       const std::optional<QString>& userId) {
    // The sale id goes to the member check as well as to the operation, so the rule can take this
    // order into account. Capturing with [=] copies the strings behind the reference parameters,
    // not the references.
    return asMember(
        m_database, businessId, userId, SaleActorRule::orderTaker,
        [=, drafts = lineDrafts(lines)](const SaleDao& dao, SqlConnection& c) {
            dao.addItemsToOpenOrder(c, blockSaleWhenOutOfStock, businessId, drafts, saleId, userId);
        },
        saleId);
}

QFuture<void> SalesRepositoryImpl::updateOpenOrderItemQuantity(const QString& businessId,
                                                               const QString& itemId, qint64 quantity,
                                                               const QString& saleId,
                                                               const std::optional<QString>& userId) {
    // Changing a line already on the order asks for managerOrAdmin, while adding lines asks for
    // orderTaker. The user id serves twice: for the check and as an argument of the change itself.
    return asMember(m_database, businessId, userId, SaleActorRule::managerOrAdmin,
                    [=](const SaleDao& dao, SqlConnection& c) {
                        dao.updateOpenOrderItemQuantity(c, businessId, itemId, quantity, saleId, userId);
                    });
}

QFuture<void> SalesRepositoryImpl::removeOpenOrderItem(const QString& businessId, const QString& itemId,
                                                       const QString& saleId,
                                                       const std::optional<QString>& userId) {
    // Follows the same rule as a quantity change, since both alter what was already ordered.
    return asMember(m_database, businessId, userId, SaleActorRule::managerOrAdmin,
                    [=](const SaleDao& dao, SqlConnection& c) {
                        dao.removeOpenOrderItem(c, businessId, itemId, saleId, userId);
                    });
}

QFuture<void> SalesRepositoryImpl::closeOpenOrder(const QString& businessId,
                                                  const QList<SalePaymentSplitInput>& payments,
                                                  const QString& saleId,
                                                  const std::optional<QString>& staffId) {
    return asMember(
        m_database, businessId, staffId, SaleActorRule::orderTaker,
        [=, drafts = paymentDrafts(payments)](const SaleDao& dao, SqlConnection& c) {
            // The staff id is used only for the check before this call and is not passed on to the
            // operation.
            dao.closeOpenOrder(c, businessId, drafts, saleId);
        },
        saleId);
}

QFuture<void> SalesRepositoryImpl::refundSale(const QString& businessId, const QString& saleId,
                                              const std::optional<QString>& userId) {
    // The check gets no sale id here, so it rests on the business, the member and the rule.
    return asMember(
        m_database, businessId, userId, SaleActorRule::managerOrAdmin,
        [=](const SaleDao& dao, SqlConnection& c) { dao.refundSale(c, businessId, saleId, userId); });
}

QFuture<bool> SalesRepositoryImpl::clearBalance(const QString& businessId,
                                                const QList<SalePaymentSplitInput>& payments,
                                                const QString& saleId,
                                                const std::optional<QString>& staffId) {
    return asMember(m_database, businessId, staffId, SaleActorRule::anyMember,
                    [=, drafts = paymentDrafts(payments)](const SaleDao& dao, SqlConnection& c) {
                        // The returned bool also sets the type of the future: asMember derives it
                        // from what the operation returns.
                        return dao.clearBalance(c, businessId, drafts, saleId);
                    });
}

} // namespace quorvane
