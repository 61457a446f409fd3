#include "features/dashboard/data/dashboard_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/sql/live_rows.h"
#include "core/utils/money_units.h"

#include <algorithm>
#include <memory>

namespace quorvane {

namespace {

constexpr qint64 kSecondsPerDay = 86'400;

} // namespace

LiveSubscription DashboardRepositoryImpl::watchStats(const QString& businessId, QObject* context,
                                                     DataCallback<DashboardStats> onData,
                                                     ErrorCallback onError) {
    AppDatabase* db = &m_db;
    const QString productsTable = m_db.products().aliasName();
    const QString salesTable = m_db.sales().aliasName();
    const QString businessesTable = m_db.businesses().aliasName();
    auto products = std::make_shared<ProductCounts>();
    return m_db.watchChanges<DashboardStats>(
        {productsTable, salesTable, businessesTable},
        [db, businessId, productsTable, salesTable, businessesTable, products](SqlConnection& c,
                                                                               const TableChanges* changes) {
            // A new alert level makes every product low or not anew.
            const bool thresholdMayDiffer = !changes || changes->touches(businessesTable);
            const qint64 threshold =
                thresholdMayDiffer ? lowStockThreshold(c, businessId) : products->threshold();
            const bool onlyBusinesses =
                changes && !changes->touches(productsTable) && !changes->touches(salesTable);
            if (onlyBusinesses && threshold == products->threshold()) return std::optional<DashboardStats>();
            if (!changes || changes->whole.contains(productsTable) || threshold != products->threshold()) {
                products->reload(c, businessId, threshold);
            } else if (const auto rows = changes->rows.constFind(productsTable);
                       rows != changes->rows.cend()) {
                products->patch(c, businessId, *rows);
            }
            DashboardStats stats = computeSaleStats(c, businessId, db->clock().now());
            stats.productCount = products->count();
            stats.lowStockCount = products->lowStockCount();
            return std::optional<DashboardStats>(stats);
        },
        context, std::move(onData), std::move(onError));
}

namespace {

const char kProductFlagsTag = 0;
constexpr int kAllProducts = 1;
constexpr int kChangedProducts = 2;

// The business's product row ids and which of them are low on stock, with the
// columns that decide it from the row, read by row id or for the business.
// The whole business is read in one pass over the table: through the
// business index, 50,000 rows in creation order cost a page read each.
QString productFlagsSql(bool changedRowsOnly) {
    return QStringLiteral("SELECT rowid, tracks_stock = 1 AND is_service = 0 AND stock_qty <= ?2 FROM "
                          "products NOT INDEXED") +
           (changedRowsOnly ? QStringLiteral(" WHERE rowid IN (SELECT value FROM json_each(?3)) AND "
                                             "business_id = ?1")
                            : QStringLiteral(" WHERE business_id = ?1"));
}

void eraseSorted(std::vector<qint64>& rowIds, qint64 rowId) {
    const auto at = std::lower_bound(rowIds.begin(), rowIds.end(), rowId);
    if (at != rowIds.end() && *at == rowId) rowIds.erase(at);
}

void insertSorted(std::vector<qint64>& rowIds, qint64 rowId) {
    const auto at = std::lower_bound(rowIds.begin(), rowIds.end(), rowId);
    if (at == rowIds.end() || *at != rowId) rowIds.insert(at, rowId);
}

} // namespace

qint64 DashboardRepositoryImpl::lowStockThreshold(SqlConnection& c, const QString& businessId) {
    const auto row = c.selectOne(
        QStringLiteral("SELECT min_stock_quantity_alert FROM businesses WHERE id = ?1"), {businessId});
    return row ? row->value(0).toLongLong() : defaultLowStockThreshold;
}

void DashboardRepositoryImpl::ProductCounts::reload(SqlConnection& c, const QString& businessId,
                                                    qint64 threshold) {
    m_threshold = threshold;
    m_products.clear();
    m_lowStock.clear();
    SqlStatement statement = c.prepared({&kProductFlagsTag, kAllProducts, 0, -1, {}, {}, {}},
                                        [] { return productFlagsSql(false); });
    statement.bind(1, businessId);
    statement.bind(2, m_threshold);
    while (statement.next()) {
        const qint64 rowId = statement.integer(0);
        m_products.push_back(rowId);
        if (statement.integer(1) != 0) m_lowStock.push_back(rowId);
    }
    // A table scan gives row id order; sorted anyway should it ever not.
    if (!std::is_sorted(m_products.begin(), m_products.end())) {
        std::sort(m_products.begin(), m_products.end());
        std::sort(m_lowStock.begin(), m_lowStock.end());
    }
}

void DashboardRepositoryImpl::ProductCounts::patch(SqlConnection& c, const QString& businessId,
                                                   const QSet<qint64>& rowIds) {
    for (const qint64 rowId : rowIds) {
        eraseSorted(m_products, rowId);
        eraseSorted(m_lowStock, rowId);
    }
    SqlStatement statement = c.prepared({&kProductFlagsTag, kChangedProducts, 0, -1, {}, {}, {}},
                                        [] { return productFlagsSql(true); });
    statement.bind(1, businessId);
    statement.bind(2, m_threshold);
    statement.bind(3, detail::rowIdsJson(rowIds));
    while (statement.next()) {
        const qint64 rowId = statement.integer(0);
        insertSorted(m_products, rowId);
        if (statement.integer(1) != 0) insertSorted(m_lowStock, rowId);
    }
}

// Summed by SQLite in stored hundredths on the worker, rather than over the
// whole product and sale lists in the UI thread: exact money totals, and a
// large history costs one scan instead of a copy of every row.
DashboardStats DashboardRepositoryImpl::computeStats(SqlConnection& c, const QString& businessId,
                                                     const QDateTime& now) {
    DashboardStats stats = computeSaleStats(c, businessId, now);
    const auto products = c.selectOne(
        QStringLiteral("SELECT count(*), "
                       "count(CASE WHEN tracks_stock = 1 AND is_service = 0 AND stock_qty <= ?2 THEN 1 END) "
                       "FROM products WHERE business_id = ?1"),
        {businessId, lowStockThreshold(c, businessId)});
    if (products) {
        stats.productCount = products->value(0).toLongLong();
        stats.lowStockCount = products->value(1).toLongLong();
    }
    return stats;
}

DashboardStats DashboardRepositoryImpl::computeSaleStats(SqlConnection& c, const QString& businessId,
                                                         const QDateTime& now) {
    // Always 86,400 seconds from local midnight, also on the days the clocks change.
    const qint64 todayStart = now.date().startOfDay().toSecsSinceEpoch();
    const qint64 todayEnd = todayStart + kSecondsPerDay;

    DashboardStats stats;
    // Today's sales and the open balances apart, each through its own index,
    // so neither reads the whole sales history. Money given back is no
    // revenue: refunded sales are left out, as the sales list leaves them.
    const auto today =
        c.selectOne(QStringLiteral("SELECT count(*), coalesce(sum(final_amount), 0) FROM sales "
                                   "WHERE business_id = ?1 AND order_status = 'closed' "
                                   "AND refunded_at IS NULL AND created_at >= ?2 AND created_at < ?3"),
                    {businessId, todayStart, todayEnd});
    if (today) {
        stats.todaySaleCount = today->value(0).toLongLong();
        stats.todayRevenue = fromMinorUnits(today->value(1).toLongLong());
    }
    const auto owed =
        c.selectOne(QStringLiteral("SELECT coalesce(sum(balance_amount), 0) FROM sales "
                                   "WHERE business_id = ?1 AND order_status = 'closed' "
                                   "AND payment_status IN ('partial', 'unpaid') AND refunded_at IS NULL"),
                    {businessId});
    if (owed) stats.outstandingBalance = fromMinorUnits(owed->value(0).toLongLong());
    return stats;
}

} // namespace quorvane
