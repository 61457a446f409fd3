/*
 * Builds and runs the read queries over sales, their items and their payment parts. The fixed
 * conditions are constants shared by the one-shot reads, which take the connection, and the
 * watches, which take a context and callbacks, so both forms of a query ask for the same rows. The
 * filtered reads collect conditions and bound values in two lists, join the conditions with AND
 * and hand both to the connection. The placeholders are positional, so a condition holding one
 * must add its value at the same step, or later values shift onto the wrong condition.
 */
#include "core/database/daos/sale_dao_queries.h"

#include "core/database/app_database.h"

namespace quorvane {

namespace {

const QString kById = QStringLiteral("id = ?");
const QString kOfSale = QStringLiteral("sale_id = ?");
const QString kClosedOfBusiness = QStringLiteral("business_id = ? AND order_status = 'closed'");
const QString kOpenOfBusiness = QStringLiteral("business_id = ? AND order_status = 'open'");
// Times are whole seconds, so two sales can share one; the id settles their order, which would
// otherwise be free to differ between two reads.
const QString kNewestFirst = QStringLiteral("created_at DESC, id DESC");

// Times are compared in the stored unit, whole seconds.
QVariant storedSeconds(const QDateTime& time) {
    // The integer division drops the milliseconds: 5999 ms becomes 5.
    return QVariant::fromValue<qint64>(time.toMSecsSinceEpoch() / 1000);
}

// The conditions both list queries share, on the sales table named `sales`.
void appendSaleConditions(const QString& sales, const SaleQueryFilter& filter, QStringList& where,
                          QVariantList& params) {
    if (filter.from) {
        where << sales + QStringLiteral(".created_at >= ?");
        params << storedSeconds(*filter.from);
    }
    // With the lower bound inclusive and this one exclusive, two adjoining periods never both
    // count a sale made on their border.
    if (filter.to) {
        where << sales + QStringLiteral(".created_at < ?");
        params << storedSeconds(*filter.to);
    }
    if (filter.userId) {
        // NULL needs its own test, because in SQL "user_id = NULL" is true for no row. This branch
        // has no placeholder and therefore adds no value.
        if (*filter.userId == SaleDaoQueries::nullUserId) {
            where << sales + QStringLiteral(".user_id IS NULL");
        } else {
            where << sales + QStringLiteral(".user_id = ?");
            params << *filter.userId;
        }
    }
    // Three cases: absent takes both kinds, true only refunded sales, false only the others.
    if (filter.refunded) {
        where << sales + (*filter.refunded ? QStringLiteral(".refunded_at IS NOT NULL")
                                           : QStringLiteral(".refunded_at IS NULL"));
    }
}

} // namespace

// The business is not part of the condition, so a caller that must stay within one has to compare
// the sale's own business.
std::optional<Sale> SaleDaoQueries::getById(SqlConnection& c, const QString& saleId) const {
    return m_db.sales().selectOne(c, kById, {saleId});
}

QList<SaleItem> SaleDaoQueries::itemsForSale(SqlConnection& c, const QString& saleId) const {
    return m_db.saleItems().select(c, kOfSale, {saleId});
}

LiveQuerySubscription SaleDaoQueries::watchItemsForSale(const QString& saleId, QObject* context,
                                                        RowsCallback<SaleItem> onData,
                                                        ErrorCallback onError) const {
    return m_db.saleItems().watch(kOfSale, {saleId}, {}, context, std::move(onData), std::move(onError));
}

QList<SalePaymentSplit> SaleDaoQueries::paymentSplitsForSale(SqlConnection& c, const QString& saleId) const {
    return m_db.salePaymentSplits().select(c, kOfSale, {saleId}, QStringLiteral("id ASC"));
}

QList<Sale> SaleDaoQueries::closedByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.sales().select(c, closedOfBusiness(businessId));
}

// closedByBusiness runs this value, while watchByBusiness passes the same constants one by one; a
// change to the condition or order has to reach both.
TableQuery SaleDaoQueries::closedOfBusiness(const QString& businessId) {
    return {kClosedOfBusiness, {businessId}, kNewestFirst, -1};
}

LiveQuerySubscription SaleDaoQueries::watchByBusiness(const QString& businessId, QObject* context,
                                                      RowsCallback<Sale> onData,
                                                      ErrorCallback onError) const {
    return m_db.sales().watch(kClosedOfBusiness, {businessId}, kNewestFirst, context, std::move(onData),
                              std::move(onError));
}

QList<Sale> SaleDaoQueries::openByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.sales().select(c, openOfBusiness(businessId));
}

