#pragma once

#include "core/database/tables/staff_users.h"
#include "features/staff/domain/staff_entity.h"

namespace quorvane {

struct StaffRowMapping {
    // Any role text other than the five exact names reads as cashier.
    static StaffEntity toEntity(const StaffUser& row);
};

} // namespace quorvane
