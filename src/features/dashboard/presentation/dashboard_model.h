#pragma once

#include "core/config/app_config.h"
#include "core/widgets/app_icons.h"
#include "features/business/domain/business_entity.h"
#include "features/dashboard/domain/dashboard_stats.h"
#include "features/staff/domain/staff_role.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppLocalizations;

// Every page the dashboard leads to. Which widget each one opens is decided
// in one place, dashboardPageFor().
enum class DashboardTarget {
    sales,
    outstandingSales, // the sales list filtered to unpaid and part-paid sales
    transactions,
    taxServiceReport,
    businessReports,
    expenses,
    products,
    categories,
    restaurantTables,
    stockAdjustment,
    stockHistory,
    businessSettings,
    paymentMethods,
    customers,
    staff,
    printerSettings,
    appSettings,
    supportFeedback,
    privacyPolicy,
    deleteAccount,
    addBusiness,
};

struct DashboardTileData {
    AppIconKind icon = AppIconKind::receipt;
    QString title;
    QString subtitle;
    DashboardTarget target = DashboardTarget::sales;
    bool operator==(const DashboardTileData&) const = default;
};

struct DashboardSection {
    QString id; // stable name for lookups: "sales", "catalog", "storeSetup", "team", "app"
    QString title;
    QString subtitle;
    QList<DashboardTileData> tiles;
    bool operator==(const DashboardSection&) const = default;
};

// The sections a role sees in an edition, in order; a section without tiles
// is left out. No role means nobody is signed in: only what everyone sees.
QList<DashboardSection> dashboardSections(std::optional<StaffRole> role, AppFlavor flavor,
                                          const std::optional<BusinessEntity>& business,
                                          const AppLocalizations& texts);

// The code to show on the pairing tile: the business's trimmed sync code
// while online sync is on and the code is a real one.
std::optional<QString> shownPairingCode(const std::optional<BusinessEntity>& business);

// The banner shows from more than half a cent; a balance that is not a
// number never shows it.
bool showsOutstandingDebt(double balance);

enum class StatAccent { primary, neutral, warning };

struct StatCardData {
    QString label;
    QString value;
    QString caption;
    AppIconKind icon = AppIconKind::receipt;
    StatAccent accent = StatAccent::primary;
    bool operator==(const StatCardData&) const = default;
};

// The four figure cards; money in currencyCode.
QList<StatCardData> statCards(const DashboardStats& stats, const QString& currencyCode,
                              const AppLocalizations& texts);

// The currency of the figures: the business's, "USD" while its record is missing.
QString dashboardCurrency(const std::optional<BusinessEntity>& business);

// How the cards share the width available to them.
struct StatGridShape {
    int columns = 1;
    int maxWidth = 0; // 0: the whole width (one column)
    qreal aspect = 0; // cell width / height; 0: each card its own height
    bool operator==(const StatGridShape&) const = default;
};
StatGridShape statGridShapeFor(int availableWidth);
inline constexpr int kStatGap = 12;

// Tiles go two to a row from this window width, when a section has several.
inline constexpr int kTilePairMinWindowWidth = 640;
bool tilesInPairs(int windowWidth, int tileCount);
inline constexpr int kTileGap = 10;

// Add business stands beside the drop-down from this window width, under it below.
inline constexpr int kAddBusinessBesideMinWindowWidth = 520;

} // namespace quorvane
