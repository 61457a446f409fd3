#pragma once

#include "features/staff/domain/staff_entity.h"

#include <QString>

namespace quorvane {

// What first-business onboarding gets back: the business to select and the
// administrator to sign in.
struct FirstBusinessSetupResult {
    QString businessId;
    StaffEntity admin;
};

} // namespace quorvane
