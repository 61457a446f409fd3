#include "core/database/tables/sales.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(Sales)

} // namespace quorvane
