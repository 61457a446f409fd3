#pragma once

#include "core/providers/database_providers.h"
#include "features/staff/domain/pin_attempt_throttle.h"
#include "features/staff/domain/staff_entity.h"
#include "features/staff/domain/staff_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<StaffRepository> staffRepositoryProvider;

// Active staff, by display name.
extern const FamilyDef<QString, QList<StaffEntity>> staffForBusinessProvider;

// Every member, active and disabled, by display name.
extern const FamilyDef<QString, QList<StaffEntity>> allStaffForBusinessProvider;

// The wrong-PIN counts of this run, shared by sign-in and the profile page.
extern const ProviderDef<PinAttemptThrottle> pinAttemptThrottleProvider;

} // namespace quorvane
