#include "core/database/tables/customers.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(Customers)

} // namespace quorvane
