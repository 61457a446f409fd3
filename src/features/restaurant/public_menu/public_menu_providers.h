#pragma once

#include "core/state/provider_def.h"
#include "features/restaurant/public_menu/data/restaurant_public_menu_api.h"

namespace quorvane {

// The client of the server's public menu page, on the configured server.
extern const ProviderDef<RestaurantPublicMenuApi> restaurantPublicMenuApiProvider;

} // namespace quorvane
