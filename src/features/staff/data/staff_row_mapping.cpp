/*
 * Reads a stored role text back by comparing it with staffRoleName for each role, so both
 * directions share one spelling.
 */
#include "features/staff/data/staff_row_mapping.h"

namespace quorvane {

StaffRole storedStaffRole(const QString& stored) {
    for (StaffRole role :
         {StaffRole::admin, StaffRole::manager, StaffRole::cashier, StaffRole::waiter, StaffRole::kitchen}) {
        if (stored == staffRoleName(role)) return role;
    }
    return StaffRole::cashier;
}

} // namespace quorvane
