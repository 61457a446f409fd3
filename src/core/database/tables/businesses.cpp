#include "core/database/tables/businesses.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(Businesses)

} // namespace quorvane
