#pragma once

#include "features/shell/presentation/shell_session.h"

namespace quorvane {

class RestaurantOrderProviders;

// The shell's badge counts over the live restaurant lists: the number of open
// orders, and the number of orders (not items) waiting in the kitchen.
ShellCountFeeds restaurantCountFeeds(RestaurantOrderProviders& providers);

} // namespace quorvane
