#pragma once

#include "core/database/sql/database_executor.h"
#include "core/database/tables/sale_items.h"
#include "core/database/tables/sale_payment_splits.h"
#include "core/database/tables/sales.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

class AppDatabase;

// The conditions of the sale list queries; an absent field adds none.
struct SaleQueryFilter {
    std::optional<QDateTime> from{}; // inclusive
    std::optional<QDateTime> to{};   // exclusive
    // Transaction lines only: trimmed, then compared exactly; blank = any.
    std::optional<QString> paymentMethod{};
    // "__null__" selects the sales without a staff member.
    std::optional<QString> userId{};
    std::optional<bool> refunded{};
    QStringList paymentStatuses{};       // sale list only; empty = any
    std::optional<QString> customerId{}; // sale list only
};

// One row of the transaction-line query.
struct PaymentSplitWithSale {
    Sale sale;
    SalePaymentSplit split;
};

// The read queries over sales, their items and payment parts, as worker
// forms taking the connection; watches re-run after every committed write to
// the tables they read.
class SaleDaoQueries {
public:
    template <typename Row>
    using RowsCallback = std::function<void(const QList<Row>&)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;

    static inline const QString nullUserId = QStringLiteral("__null__");

    explicit SaleDaoQueries(AppDatabase& database)
        : m_db(database) {}

    std::optional<Sale> getById(SqlConnection& c, const QString& saleId) const;

    // In insertion order.
    QList<SaleItem> itemsForSale(SqlConnection& c, const QString& saleId) const;
    LiveQuerySubscription watchItemsForSale(const QString& saleId, QObject* context,
                                            RowsCallback<SaleItem> onData, ErrorCallback onError = {}) const;

    // By id text, not by the order they were taken in.
    QList<SalePaymentSplit> paymentSplitsForSale(SqlConnection& c, const QString& saleId) const;

    // The closed sales of a business, newest first, equal times by id.
    QList<Sale> closedByBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery closedOfBusiness(const QString& businessId);
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<Sale> onData, ErrorCallback onError = {}) const;
    // The open orders of a business, newest first.
    QList<Sale> openByBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery openOfBusiness(const QString& businessId);
    LiveQuerySubscription watchOpenByBusiness(const QString& businessId, QObject* context,
                                              RowsCallback<Sale> onData, ErrorCallback onError = {}) const;

    // Closed sales only, newest first.
    QList<Sale> listSalesFiltered(SqlConnection& c, const QString& businessId,
                                  const SaleQueryFilter& filter) const;

    // The conditions of listSalesFiltered on the table named `sales`, for
    // reads that join the sales it gives.
    static void closedSalesConditions(const QString& businessId, const SaleQueryFilter& filter,
                                      QStringList& where, QVariantList& params);

    // Every payment part of the business's sales (open, closed or refunded),
    // newest sale first, the parts of one sale by id.
    QList<PaymentSplitWithSale> listPaymentTransactionLines(SqlConnection& c, const QString& businessId,
                                                            const SaleQueryFilter& filter) const;

protected:
    AppDatabase& database() const { return m_db; }

private:
    AppDatabase& m_db;
};

} // namespace quorvane