// Paired with watchOpenByBusiness in the same way: that method repeats the condition and order
// instead of calling this.
TableQuery SaleDaoQueries::openOfBusiness(const QString& businessId) {
    return {kOpenOfBusiness, {businessId}, kNewestFirst, -1};
}

LiveQuerySubscription SaleDaoQueries::watchOpenByBusiness(const QString& businessId, QObject* context,
                                                          RowsCallback<Sale> onData,
                                                          ErrorCallback onError) const {
    return m_db.sales().watch(kOpenOfBusiness, {businessId}, kNewestFirst, context, std::move(onData),
                              std::move(onError));
}

// Appends to both lists without clearing them, so a caller may have put its own conditions first,
// with their values in the same order. For business "b1", a start at 5000 ms and customer "c1" the
// values come out as "b1", 5, "c1".
void SaleDaoQueries::closedSalesConditions(const QString& businessId, const SaleQueryFilter& filter,
                                           QStringList& where, QVariantList& params) {
    where << QStringLiteral("sales.business_id = ?") << QStringLiteral("sales.order_status = 'closed'");
    params << businessId;
    appendSaleConditions(QStringLiteral("sales"), filter, where, params);
    // One placeholder per status: two statuses give "IN (?, ?)". An empty list is skipped, since
    // an empty IN would match no sale instead of all. With "paid" and "partial" asked for, a
    // refunded sale stored as "paid" stays in and one stored as "partial" drops out.
    if (!filter.paymentStatuses.isEmpty()) {
        where << QStringLiteral("sales.payment_status IN (%1)")
                     .arg(QStringList(filter.paymentStatuses.size(), QStringLiteral("?"))
                              .join(QStringLiteral(", ")));
        for (const QString& status : filter.paymentStatuses)
            params << status;
        // A refunded sale is owed nothing, whatever its stored status says.
        where << QStringLiteral(
            "(sales.refunded_at IS NULL OR sales.payment_status NOT IN ('partial', 'unpaid'))");
    }
    if (filter.customerId) {
        where << QStringLiteral("sales.customer_id = ?");
        params << *filter.customerId;
    }
}

QList<Sale> SaleDaoQueries::listSalesFiltered(SqlConnection& c, const QString& businessId,
                                              const SaleQueryFilter& filter) const {
    QStringList where;
    QVariantList params;
    closedSalesConditions(businessId, filter, where, params);
    return m_db.sales().select(c, where.join(QStringLiteral(" AND ")), params, kNewestFirst);
}

QList<PaymentSplitWithSale> SaleDaoQueries::listPaymentTransactionLines(SqlConnection& c,
                                                                        const QString& businessId,
                                                                        const SaleQueryFilter& filter) const {
    const SalesTable& sales = m_db.sales();
    const SalePaymentSplitsTable& splits = m_db.salePaymentSplits();
    // Both tables have an id column; naming the selected columns by alias lets readRow tell the
    // sale's values from the split's.
    const QString salesName = sales.aliasName();
    const QString splitsName = splits.aliasName();
    // There is no order_status test here, and the filter's paymentStatuses and customerId are not
    // looked at.
    QStringList where{salesName + QStringLiteral(".business_id = ?")};
    QVariantList params{businessId};
    appendSaleConditions(salesName, filter, where, params);
    // Only the filter value is trimmed: a stored " Cash" stays another method.
    if (filter.paymentMethod) {
        const QString method = filter.paymentMethod->trimmed();
        if (!method.isEmpty()) {
            where << splitsName + QStringLiteral(".method_name = ?");
            params << method;
        }
    }
    // The arguments go in with a single arg call, so a percent sign inside one inserted text is
    // not taken for the marker of another. The inner join gives one row per split: a sale paid in
    // two parts appears twice, and a sale without splits not at all.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 INNER JOIN %4 ON %4.id = %3.sale_id WHERE %5 "
                                       "ORDER BY %4.created_at DESC, %4.id DESC, %3.id ASC")
                            .arg(sales.selectColumnsSql(salesName), splits.selectColumnsSql(splitsName),
                                 quoteIdentifier(splitsName), quoteIdentifier(salesName),
                                 where.join(QStringLiteral(" AND ")));
    QList<PaymentSplitWithSale> lines;
    const QList<SqlRow> rows = c.select(sql, params);
    lines.reserve(rows.size());
    for (const SqlRow& row : rows)
        lines.append({sales.readRow(row, salesName), splits.readRow(row, splitsName)});
    return lines;
}

} // namespace quorvane
