/*
 * Runs the database start-up steps as one coroutine, leaving a breadcrumb after each step so the
 * crash log shows how far a failed start got.
 */
#include "core/providers/app_bootstrap.h"

#include "core/diagnostics/crash_logger.h"
#include "core/diagnostics/guarded_zone.h"

namespace quorvane {

QCoro::Task<Done> runAppBootstrap(std::function<AppBootstrapSteps()> openDatabase) {
    CrashLogger::breadcrumb(QStringLiteral("Database bootstrap started"));
    // Kept in the coroutine frame, so the step functions and whatever they captured stay alive
    // across both awaits.
    const AppBootstrapSteps steps = openDatabase();
    try {
        co_await steps.migrateAssetPathsToRelative();
        CrashLogger::breadcrumb(QStringLiteral("Asset path migration completed"));
        co_await steps.seedDatabaseIfEmpty();
        CrashLogger::breadcrumb(QStringLiteral("Database bootstrap completed"));
    } catch (...) {
        CrashLogger::recordError(errorText(std::current_exception()), currentStackTrace(),
                                 kDatabaseBootstrapFailedLabel);
        throw;
    }
    co_return Done{};
}

} // namespace quorvane
