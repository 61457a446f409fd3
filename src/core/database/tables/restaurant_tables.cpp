#include "core/database/tables/restaurant_tables.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(RestaurantTables)

} // namespace quorvane
