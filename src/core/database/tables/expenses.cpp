#include "core/database/tables/expenses.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(Expenses)

} // namespace quorvane
