#pragma once

#include <QFuture>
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

// The sale transactions (each one database transaction on the worker that
// leaves nothing of itself when it fails) and the sale queries.
class SaleDao {
public:
    explicit SaleDao(AppDatabase& database);

    // Stores a cart as a sale (or an open order) with its payment parts,
    // items and stock movements; gives the new sale's id.
    QFuture<QString> completeSale(const QString& businessId, bool blockSaleWhenOutOfStock,
                                  const QString& itemStatus, const QList<SaleLineDraft>& lines,
                                  const QList<PaymentSplitDraft>& payments, double discountAmount,
                                  double serviceChargeAmount, double taxAmount,
                                  const std::optional<QString>& userId,
                                  const CompleteSaleOptions& options = {});

    QFuture<void> addItemsToOpenOrder(bool blockSaleWhenOutOfStock, const QString& businessId,
                                      const QList<SaleLineDraft>& lines, const QString& saleId,
                                      const std::optional<QString>& userId);
    QFuture<void> updateOpenOrderItemQuantity(const QString& businessId, const QString& itemId,
                                              qint64 quantity, const QString& saleId,
                                              const std::optional<QString>& userId);
    QFuture<void> removeOpenOrderItem(const QString& businessId, const QString& itemId, const QString& saleId,
                                      const std::optional<QString>& userId);
    QFuture<void> closeOpenOrder(const QString& businessId, const QList<PaymentSplitDraft>& payments,
                                 const QString& saleId);
    // Recomputes an open order's amounts from its items and the business's
    // settings; true when it rewrote them. Always inside a transaction (its
    // own, or a savepoint of the caller's on the worker).
    QFuture<bool> reconcileOpenOrderTotals(const QString& businessId, const QString& saleId);
    static bool reconcileOpenOrderTotals(SqlConnection& connection, AppDatabase& database,
                                         const QString& businessId, const QString& saleId);

    QFuture<void> refundSale(const QString& businessId, const QString& saleId,
                             const std::optional<QString>& userId);
    QFuture<void> clearBalance(const QString& businessId, const QList<PaymentSplitDraft>& payments,
                               const QString& saleId);

private:
    AppDatabase& m_database;
};

} // namespace quorvane
