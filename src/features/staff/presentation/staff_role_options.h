#pragma once

#include "core/config/app_config.h"
#include "core/widgets/app_icons.h"
#include "features/staff/domain/staff_role.h"
#include "l10n/app_localizations.h"

#include <QList>

namespace quorvane {

struct StaffRoleOption {
    StaffRole role;
    AppIconKind icon;

    bool operator==(const StaffRoleOption&) const = default;
};

// The roles an administrator can give in this edition, in the order the
// staff form shows them; waiters and kitchen staff exist only in restaurants.
QList<StaffRoleOption> staffRoleOptions(AppFlavor flavor);

// The role's name as staff lists and forms show it.
QString staffRoleLabel(StaffRole role, const AppLocalizations& texts);

} // namespace quorvane
