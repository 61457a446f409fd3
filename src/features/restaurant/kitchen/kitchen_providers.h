/*
 * Declares the provider that gives screens the kitchen repository by its interface.
 */
#pragma once

#include "core/providers/database_providers.h"
#include "features/restaurant/kitchen/domain/kitchen_repository.h"

namespace quorvane {

extern const RepositoryDef<KitchenRepository> kitchenRepositoryProvider;

} // namespace quorvane
