/*
 * Turns plain values, such as role, edition, business record and figures, into what the dashboard
 * draws: sections with tiles, figure cards and layout choices. The functions keep no state, so the
 * same input and texts give the same result, and the view can compare old and new data with the
 * types' operator==. Visibility of tiles by role is decided in dashboardSections() alone.
 */
#include "features/dashboard/presentation/dashboard_model.h"

#include "core/utils/money_format.h"
#include "core/utils/sync_codes.h"
#include "l10n/app_localizations.h"

#include <cmath>

namespace quorvane {

// Fills every section by role, then drops the optional ones that stayed empty. A manager in the
// restaurant edition gets sales with five tiles, catalog with five and app with four; storeSetup
// and team have none and fall out.
QList<DashboardSection> dashboardSections(std::optional<StaffRole> role, AppFlavor flavor,
                                          const std::optional<BusinessEntity>& business,
                                          const AppLocalizations& texts) {
    // An empty role equals no StaffRole, so both flags are false when nobody is signed in.
    const bool admin = role == StaffRole::admin;
    const bool manages = admin || role == StaffRole::manager;
    const bool restaurant = flavor == AppFlavor::restaurant;
    using T = DashboardTarget;
    using I = AppIconKind;

    DashboardSection sales{
        QStringLiteral("sales"),
        texts.salesAndPayments(),
        texts.receiptsFiltersPaymentLineDetail(),
        {{I::receipt, texts.sales(), texts.receiptsTotalsTaxLineItems(), T::sales},
         {I::wallet, texts.transactions(), texts.amountsPerPaymentMethodSplits(), T::transactions},
         {I::percent, texts.taxServiceReport(), texts.totalTaxAndServiceWithFilters(), T::taxServiceReport},
         {I::insights, texts.businessReports(), texts.bestSellersProfitMonthlyTrendsPeakHours(),
          T::businessReports}}};
    if (manages)
        sales.tiles.append(
            {I::receiptLong, texts.expenses2(), texts.trackRentUtilitiesAndOtherOutgoings(), T::expenses});

    DashboardSection catalog{
        QStringLiteral("catalog"), texts.catalogInventory(), texts.productsOrganizationAndStock(), {}};
    if (manages) {
        catalog.tiles.append({I::inventory, restaurant ? texts.restaurantItems() : texts.products(),
                              texts.catalogAddEditItems(), T::products});
        catalog.tiles.append({I::category, restaurant ? texts.restaurantMenuCategories() : texts.categories(),
                              texts.organizeProducts(), T::categories});
        // Appended between categories and stock adjustment, because the order of the append calls
        // is the order of the tiles.
        if (restaurant)
            catalog.tiles.append(
                {I::table, texts.restaurantTables(), texts.manageRestaurantTables(), T::restaurantTables});
        catalog.tiles.append({I::swapArrows, texts.stockAdjustment(), texts.addOrRemoveStockWithAReason(),
                              T::stockAdjustment});
        catalog.tiles.append(
            {I::history, texts.stockHistory(), texts.reviewManualStockInOutRecords(), T::stockHistory});
    }

    DashboardSection storeSetup{
        QStringLiteral("storeSetup"), texts.storeSetup(), texts.businessProfileAndCheckoutOptions(), {}};
    DashboardSection team{QStringLiteral("team"), texts.team(), texts.staffAccountsAndPins(), {}};
    if (admin) {
        storeSetup.tiles.append(
            {I::storefront, texts.businessSettings(), texts.nameCurrencyContact(), T::businessSettings});
        // The code itself is the subtitle. The tile leads to the same page as business settings
        // and is left out when there is no code to show.
        if (const std::optional<QString> code = shownPairingCode(business))
            storeSetup.tiles.append({I::link, texts.pairingCode(), *code, T::businessSettings});
        storeSetup.tiles.append(
            {I::payments, texts.paymentMethods(), texts.cashCardAndCustomOptions(), T::paymentMethods});
        storeSetup.tiles.append(
            {I::supervisor, texts.customers(), texts.manageCustomerListCreditAccounts(), T::customers});
        team.tiles.append({I::groups, texts.staff(), texts.cashiersManagersPins(), T::staff});
    }

    DashboardSection app{
        QStringLiteral("app"),
        texts.app(),
        texts.preferencesAndAbout(),
        {{I::printer, texts.printerSettings(), texts.thermalPrinterPaperSizeUsbBluetooth(),
          T::printerSettings},
         {I::tune, texts.appSettings(), texts.preferencesAbout(), T::appSettings},
         {I::feedback, texts.supportFeedbackDialogTitle(), texts.supportFeedbackListTileSubtitle(),
          T::supportFeedback},
         {I::shield, texts.privacyPolicyLink(), texts.howWeHandleYourData(), T::privacyPolicy}}};
    if (admin)
        app.tiles.append({I::deleteForever, texts.deleteAccount(),
                          texts.permanentlyDeleteThisBusinessAndItsData(), T::deleteAccount});

    QList<DashboardSection> sections{sales};
    // Sales and app are outside this check because they have tiles for every role.
    for (const DashboardSection& optional : {catalog, storeSetup, team})
        if (!optional.tiles.isEmpty()) sections.append(optional);
    sections.append(app);
    return sections;
}

std::optional<QString> shownPairingCode(const std::optional<BusinessEntity>& business) {
    if (!business || !business->syncEnabled) return std::nullopt;
    // Has to come before the return, which dereferences syncCode and relies on a missing code
    // having been turned away here.
    if (isPlaceholderOrMissingSyncCode(business->syncCode)) return std::nullopt;
    return business->syncCode->trimmed();
}

// The margin absorbs what is left over from adding up doubles: 0.004 shows nothing, 0.01 shows the
// banner. A negative balance shows nothing either.
bool showsOutstandingDebt(double balance) {
    // NaN compares false, so it hides the banner too.
    return balance > 0.005;
}

// The cards come in a fixed order. Only the low stock card changes its accent, from neutral at 0
// to warning from 1 on.
QList<StatCardData> statCards(const DashboardStats& stats, const QString& currencyCode,
                              const AppLocalizations& texts) {
    return {
        {texts.salesToday(), QString::number(stats.todaySaleCount), texts.transactionsCompleted(),
         AppIconKind::pointOfSale, StatAccent::primary},
        {texts.revenueToday(), formatMoney(currencyCode, stats.todayRevenue), texts.grossFinalAmount(),
         AppIconKind::money, StatAccent::primary},
        {texts.products(), QString::number(stats.productCount), texts.inCatalog(), AppIconKind::inventory,
         StatAccent::neutral},
        {texts.lowStock(), QString::number(stats.lowStockCount), texts.atOrBelowThreshold(),
         AppIconKind::warningTriangle, stats.lowStockCount >= 1 ? StatAccent::warning : StatAccent::neutral},
    };
}

QString dashboardCurrency(const std::optional<BusinessEntity>& business) {
    return business ? business->currency : QStringLiteral("USD");
}

// The limits belong to the wider shape: 599 gives one column, 600 two, 900 four. With two columns
// and a gap of 12, a full grid of 520 leaves (520 - 12) / 2 = 254 for each card, and the aspect of
// 1.52 makes it about 167 high.
StatGridShape statGridShapeFor(int availableWidth) {
    if (availableWidth < 600) return {1, 0, 0};
    if (availableWidth < 900) return {2, 520, 1.52};
    return {4, 1040, 1.55};
}

// A section with a single tile, such as team, keeps the full row however wide the window is.
bool tilesInPairs(int windowWidth, int tileCount) {
    return windowWidth >= kTilePairMinWindowWidth && tileCount > 1;
}

} // namespace quorvane
