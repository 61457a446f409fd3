#pragma once

#include "features/dashboard/domain/dashboard_repository.h"

#include <QSet>

#include <vector>

namespace quorvane {

class AppDatabase;
class SqlConnection;

class DashboardRepositoryImpl : public DashboardRepository {
public:
    // The alert level of a business whose row is not there (yet): what a new
    // business starts with.
    static constexpr qint64 defaultLowStockThreshold = 10;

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
        void reload(SqlConnection& c, const QString& businessId, qint64 threshold);
        void patch(SqlConnection& c, const QString& businessId, const QSet<qint64>& rowIds);
        qint64 threshold() const { return m_threshold; }
        qint64 count() const { return qint64(m_products.size()); }
        qint64 lowStockCount() const { return qint64(m_lowStock.size()); }

    private:
        // Row ids in ascending order: filled in one pass, no hashing.
        std::vector<qint64> m_products;
        std::vector<qint64> m_lowStock;
        qint64 m_threshold = defaultLowStockThreshold;
    };

    // Products at or below the business's own "Min stock quantity alert"
    // count as low, as that setting promises.
    static qint64 lowStockThreshold(SqlConnection& c, const QString& businessId);

    static DashboardStats computeSaleStats(SqlConnection& c, const QString& businessId, const QDateTime& now);

    AppDatabase& m_db;
};

} // namespace quorvane
