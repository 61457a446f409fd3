#pragma once

#include "features/dashboard/domain/dashboard_repository.h"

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
    AppDatabase& m_db;
};

} // namespace quorvane
