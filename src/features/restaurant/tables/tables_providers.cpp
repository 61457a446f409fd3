/*
 * Defines the provider that builds the table repository over the app's database, so users of it
 * depend on the interface and not on the implementation.
 */
#include "features/restaurant/tables/tables_providers.h"

#include "features/restaurant/tables/data/restaurant_table_repository_impl.h"

namespace quorvane {

const RepositoryDef<RestaurantTableRepository> restaurantTableRepositoryProvider{
    "restaurantTableRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, restaurantTableRepositoryProvider,
                              [](AppDatabase& db) { return new RestaurantTableRepositoryImpl(db); });
    }};

} // namespace quorvane
