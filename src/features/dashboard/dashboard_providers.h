/*
 * Declares the dashboard's repository provider and, keyed by business id, the provider of its live
 * product and sale figures.
 */
#pragma once

#include "core/providers/database_providers.h"
#include "features/dashboard/domain/dashboard_repository.h"
#include "features/dashboard/domain/dashboard_stats.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<DashboardRepository> dashboardRepositoryProvider;

extern const FamilyDef<QString, DashboardStats> dashboardStatsProvider;

} // namespace quorvane
