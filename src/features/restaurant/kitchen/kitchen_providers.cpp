/*
 * Defines the provider through which a scope gets the kitchen repository, built over an app
 * database with the default history page.
 */
#include "features/restaurant/kitchen/kitchen_providers.h"

#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"

namespace quorvane {

const RepositoryDef<KitchenRepository> kitchenRepositoryProvider{
    "kitchenRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, kitchenRepositoryProvider,
                              [](AppDatabase& db) { return new KitchenRepositoryImpl(db); });
    }};

} // namespace quorvane
