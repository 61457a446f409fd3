#include "core/database/tables/sale_items.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(SaleItems)

} // namespace quorvane
