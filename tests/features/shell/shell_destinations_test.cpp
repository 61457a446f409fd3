/*
 * Checks how role and app edition decide what the shell shows: the navigation entries and their
 * order, the page that opens, whose open orders are counted, and which item of the narrow bar is
 * highlighted. Two tables cover the roles case by case. Later tests address entries by their index
 * in the list from destinationsFor, and splitDestinations and barPositionFor use the same indices,
 * so adding or moving an entry shifts the numbers expected in the badge and bar tests.
 */
#include "features/shell/presentation/shell_destinations.h"

#include "l10n/app_localizations.h"
#include "support/english.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The name becomes part of the test's name, so it must be unique in its table and made of letters,
// digits and underscores.
struct DestinationCase {
    const char* name;
    StaffRole role;
    AppFlavor flavor;
    QStringList labels; // in order
    QStringList inMore; // labels listed under More in the narrow layout
};

// Administrators and managers see the same entries within an edition. Only their restaurant list
// of seven puts entries under More; the lists of four or fewer do not. A waiter in a restaurant
// has the cashier's entries.
const DestinationCase kCases[] = {
    {"RestaurantAdmin",
     StaffRole::admin,
     AppFlavor::restaurant,
     {"Orders", "Open orders", "Menu", "Menu QR & Link", "Kitchen", "Sales", "Dashboard"},
     {"Menu", "Menu QR & Link", "Dashboard"}},
    {"RestaurantManager",
     StaffRole::manager,
     AppFlavor::restaurant,
     {"Orders", "Open orders", "Menu", "Menu QR & Link", "Kitchen", "Sales", "Dashboard"},
     {"Menu", "Menu QR & Link", "Dashboard"}},
    {"RetailAdmin", StaffRole::admin, AppFlavor::retail, {"POS", "Products", "Sales", "Dashboard"}, {}},
    {"RetailManager", StaffRole::manager, AppFlavor::retail, {"POS", "Products", "Sales", "Dashboard"}, {}},
    {"RestaurantCashier", StaffRole::cashier, AppFlavor::restaurant, {"Orders", "Open orders", "Sales"}, {}},
    {"RestaurantWaiter", StaffRole::waiter, AppFlavor::restaurant, {"Orders", "Open orders", "Sales"}, {}},
    {"RetailCashier", StaffRole::cashier, AppFlavor::retail, {"POS", "Sales"}, {}},
    {"Kitchen", StaffRole::kitchen, AppFlavor::restaurant, {"Kitchen"}, {}},
};

