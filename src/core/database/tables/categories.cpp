#include "core/database/tables/categories.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(Categories)

} // namespace quorvane
