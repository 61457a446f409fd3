/*
 * Holds the rules for which page a member gets, which destinations a role sees in each edition,
 * and how those are shared between the bottom bar and its More sheet. The functions keep no state
 * and work from their arguments alone. Places in the destination list serve as identifiers:
 * splitDestinations() stores indexes and barPositionFor() looks the selected index up in them, so
 * a split is valid just for the list it was made from.
 */
#include "features/shell/presentation/shell_destinations.h"

#include "l10n/app_localizations.h"

namespace quorvane {

namespace {
AppDestination entry(QString label, AppIconKind icon, ShellScreen screen, int badge = 0,
                     bool inMore = false) {
    return AppDestination{
        std::move(label), ShellGlyph{icon, false}, ShellGlyph{icon, true}, screen, badge, inMore};
}
} // namespace

ShellPageKind shellPageFor(const std::optional<StaffEntity>& staff, AppFlavor flavor) {
    if (!staff) return ShellPageKind::sessionError;
    const bool restaurant = flavor == AppFlavor::restaurant;
    switch (staff->role) {
    case StaffRole::waiter:
        return restaurant ? ShellPageKind::shell : ShellPageKind::waiterRestaurantOnly;
    case StaffRole::kitchen:
        return restaurant ? ShellPageKind::kitchenDisplay : ShellPageKind::kitchenRestaurantOnly;
    case StaffRole::admin:
    case StaffRole::manager:
    case StaffRole::cashier:
        return ShellPageKind::shell;
    }
    // Reached by a role value outside the enumerators; destinationsFor() gives such a value an
    // empty list.
    return ShellPageKind::shell;
}

QList<AppDestination> destinationsFor(StaffRole role, const AppLocalizations& texts, const AppConfig& config,
                                      int openOrderCount, int kitchenOrderCount) {
    const bool restaurant = config.flavor == AppFlavor::restaurant;
    // The retail sale entry keeps its literal label in every language.
    const AppDestination sale =
        restaurant ? entry(texts.restaurantOrders(), AppIconKind::restaurant, ShellScreen::pos)
                   : entry(QStringLiteral("POS"), AppIconKind::pointOfSale, ShellScreen::pos);
    const AppDestination openOrders =
        entry(texts.openOrders(), AppIconKind::table, ShellScreen::openOrders, openOrderCount);
    const AppDestination catalogue =
        restaurant ? entry(texts.restaurantMenu(), AppIconKind::menuBook, ShellScreen::productsList, 0, true)
                   : entry(texts.products(), AppIconKind::inventory, ShellScreen::productsList);
    const AppDestination publicMenu =
        entry(texts.publicMenu(), AppIconKind::qrCode, ShellScreen::publicMenu, 0, true);
    const AppDestination kitchen =
        entry(texts.kitchen(), AppIconKind::soupKitchen, ShellScreen::kitchenDisplay, kitchenOrderCount);
    const AppDestination sales = entry(texts.sales(), AppIconKind::receiptLong, ShellScreen::salesList);
    // The last argument sends the dashboard to More in the restaurant edition and keeps it on the
    // bar otherwise, where a list has at most four entries.
    const AppDestination dashboard =
        entry(texts.dashboard(), AppIconKind::dashboard, ShellScreen::dashboard, 0, restaurant);

    switch (role) {
    case StaffRole::admin:
    case StaffRole::manager:
        if (restaurant) return {sale, openOrders, catalogue, publicMenu, kitchen, sales, dashboard};
        return {sale, catalogue, sales, dashboard};
    case StaffRole::cashier:
    case StaffRole::waiter:
        if (restaurant) return {sale, openOrders, sales};
        return {sale, sales};
    case StaffRole::kitchen:
        return {kitchen};
    }
    return {};
}

// A waiter's open-orders key carries their own id; for other roles nullopt leaves the key naming
// the business alone.
std::optional<QString> openOrdersUserIdFor(const StaffEntity& staff) {
    if (staff.role == StaffRole::waiter) return staff.id;
    return std::nullopt;
}

// On the shell page these two roles are the ones whose list can hold the kitchen entry, so a count
// for others would have no badge to show.
bool countsKitchenOrders(StaffRole role) {
    return role == StaffRole::admin || role == StaffRole::manager;
}

DestinationSplit splitDestinations(const QList<AppDestination>& destinations) {
    DestinationSplit split;
    for (int i = 0; i < destinations.size(); ++i)
        (destinations[i].inMore ? split.more : split.main).append(i);
    return split;
}

// For a restaurant manager the split is main {0, 1, 4, 5} and more {2, 3, 6}: index 4 gives
// position 2, index 3 gives 4, the slot just past the main entries, and an index in neither list
// gives 0.
int barPositionFor(const DestinationSplit& split, int selectedIndex) {
    const int position = int(split.main.indexOf(selectedIndex));
    if (position >= 0) return position;
    if (split.more.contains(selectedIndex)) return int(split.main.size());
    return 0;
}

} // namespace quorvane
