#pragma once

#include "core/providers/database_providers.h"
#include "features/staff/domain/staff_entity.h"
#include "features/staff/domain/staff_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<StaffRepository> staffRepositoryProvider;

// Active staff, by display name.
extern const FamilyDef<QString, QList<StaffEntity>> staffForBusinessProvider;

} // namespace quorvane
