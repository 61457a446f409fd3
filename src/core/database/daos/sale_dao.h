#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;
class SqlConnection;

// A cart line as the sales repository hands it to the sale transactions.
struct SaleLineDraft {
    QString productId;
    qint64 quantity = 0;
    double unitPrice = 0;
};

// A payment part as the sales repository hands it to the sale transactions.
struct PaymentSplitDraft {
    QString methodName;
    double amount = 0;
    // A credit sale's part left owing: counted towards the total, never
    // stored as a payment.
    bool isCredit = false;
};

// The arguments of completeSale that have a default.
struct CompleteSaleOptions {
    std::optional<QString> customerId;
    QString orderStatus = QStringLiteral("closed"); // "open" stores a restaurant order
    double paidAmount = 0;                          // only read for sale type "credit"
    QString saleType = QStringLiteral("cash");
    std::optional<QString> tableName;
    std::optional<qint64> tableNumber;
};

// Who may act on a stored sale or order. orderTaker: not the kitchen, and a
// waiter only on an order that waiter created.
enum class SaleActorRule { anyMember, managerOrAdmin, notKitchen, orderTaker };

// The sale transactions: each one transaction (a savepoint inside a caller's)
// that leaves nothing of itself when it fails. Worker forms only, taking the
// connection; AppDatabase::async runs them on the database thread.
class SaleDao {
public:
    explicit SaleDao(AppDatabase& database);

    // Stores a cart as a sale (or an open order) with its payment parts,
    // items and stock movements; gives the new sale's id.
    QString completeSale(SqlConnection& c, const QString& businessId, bool blockSaleWhenOutOfStock,
                         const QString& itemStatus, const QList<SaleLineDraft>& lines,
                         const QList<PaymentSplitDraft>& payments, double discountAmount,
                         double serviceChargeAmount, double taxAmount, const std::optional<QString>& userId,
                         const CompleteSaleOptions& options) const;

    void addItemsToOpenOrder(SqlConnection& c, bool blockSaleWhenOutOfStock, const QString& businessId,
                             const QList<SaleLineDraft>& lines, const QString& saleId,
                             const std::optional<QString>& userId) const;
    void updateOpenOrderItemQuantity(SqlConnection& c, const QString& businessId, const QString& itemId,
                                     qint64 quantity, const QString& saleId,
                                     const std::optional<QString>& userId) const;
    void removeOpenOrderItem(SqlConnection& c, const QString& businessId, const QString& itemId,
                             const QString& saleId, const std::optional<QString>& userId) const;
    void closeOpenOrder(SqlConnection& c, const QString& businessId, const QList<PaymentSplitDraft>& payments,
                        const QString& saleId) const;
    // Recomputes an open order's amounts from its items and the business's
    // settings; true when it rewrote them. Always inside a transaction (its
    // own, or a savepoint of the caller's).
    bool reconcileOpenOrderTotals(SqlConnection& c, const QString& businessId, const QString& saleId) const;
    static bool reconcileOpenOrderTotals(SqlConnection& connection, AppDatabase& database,
                                         const QString& businessId, const QString& saleId);
    // For rows that came from another terminal: a sale whose items still add
    // up to its stored total keeps the amounts it was sent with, so a tax or
    // service change made since does not re-price it. Otherwise an open order
    // is recomputed as above, and a closed sale at the discount and rates it
    // was closed with. A closed sale's paid amount is at least what its
    // payment parts add up to, and its balance what the amounts come to
    // beyond that. True when rewritten.
    bool reconcilePulledSaleTotals(SqlConnection& c, const QString& businessId, const QString& saleId) const;
    // A closed sale whose payment parts add up past its total was paid on
    // two terminals at once (closed twice, or its balance paid twice): it
    // keeps every part and shows what they add up to, the paid amount and
    // the methods from the parts, so its figures agree with them wherever it
    // is read. True when the sale was rewritten.
    bool settleOverpaidSale(SqlConnection& c, const QString& businessId, const QString& saleId) const;

    void refundSale(SqlConnection& c, const QString& businessId, const QString& saleId,
                    const std::optional<QString>& userId) const;
    // False when nothing was owed any more: nothing is written then.
    bool clearBalance(SqlConnection& c, const QString& businessId, const QList<PaymentSplitDraft>& payments,
                      const QString& saleId) const;

    // The acting member must exist, be active, belong to the business and
    // pass the rule; otherwise throws StateException. Run inside the
    // operation's transaction, so a member disabled meanwhile is refused.
    // saleId names the order the orderTaker rule looks at.
    void requireActingStaff(SqlConnection& c, const QString& businessId,
                            const std::optional<QString>& staffId, SaleActorRule rule,
                            const QString& saleId = {}) const;

private:
    AppDatabase& m_database;
};

} // namespace quorvane
