#pragma once

#include "core/state/async_value.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quorvane {

// The one-time work on a freshly opened database, bound to that database.
struct AppBootstrapSteps {
    std::function<QCoro::Task<void>()> migrateAssetPathsToRelative;
    std::function<QCoro::Task<void>()> seedDatabaseIfEmpty;
};

inline const QString kDatabaseBootstrapFailedLabel = QStringLiteral("Database bootstrap failed");

// One attempt of the start-up work, leaving breadcrumbs in the crash log:
// openDatabase (which reads the database provider) runs after the first
// breadcrumb; then the steps run one after the other, each awaited. A failure
// is logged under kDatabaseBootstrapFailedLabel and rethrown unchanged.
QCoro::Task<Done> runAppBootstrap(std::function<AppBootstrapSteps()> openDatabase);

} // namespace quorvane
