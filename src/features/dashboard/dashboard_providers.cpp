/*
 * Defines how the dashboard gets its data: a repository over the app database, and live figures
 * for each business id, read through that repository.
 */
#include "features/dashboard/dashboard_providers.h"

#include "features/dashboard/data/dashboard_repository_impl.h"

namespace quorvane {

const RepositoryDef<DashboardRepository> dashboardRepositoryProvider{
    "dashboardRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, dashboardRepositoryProvider,
                              [](AppDatabase& db) { return new DashboardRepositoryImpl(db); });
    }};

const FamilyDef<QString, DashboardStats> dashboardStatsProvider{
    "dashboardStatsProvider", [](AppScope& scope) {
        return liveListOver(scope, dashboardStatsProvider, dashboardRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                // The sink supplies the context and both callbacks, so figures and
                                // errors from watchStats come back by the same way.
                                return r.watchStats(id, sink.context(), sink.dataCallback(),
                                                    sink.errorCallback());
                            });
    }};

} // namespace quorvane
