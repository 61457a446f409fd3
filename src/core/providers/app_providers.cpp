/*
 * Defines how the scope builds its app-wide objects: business selection, lifecycle, sync and usage
 * reporting. Each definition pairs a name with a factory that takes what it needs from the
 * AppScope. The sync factory has the most to do, since it either passes on a service the scope was
 * given or assembles and starts an engine.
 */
#include "core/providers/app_providers.h"

#include "core/analytics/anonymous_usage_service.h"
#include "core/providers/database_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_lifecycle.h"
#include "core/state/app_scope.h"
#include "core/sync/cloud_sync_run_steps.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_server_url.h"

namespace quorvane {

const ProviderDef<SelectedBusinessId> selectedBusinessIdProvider{
    "selectedBusinessIdProvider", [](AppScope&) { return std::make_shared<SelectedBusinessId>(); }};

const ProviderDef<AppLifecycle> appLifecycleProvider{
    "appLifecycleProvider", [](AppScope&) { return std::make_shared<AppLifecycle>(); }};

// A given service is wrapped with an empty deleter, so releasing the last shared_ptr leaves the
// object to its owner.
const ProviderDef<SyncService> syncServiceProvider{
    "syncServiceProvider", [](AppScope& scope) -> std::shared_ptr<SyncService> {
        // The services' engine belongs to whoever made the scope.
        if (SyncService* given = scope.services().syncService)
            return std::shared_ptr<SyncService>(given, [](SyncService*) {});
        // The steps lambda below copies this pointer and the app type, so it does not refer to
        // this factory's locals once they are gone.
        Scheduler* scheduler = &scope.scheduler();
        const QString appType = scope.appConfigProvider().appType;
        auto engine = std::make_shared<SyncEngine>(SyncEngine::Dependencies{
            .database = &scope[databaseProvider],
            .clock = &scope.clock(),
            .scheduler = scheduler,
            .preferences = &scope.preferenceStore(),
            .appType = appType,
            .steps =
                [scheduler, appType](AppDatabase& db) {
                    return std::make_unique<CloudSyncRunSteps>(db, *scheduler, appType);
                },
        });
        // Only an engine made here is started here; a given service is returned as it is.
        engine->start();
        return engine;
    }};

const ProviderDef<AnonymousUsageService> anonymousUsageServiceProvider{
    "anonymousUsageServiceProvider", [](AppScope& scope) {
        return std::make_shared<AnonymousUsageService>(scope.preferenceStore(), scope.clock(),
                                                       scope.scheduler(), &readSyncServerUrl);
    }};

} // namespace quorvane
