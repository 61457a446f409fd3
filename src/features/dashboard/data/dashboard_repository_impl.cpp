#include "features/dashboard/data/dashboard_repository_impl.h"

#include "core/database/app_database.h"
#include "core/utils/money_units.h"

namespace quorvane {

namespace {

constexpr qint64 kSecondsPerDay = 86'400;

} // namespace

LiveSubscription DashboardRepositoryImpl::watchStats(const QString& businessId, QObject* context,
                                                     DataCallback<DashboardStats> onData,
                                                     ErrorCallback onError) {
    AppDatabase* db = &m_db;
    return m_db.watch(
        {m_db.products().aliasName(), m_db.sales().aliasName()},
        [db, businessId](SqlConnection& c) { return computeStats(c, businessId, db->clock().now()); },
        context, std::move(onData), std::move(onError));
}

// Summed by SQLite in stored hundredths on the worker, rather than over the
// whole product and sale lists in the UI thread: exact money totals, and a
// large history costs one scan instead of a copy of every row.
DashboardStats DashboardRepositoryImpl::computeStats(SqlConnection& c, const QString& businessId,
                                                     const QDateTime& now) {
    // Always 86,400 seconds from local midnight, also on the days the clocks change.
    const qint64 todayStart = now.date().startOfDay().toSecsSinceEpoch();
    const qint64 todayEnd = todayStart + kSecondsPerDay;

    DashboardStats stats;
    const auto sales = c.selectOne(
        QStringLiteral(
            "SELECT "
            "count(CASE WHEN created_at >= ?2 AND created_at < ?3 THEN 1 END), "
            "coalesce(sum(CASE WHEN created_at >= ?2 AND created_at < ?3 THEN final_amount END), 0), "
            "coalesce(sum(CASE WHEN refunded_at IS NULL AND payment_status IN ('partial', 'unpaid') "
            "THEN balance_amount END), 0) "
            "FROM sales WHERE business_id = ?1 AND order_status = 'closed'"),
        {businessId, todayStart, todayEnd});
    if (sales) {
        stats.todaySaleCount = sales->value(0).toLongLong();
        stats.todayRevenue = fromMinorUnits(sales->value(1).toLongLong());
        stats.outstandingBalance = fromMinorUnits(sales->value(2).toLongLong());
    }
    const auto products = c.selectOne(
        QStringLiteral("SELECT count(*), "
                       "count(CASE WHEN tracks_stock = 1 AND is_service = 0 AND stock_qty <= ?2 THEN 1 END) "
                       "FROM products WHERE business_id = ?1"),
        {businessId, lowStockThreshold});
    if (products) {
        stats.productCount = products->value(0).toLongLong();
        stats.lowStockCount = products->value(1).toLongLong();
    }
    return stats;
}

} // namespace quorvane
