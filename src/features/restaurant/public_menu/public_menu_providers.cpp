/*
 * Builds the menu client from a scope and lends it that scope's scheduler by plain pointer, so the
 * scheduler has to outlive the client's use of it.
 */
#include "features/restaurant/public_menu/public_menu_providers.h"

#include "core/state/app_scope.h"

namespace quorvane {

const ProviderDef<RestaurantPublicMenuApi> restaurantPublicMenuApiProvider{
    "restaurantPublicMenuApiProvider", [](AppScope& scope) {
        return std::make_shared<RestaurantPublicMenuApi>(
            RestaurantPublicMenuApi::Dependencies{.serverUrl = {}, .scheduler = &scope.scheduler()});
    }};

} // namespace quorvane
