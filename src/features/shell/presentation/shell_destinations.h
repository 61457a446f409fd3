#pragma once

#include "core/config/app_config.h"
#include "features/shell/presentation/app_destination.h"
#include "features/staff/domain/staff_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppLocalizations;

// What the signed-in member gets instead of, or as, the shell.
enum class ShellPageKind {
    sessionError,          // nobody signed in
    waiterRestaurantOnly,  // a waiter account in the retail edition
    kitchenRestaurantOnly, // a kitchen account in the retail edition
    kitchenDisplay,        // the kitchen display alone, no navigation
    shell,
};

ShellPageKind shellPageFor(const std::optional<StaffEntity>& staff, AppFlavor flavor);

// The destinations of a role in an edition, in order. Badge counts are given
// already computed; the kitchen count only matters to admin and manager.
QList<AppDestination> destinationsFor(StaffRole role, const AppLocalizations& texts, const AppConfig& config,
                                      int openOrderCount, int kitchenOrderCount = 0);

// Whose open orders the Open orders badge counts: a waiter's own, everyone's
// for any other role (none).
std::optional<QString> openOrdersUserIdFor(const StaffEntity& staff);

// Whether the role's shell shows the kitchen badge (and so watches the queue).
bool countsKitchenOrders(StaffRole role);

// The indices of the entries in the bottom bar and under More, in list order.
struct DestinationSplit {
    QList<int> main;
    QList<int> more;
};
DestinationSplit splitDestinations(const QList<AppDestination>& destinations);

// The bar position that shows the selected destination: its place among the
// main entries, or the More item when it is listed under More.
int barPositionFor(const DestinationSplit& split, int selectedIndex);

} // namespace quorvane
