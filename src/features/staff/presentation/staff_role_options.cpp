/*
 * Lists the roles on offer for an app flavor, each with its icon, and turns a role into its
 * translated label.
 */
#include "features/staff/presentation/staff_role_options.h"

namespace quorvane {

QList<StaffRoleOption> staffRoleOptions(AppFlavor flavor) {
    QList<StaffRoleOption> options{
        {StaffRole::cashier, AppIconKind::pointOfSale},
        {StaffRole::manager, AppIconKind::supervisor},
        {StaffRole::admin, AppIconKind::adminPanel},
    };
    // Appended after the three common roles, whose order stays the same in each flavor.
    if (flavor == AppFlavor::restaurant) {
        options.append({StaffRole::waiter, AppIconKind::roomService});
        options.append({StaffRole::kitchen, AppIconKind::kitchenPot});
    }
    return options;
}

QString staffRoleLabel(StaffRole role, const AppLocalizations& texts) {
    switch (role) {
    case StaffRole::admin:
        return texts.administrator();
    case StaffRole::manager:
        return texts.manager();
    case StaffRole::cashier:
        return texts.cashier();
    case StaffRole::waiter:
        return texts.waiterRole();
    case StaffRole::kitchen:
        return texts.kitchenRole();
    }
    // Reached only by a value outside the listed roles, such as a cast integer.
    return texts.cashier();
}

} // namespace quorvane
