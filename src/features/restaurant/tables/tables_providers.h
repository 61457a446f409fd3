/*
 * Declares the provider from which the tables screen reads its repository interface.
 */
#pragma once

#include "core/providers/database_providers.h"
#include "features/restaurant/tables/domain/restaurant_table_repository.h"

namespace quorvane {

extern const RepositoryDef<RestaurantTableRepository> restaurantTableRepositoryProvider;

} // namespace quorvane
