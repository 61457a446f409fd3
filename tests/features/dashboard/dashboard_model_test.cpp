/*
 * Tests the functions that turn role, edition, business and figures into the dashboard's sections,
 * tiles and cards. They are called with plain values and judged by what they return, so no window
 * or database is needed. Most tests walk a table of cases, and SCOPED_TRACE names the case in a
 * failure message. The texts are the English ones, which lets titles be compared word for word.
 */
#include "features/dashboard/presentation/dashboard_model.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvane;

namespace {

const AppLocalizations kTexts(AppLanguage::en);

// Shortens each section to its id and tile count, such as "sales:4", so one list comparison checks
// which sections there are, their order and their size.
QStringList sectionIds(const QList<DashboardSection>& sections) {
    QStringList ids;
    for (const DashboardSection& section : sections)
        ids.append(section.id + QLatin1Char(':') + QString::number(section.tiles.size()));
    return ids;
}

QStringList titles(const DashboardSection& section) {
    QStringList result;
    for (const DashboardTileData& tile : section.tiles)
        result.append(tile.title);
    return result;
}

// Sets just the fields that the pairing tile depends on, plus a fixed id.
BusinessEntity syncedBusiness(bool syncEnabled, std::optional<QString> code) {
    BusinessEntity business;
    business.id = QStringLiteral("b1");
    business.syncEnabled = syncEnabled;
    business.syncCode = std::move(code);
    return business;
}

// An empty role stands for nobody being signed in.
struct VisibilityCase {
    const char* name;
    std::optional<StaffRole> role;
    AppFlavor flavor;
    QStringList sections; // id:tile count, in order
};

// Without a signed-in user the result is the same as for a cashier, waiter or kitchen role. The
// retail catalog has one tile fewer than the restaurant's because it has no "Tables", and the two
// admin rows alone have the store setup and team sections.
const VisibilityCase kVisibility[] = {
    {"cashier", StaffRole::cashier, AppFlavor::restaurant, {"sales:4", "app:4"}},
    {"waiter", StaffRole::waiter, AppFlavor::restaurant, {"sales:4", "app:4"}},
    {"kitchen", StaffRole::kitchen, AppFlavor::restaurant, {"sales:4", "app:4"}},
    {"nobody signed in", std::nullopt, AppFlavor::retail, {"sales:4", "app:4"}},
    {"manager restaurant", StaffRole::manager, AppFlavor::restaurant, {"sales:5", "catalog:5", "app:4"}},
    {"manager retail", StaffRole::manager, AppFlavor::retail, {"sales:5", "catalog:4", "app:4"}},
    {"admin restaurant",
     StaffRole::admin,
     AppFlavor::restaurant,
     {"sales:5", "catalog:5", "storeSetup:3", "team:1", "app:5"}},
    {"admin retail",
     StaffRole::admin,
     AppFlavor::retail,
     {"sales:5", "catalog:4", "storeSetup:3", "team:1", "app:5"}},
};

TEST(DashboardSections, EachRoleAndEditionSeesItsSectionsAndTiles) {
    for (const VisibilityCase& c : kVisibility) {
        SCOPED_TRACE(c.name);
        const QList<DashboardSection> sections = dashboardSections(c.role, c.flavor, std::nullopt, kTexts);
        EXPECT_EQ(sectionIds(sections), c.sections);
        // The app section closes the list in each row of the table, so last() finds it whatever
        // the role.
        const DashboardSection& app = sections.last();
        // Comparing an empty optional with a role gives false, so the signed-out case counts as
        // not being an admin.
        const bool admin = c.role == StaffRole::admin;
        // Comparing two booleans checks both directions: an admin must have the delete account
        // tile at the end, and nobody else may.
        EXPECT_EQ(app.tiles.last().target == DashboardTarget::deleteAccount, admin);
        // "Expenses" accounts for the step from 4 to 5 sales tiles that managers and admins see.
        EXPECT_EQ(titles(sections.first()).contains(QStringLiteral("Expenses")),
                  admin || c.role == StaffRole::manager);
    }
}

TEST(DashboardSections, TheCatalogSpeaksOfTheMenuInTheRestaurantEdition) {
    const auto restaurant =
        dashboardSections(StaffRole::manager, AppFlavor::restaurant, std::nullopt, kTexts);
    // Index 1 is the catalog section, which follows sales for a manager in either edition.
    EXPECT_EQ(titles(restaurant[1]),
              (QStringList{"Menu items", "Menu categories", "Tables", "Update stock", "Stock history"}));
    const auto retail = dashboardSections(StaffRole::manager, AppFlavor::retail, std::nullopt, kTexts);
    EXPECT_EQ(titles(retail[1]), (QStringList{"Products", "Categories", "Update stock", "Stock history"}));
}

TEST(DashboardSections, ThePairingTileShowsOnlyARealCodeOfASyncedBusiness) {
    // An empty shown value means that no pairing tile is expected.
    struct Case {
        const char* name;
        bool syncEnabled;
        std::optional<QString> code;
        std::optional<QString> shown;
    };
    // Each of the first five cases breaks one condition: sync is off, or the code is absent,
    // empty, all zeros or blank. The last has a usable code and must be shown without its padding.
    const Case cases[] = {
        {"sync off", false, QStringLiteral("AB2CD3EF45"), std::nullopt},
        {"no code", true, std::nullopt, std::nullopt},
        {"empty code", true, QString(), std::nullopt},
        {"placeholder", true, QStringLiteral("000000"), std::nullopt},
        {"blanks", true, QStringLiteral("   "), std::nullopt},
        {"padded real code", true, QStringLiteral(" AB2CD3EF45 "), QStringLiteral("AB2CD3EF45")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sections = dashboardSections(StaffRole::admin, AppFlavor::retail,
                                                syncedBusiness(c.syncEnabled, c.code), kTexts);
        // For an admin in the retail edition the order is sales, catalog, store setup, hence index
        // 2; the id check stops the test if that order changes.
        const DashboardSection& setup = sections[2];
        ASSERT_EQ(setup.id, "storeSetup");
        // Stays empty when no tile has the title, so a single comparison covers both a missing
        // tile and a wrong code.
        std::optional<QString> subtitle;
        for (const DashboardTileData& tile : setup.tiles)
            if (tile.title == QLatin1String("Pairing code")) subtitle = tile.subtitle;
        EXPECT_EQ(subtitle, c.shown);
        if (c.shown) {
            // Right after Business settings, and it opens the same page.
            EXPECT_EQ(setup.tiles[1].title, "Pairing code");
            EXPECT_EQ(setup.tiles[1].target, DashboardTarget::businessSettings);
        }
    }
}

// The limit itself is excluded: 0.005 shows nothing while 0.006 does. A negative balance is no
// debt, and NaN must stay hidden too, which a plain greater-than comparison ensures because it is
// false for NaN.
TEST(DashboardFigures, TheBannerShowsFromMoreThanHalfACent) {
    const struct {
        double balance;
        bool shown;
    } cases[] = {{0, false},
                 {0.005, false},
                 {0.006, true},
                 {-12, false},
                 {std::numeric_limits<double>::quiet_NaN(), false},
                 {1250.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.balance);
        EXPECT_EQ(showsOutstandingDebt(c.balance), c.shown);
    }
}

TEST(DashboardFigures, CardsFormatTheFiguresAndWarnOnLowStockOnly) {
    DashboardStats stats;
    // The count and the revenue share the digits 1234, so the two cards show the difference in
    // format: "1234" for sales, and for 1234.5 euros a currency sign, a thousands comma and two
    // decimals.
    stats.todaySaleCount = 1234;
    stats.todayRevenue = 1234.5;
    stats.productCount = 87;
    stats.lowStockCount = 0;
    QList<StatCardData> cards = statCards(stats, QStringLiteral("EUR"), kTexts);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].value, "1234"); // a plain count, not grouped as money
    EXPECT_EQ(cards[1].value, "€1,234.50");
    EXPECT_EQ(cards[2].value, "87");
    EXPECT_EQ(cards[3].accent, StatAccent::neutral);
    EXPECT_EQ(cards[0].accent, StatAccent::primary);
    EXPECT_EQ(cards[2].accent, StatAccent::neutral);

    // One product is the smallest count that can trigger the warning. The cards are built again
    // because the earlier list was made from the old figures.
    stats.lowStockCount = 1;
    cards = statCards(stats, QStringLiteral("EUR"), kTexts);
    EXPECT_EQ(cards[3].accent, StatAccent::warning);
    EXPECT_EQ(cards[3].value, "1");
}

TEST(DashboardFigures, TheCardGridFollowsTheWidthItIsGiven) {
    // The widths sit on either side of each limit: 599 gives one column and 600 two, 899 still
    // gives two and 900 goes straight to four.
    const struct {
        int width;
        int columns;
    } cases[] = {{320, 1}, {599, 1}, {600, 2}, {899, 2}, {900, 4}, {1600, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(statGridShapeFor(c.width).columns, c.columns);
    }
}

} // namespace
