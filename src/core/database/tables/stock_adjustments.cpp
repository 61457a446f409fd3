#include "core/database/tables/stock_adjustments.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(StockAdjustments)

} // namespace quorvane
