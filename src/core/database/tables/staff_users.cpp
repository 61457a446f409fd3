#include "core/database/tables/staff_users.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(StaffUsers)

} // namespace quorvane
