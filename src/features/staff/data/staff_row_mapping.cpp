#include "features/staff/data/staff_row_mapping.h"

namespace quorvane {

namespace {

StaffRole parseRole(const QString& stored) {
    for (StaffRole role :
         {StaffRole::admin, StaffRole::manager, StaffRole::cashier, StaffRole::waiter, StaffRole::kitchen}) {
        if (stored == staffRoleName(role)) return role;
    }
    return StaffRole::cashier;
}

} // namespace

StaffEntity StaffRowMapping::toEntity(const StaffUser& row) {
    return {row.id, row.businessId, row.displayName, parseRole(row.role), row.isActive};
}

} // namespace quorvane