class DestinationTable : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationTable, ListsTheRolesEntriesInOrder) {
    const DestinationCase& c = GetParam();
    const AppConfig config =
        c.flavor == AppFlavor::restaurant ? AppConfig::restaurant() : AppConfig::retail();
    // The last argument is the open orders count, and the kitchen count is left at its default, so
    // no entry may carry a badge.
    const auto destinations = destinationsFor(c.role, kEnglish, config, 0);
    QStringList labels, inMore;
    for (const auto& d : destinations) {
        labels << d.label;
        if (d.inMore) inMore << d.label;
        EXPECT_EQ(d.badgeCount, 0) << d.label.toStdString();
        EXPECT_TRUE(d.selectedIcon.filled && !d.icon.filled && d.icon.icon == d.selectedIcon.icon)
            << d.label.toStdString();
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(inMore, c.inMore);
}

INSTANTIATE_TEST_SUITE_P(, DestinationTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DestinationTableScreens, EachEntryOpensItsScreen) {
    const auto destinations = destinationsFor(StaffRole::admin, kEnglish, AppConfig::restaurant(), 0);
    QList<ShellScreen> screens;
    for (const auto& d : destinations)
        screens << d.screen;
    EXPECT_EQ(screens,
              (QList<ShellScreen>{ShellScreen::pos, ShellScreen::openOrders, ShellScreen::productsList,
                                  ShellScreen::publicMenu, ShellScreen::kitchenDisplay,
                                  ShellScreen::salesList, ShellScreen::dashboard}));
}

TEST(DestinationTableLabels, FollowTheLanguageButTheRetailSaleEntryStaysPos) {
    // A language other than English tells fixed labels from translated ones. A retail cashier has
    // two entries, the fixed POS at 0 and the translated Sales at 1.
    const AppLocalizations arabic(AppLanguage::ar);
    const auto retail = destinationsFor(StaffRole::cashier, arabic, AppConfig::retail(), 0);
    EXPECT_EQ(retail[0].label, QStringLiteral("POS"));
    EXPECT_EQ(retail[1].label, arabic.sales());
    const auto restaurant = destinationsFor(StaffRole::cashier, arabic, AppConfig::restaurant(), 0);
    EXPECT_EQ(restaurant[0].label, arabic.restaurantOrders());
}

TEST(DestinationBadges, OpenOrdersAndKitchenCarryTheirCounts) {
    // The two counts differ, so a mix-up between them would show. Open orders is entry 1 and
    // Kitchen entry 4 in this list; the other five must add up to 0.
    const auto admin = destinationsFor(StaffRole::admin, kEnglish, AppConfig::restaurant(), 7, 2);
    EXPECT_EQ(admin[1].badgeCount, 7); // Open orders
    EXPECT_EQ(admin[4].badgeCount, 2); // Kitchen
    int others = 0;
    for (const int i : {0, 2, 3, 5, 6})
        others += admin[i].badgeCount;
    EXPECT_EQ(others, 0);

    const auto waiter = destinationsFor(StaffRole::waiter, kEnglish, AppConfig::restaurant(), 3);
    EXPECT_EQ(waiter[1].badgeCount, 3);
}

struct PageCase {
    const char* name;
    std::optional<StaffRole> role;
    AppFlavor flavor;
    ShellPageKind page;
};

// In retail a waiter and a kitchen member each get a notice of their own instead of the shell. In
// a restaurant the kitchen role goes straight to the kitchen display, while the waiter gets the
// shell.
const PageCase kPages[] = {
    {"NobodySignedIn", std::nullopt, AppFlavor::restaurant, ShellPageKind::sessionError},
    {"RetailWaiter", StaffRole::waiter, AppFlavor::retail, ShellPageKind::waiterRestaurantOnly},
    {"RetailKitchen", StaffRole::kitchen, AppFlavor::retail, ShellPageKind::kitchenRestaurantOnly},
    {"RestaurantKitchen", StaffRole::kitchen, AppFlavor::restaurant, ShellPageKind::kitchenDisplay},
    {"RestaurantWaiter", StaffRole::waiter, AppFlavor::restaurant, ShellPageKind::shell},
    {"RetailCashier", StaffRole::cashier, AppFlavor::retail, ShellPageKind::shell},
    {"RetailAdmin", StaffRole::admin, AppFlavor::retail, ShellPageKind::shell},
};

class ShellPageChoice : public ::testing::TestWithParam<PageCase> {};

TEST_P(ShellPageChoice, FollowsRoleAndEdition) {
    const PageCase& c = GetParam();
    std::optional<StaffEntity> staff;
    if (c.role)
        staff = StaffEntity{QStringLiteral("s1"), QStringLiteral("b1"), QStringLiteral("Sam"), *c.role, true};
    EXPECT_EQ(shellPageFor(staff, c.flavor), c.page);
}

INSTANTIATE_TEST_SUITE_P(, ShellPageChoice, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenOrdersBadgeOwner, AWaiterCountsOwnOrdersEveryoneElseAll) {
    StaffEntity staff{QStringLiteral("w7"), QStringLiteral("b1"), QStringLiteral("Wes"), StaffRole::waiter,
                      true};
    EXPECT_EQ(openOrdersUserIdFor(staff), std::optional<QString>(QStringLiteral("w7")));
    for (const StaffRole role : {StaffRole::admin, StaffRole::manager, StaffRole::cashier}) {
        // Only the role changes and the id is still w7, so an empty result can come from the role
        // alone.
        staff.role = role;
        EXPECT_EQ(openOrdersUserIdFor(staff), std::nullopt);
    }
}

TEST(BarPosition, AMoreEntryHighlightsTheMoreItem) {
    const auto admin = destinationsFor(StaffRole::admin, kEnglish, AppConfig::restaurant(), 0);
    const DestinationSplit split = splitDestinations(admin);
    // Both lists hold indices into the full list: Orders, Open orders, Kitchen and Sales stay in
    // the bar, while Menu, Menu QR & Link and Dashboard go under More.
    EXPECT_EQ(split.main, (QList<int>{0, 1, 4, 5}));
    EXPECT_EQ(split.more, (QList<int>{2, 3, 6}));
    EXPECT_EQ(barPositionFor(split, 4), 2); // Kitchen is the third bar item
    EXPECT_EQ(barPositionFor(split, 6), 4); // Dashboard: the More item after the four main ones
    // Menu is entry 2, but the result is a position in the bar. Entry 2 is not in main, so it maps
    // to main's size, 4, just as Dashboard does.
    EXPECT_EQ(barPositionFor(split, 2), 4);
}

} // namespace
} // namespace quorvane::test
