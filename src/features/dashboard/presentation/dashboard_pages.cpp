/*
 * Builds the page behind each dashboard target and wires its way back to the shell.
 * shellDashboardNavigator() finds the shell from the widget that asked, has dashboardPageFor()
 * create the page and pushes it with a callback that pops it. Pages that open further pages, the
 * catalogue and stock adjustment, go through pushOver() with themselves as origin. The callbacks
 * hold scope and session by reference, so both must outlive the pages and the navigator.
 */
#include "features/dashboard/presentation/dashboard_pages.h"

#include "features/app_settings/presentation/app_settings_screen.h"
#include "features/app_settings/presentation/delete_account_screen.h"
#include "features/app_settings/presentation/privacy_policy_screen.h"
#include "features/business/presentation/add_business_screen.h"
#include "features/business/presentation/business_settings_screen.h"
#include "features/categories/presentation/categories_list_screen.h"
#include "features/customers/presentation/customers_list_screen.h"
#include "features/expenses/presentation/expenses_list_screen.h"
#include "features/inventory/presentation/product_stock_history_screen.h"
#include "features/inventory/presentation/stock_adjustment_history_screen.h"
#include "features/inventory/presentation/stock_adjustment_screen.h"
#include "features/payments/presentation/payment_methods_screen.h"
#include "features/printer_settings/presentation/printer_settings_screen.h"
#include "features/products/presentation/barcode_scanner_screen.h"
#include "features/products/presentation/catalogue_file_actions.h"
#include "features/products/presentation/product_form_screen.h"
#include "features/products/presentation/products_list_screen.h"
#include "features/reports/presentation/business_reports_screen.h"
#include "features/restaurant/tables/presentation/restaurant_tables_screen.h"
#include "features/sales/presentation/sales_list_screen.h"
#include "features/sales/reports/tax_service_report_screen.h"
#include "features/sales/reports/transactions_list_screen.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_placeholder_screen.h"
#include "features/staff/presentation/staff_management_screen.h"
#include "features/support/presentation/support_feedback_dialog.h"

#include <QPointer>

