#pragma once

#include "features/dashboard/domain/dashboard_repository.h"

#include <QSet>

#include <vector>

namespace quorvane {

class AppDatabase;
class SqlConnection;

class DashboardRepositoryImpl : public DashboardRepository {
public:
    // Products at or below this stock count as low, whatever the business's
    // own alert setting.
    static constexpr qint64 lowStockThreshold = 5;

    explicit DashboardRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    LiveSubscription watchStats(const QString& businessId, QObject* context,
                                DataCallback<DashboardStats> onData, ErrorCallback onError = {}) override;

    // One computation, on the worker.
    static DashboardStats computeStats(SqlConnection& c, const QString& businessId, const QDateTime& now);

private:
    // The product figures of a live watch, patched from the changed rows
    // after each commit rather than counted over the whole catalogue again.
    class ProductCounts {
    public:
        void reload(SqlConnection& c, const QString& businessId);
        void patch(SqlConnection& c, const QString& businessId, const QSet<qint64>& rowIds);
        qint64 count() const { return qint64(m_products.size()); }
        qint64 lowStockCount() const { return qint64(m_lowStock.size()); }

    private:
        // Row ids in ascending order: filled in one pass, no hashing.
        std::vector<qint64> m_products;
        std::vector<qint64> m_lowStock;
    };

    static DashboardStats computeSaleStats(SqlConnection& c, const QString& businessId, const QDateTime& now);

    AppDatabase& m_db;
};

} // namespace quorvane
