#include "core/providers/database_providers.h"

#include "core/database/app_database.h"
#include "core/database/seed.h"
#include "core/providers/app_bootstrap.h"
#include "core/utils/asset_path_migration.h"

#include <qcoro/qcorofuture.h>

namespace quorvane {

const ProviderDef<Provider<std::shared_ptr<AppDatabase>>> databaseProvider{
    "databaseProvider", [](AppScope& scope) {
        return std::make_shared<Provider<std::shared_ptr<AppDatabase>>>(
            QStringLiteral("databaseProvider"), [&scope](ProviderRef& ref) {
                auto database = std::make_shared<AppDatabase>(scope.appConfigProvider(), scope.clock());
                // The numbering device lives in the scope's preference store.
                if (scope.services().preferences) database->setPreferenceStore(scope.services().preferences);
                // Queued work finishes first. Wait for it: a coroutine left suspended at shutdown may
                // keep the object alive, and its worker must not run on into the program's exit.
                ref.onDispose([database] { database->close().waitForFinished(); });
                return database;
            });
    }};

const ProviderDef<FutureProvider<Done>> appBootstrapProvider{
    "appBootstrapProvider", [](AppScope& scope) {
        auto& database = scope[databaseProvider];
        return std::make_shared<FutureProvider<Done>>(
            QStringLiteral("appBootstrapProvider"),
            [&database](ProviderRef& ref) {
                return runAppBootstrap([&database, &ref] {
                    std::shared_ptr<AppDatabase> db = ref.watch(database);
                    return AppBootstrapSteps{
                        [db]() -> QCoro::Task<void> { co_await migrateAssetPathsToRelative(*db); },
                        [db]() -> QCoro::Task<void> { co_await seedDatabaseIfEmpty(*db); }};
                });
            },
            scope.scheduler());
    }};

} // namespace quorvane