namespace quorvane {

namespace {

// Pushes a page over the shell that shows origin; its back action pops it.
void pushOver(QWidget* origin, const std::function<QWidget*(std::function<void()> back)>& make) {
    // A null origin, or one outside a shell, ends here: nothing is built and nothing is pushed.
    RoleBasedShell* shell = origin ? RoleBasedShell::of(origin) : nullptr;
    if (!shell) return;
    // The page's back action may run after the shell is destroyed. The guard is null by then,
    // where a plain pointer would dangle.
    QPointer<RoleBasedShell> guard = shell;
    // make runs right here, before pushOver() returns. The callers' lambdas depend on this, as
    // they capture their locals by reference.
    shell->pushPage(make([guard] {
        if (guard) guard->popPage();
    }));
}

QWidget* stockAdjustmentPage(AppScope& scope, ShellSession& session, std::function<void()> back) {
    // The page is the origin of its own history button.
    auto origin = std::make_shared<QPointer<QWidget>>();
    // Copies the shared pointer, not the page pointer, because the page does not exist yet. Once
    // it is filled in below, this callback sees it too.
    auto openHistory = [origin, &scope, &session] {
        pushOver(*origin, [&](std::function<void()> close) {
            return new StockAdjustmentHistoryScreen(scope, session, std::move(close));
        });
    };
    // The actions are needed to construct the page, so origin can be set only afterwards. If the
    // page is deleted, the QPointer turns null and openHistory does nothing.
    auto* page = new StockAdjustmentScreen(scope, session, {openHistory, std::move(back)});
    *origin = page;
    return page;
}

// Matches the scan callback the product form takes to openBarcodeScanner(), which hands over its
// optional code by value. An empty result is passed on as well.
void scanIntoProductForm(QWidget* parent, std::function<void(const std::optional<QString>&)> done) {
    openBarcodeScanner(parent, [done = std::move(done)](std::optional<QString> code) { done(code); });
}

} // namespace

// Same arrangement as in stockAdjustmentPage(): the actions share an origin that is filled in once
// the page exists, so each page they open is pushed over the shell that shows the catalogue.
QWidget* cataloguePage(AppScope& scope, ShellSession& session, std::function<void()> back) {
    auto origin = std::make_shared<QPointer<QWidget>>();
    ProductsListScreen::Actions actions;
    actions.back = std::move(back);
    actions.pickCsvFile = &pickCatalogueCsvFile;
    actions.openProduct = [origin, &scope, &session](const QString& businessId,
                                                     const std::optional<QString>& productId) {
        // businessId and productId are references that last only for this call. That is enough,
        // because the form is constructed before pushOver() returns.
        pushOver(*origin, [&](std::function<void()> close) {
            return new ProductFormScreen(scope, session, businessId, productId,
                                         {std::move(close), &scanIntoProductForm, &pickProductImageFile});
        });
    };
    actions.openHistory = [origin, &scope, &session](const ProductEntity& product) {
        pushOver(*origin, [&](std::function<void()> close) {
            return new ProductStockHistoryScreen(scope, session, product, std::move(close));
        });
    };
    // Pages can stack up here: the catalogue opens stock adjustment, whose history button pushes a
    // third page. Each gets its own close callback.
    actions.openRestock = [origin, &scope, &session] {
        pushOver(*origin, [&](std::function<void()> close) {
            return stockAdjustmentPage(scope, session, std::move(close));
        });
    };
    auto* page = new ProductsListScreen(scope, session, std::move(actions));
    *origin = page;
    return page;
}

// Each case returns its own page, so close is moved at most once on a path. Pages that take a
// callback get it in the constructor; those that signal closeRequested are connected to it. No
// parent is passed, so the caller has to hand the page to an owner.
QWidget* dashboardPageFor(DashboardTarget target, const QString& title, AppScope& scope,
                          ShellSession& session, std::function<void()> close) {
    switch (target) {
    case DashboardTarget::addBusiness: {
        auto* page = new AddBusinessScreen(scope);
        // With the page as context, the connection and its copy of close go away when the page is
        // destroyed.
        QObject::connect(page, &AddBusinessScreen::closeRequested, page, [close] { close(); });
        return page;
    }
    case DashboardTarget::printerSettings: {
        auto* page = new PrinterSettingsScreen(scope);
        QObject::connect(page, &PrinterSettingsScreen::closeRequested, page, [close] { close(); });
        return page;
    }
    case DashboardTarget::appSettings: {
        auto* page = new AppSettingsScreen(scope, false);
        QObject::connect(page, &AppSettingsScreen::closeRequested, page, [close] { close(); });
        return page;
    }
    case DashboardTarget::privacyPolicy: {
        auto* page = new PrivacyPolicyScreen;
        QObject::connect(page, &PrivacyPolicyScreen::closeRequested, page, [close] { close(); });
        return page;
    }
    case DashboardTarget::expenses:
        return new ExpensesListScreen(scope, std::move(close));
    case DashboardTarget::customers:
        return new CustomersListScreen(scope, session, std::move(close));
    case DashboardTarget::paymentMethods:
        return new PaymentMethodsScreen(scope, session, std::move(close));
    case DashboardTarget::staff:
        return new StaffManagementScreen(scope, session, std::move(close));
    case DashboardTarget::categories:
        return new CategoriesListScreen(scope, session, std::move(close));
    case DashboardTarget::products:
        return cataloguePage(scope, session, std::move(close));
    case DashboardTarget::stockAdjustment:
        return stockAdjustmentPage(scope, session, std::move(close));
    case DashboardTarget::stockHistory:
        return new StockAdjustmentHistoryScreen(scope, session, std::move(close));
    case DashboardTarget::sales:
    case DashboardTarget::outstandingSales: {
        SalesListScreen::Actions actions;
        actions.back = close;
        // The debt banner opens the list on what is still owed.
        std::optional<QString> status;
        // For plain sales the status stays empty, so no filter is passed to the list.
        if (target == DashboardTarget::outstandingSales) status = QStringLiteral("outstanding");
        return new SalesListScreen(scope, session, status, std::move(actions));
    }
    case DashboardTarget::transactions: {
        TransactionsListScreen::Actions actions;
        actions.back = close;
        return new TransactionsListScreen(scope, session, std::move(actions));
    }
    case DashboardTarget::taxServiceReport:
        return new TaxServiceReportScreen(scope, session, std::move(close));
    case DashboardTarget::businessSettings:
        return new BusinessSettingsScreen(scope, session, std::move(close));
    case DashboardTarget::businessReports:
        return new BusinessReportsScreen(scope, session, std::move(close));
    case DashboardTarget::restaurantTables:
        return new RestaurantTablesScreen(scope, std::move(close));
    case DashboardTarget::deleteAccount: {
        auto* page = new DeleteAccountScreen(scope);
        QObject::connect(page, &DeleteAccountScreen::closeRequested, page, [close] { close(); });
        return page;
    }
    // shellDashboardNavigator() opens a dialog for this target before it gets here. A direct call
    // with it ends at the placeholder below.
    case DashboardTarget::supportFeedback:
        break;
    }
    // The one place that uses title; the other pages are built without it.
    auto* page = new ShellPlaceholderScreen(title, session, std::move(close));
    page->setObjectName(QStringLiteral("dashboardTargetPage"));
    return page;
}

// The returned function can be called repeatedly. It looks the shell up from origin at each call
// instead of storing one, and does nothing for a page target when origin is in no shell.
DashboardNavigator shellDashboardNavigator(AppScope& scope, ShellSession& session) {
    return [&scope, &session](DashboardTarget target, const QString& title, QWidget* origin) {
        // Feedback is a dialog over the dashboard, not a page.
        if (target == DashboardTarget::supportFeedback) {
            showSupportFeedbackDialog(origin, scope);
            return;
        }
        RoleBasedShell* shell = RoleBasedShell::of(origin);
        if (!shell) return;
        // Same guard as in pushOver(): close may be called when the shell is already gone.
        QPointer<RoleBasedShell> guard = shell;
        shell->pushPage(dashboardPageFor(target, title, scope, session, [guard] {
            if (guard) guard->popPage();
        }));
    };
}

} // namespace quorvane
