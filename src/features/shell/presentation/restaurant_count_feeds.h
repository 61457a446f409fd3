#pragma once

#include "features/restaurant/restaurant_providers.h"
#include "features/shell/presentation/shell_session.h"

namespace quorvane {

// The shell's badge counts over the live restaurant lists: the number of open
// orders, and the number of orders (not items) waiting in the kitchen.
ShellCountFeeds restaurantCountFeeds(Family<OpenOrdersKey, QList<SaleEntity>>& openOrders,
                                     Family<QString, WindowedList<KitchenOrderItem>>& kitchenQueue);

} // namespace quorvane
