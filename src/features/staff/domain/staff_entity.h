#pragma once

#include "features/staff/domain/staff_role.h"

#include <QString>

namespace quorvane {

// A staff account as the screens and the session see it; PIN salt and hash
// stay in the data layer.
struct StaffEntity {
    QString id;
    QString businessId;
    QString displayName;
    StaffRole role = StaffRole::cashier;
    bool isActive = true;

    bool operator==(const StaffEntity&) const = default;
};

} // namespace quorvane
