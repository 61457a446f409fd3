#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/staff_users.h"
#include "features/staff/domain/staff_entity.h"

namespace quorvane {

// Any role text other than the five exact names reads as cashier.
StaffRole storedStaffRole(const QString& stored);

struct StaffRowMapping : RowMapping<StaffRowMapping, StaffEntity, StaffUser> {
    static constexpr std::tuple fields{
        mapField(&StaffEntity::id, &StaffUser::id),
        mapField(&StaffEntity::businessId, &StaffUser::businessId),
        mapField(&StaffEntity::displayName, &StaffUser::displayName),
        mapField(&StaffEntity::role, &StaffUser::role, &storedStaffRole),
        mapField(&StaffEntity::isActive, &StaffUser::isActive),
    };
};

} // namespace quorvane
