/*
 * Shows one page at a time, chosen by the controller: a busy bar, an error panel with a retry,
 * onboarding, the PIN sign-in or the signed-in shell. The controller's changed signal leads to
 * sync(), which compares the wanted page and error text with those shown and replaces the widget
 * through buildPage() only when one differs. Onboarding, sign-in and shell come from replaceable
 * factories, with defaultScreens() as the usual set. For the shell that set makes a SignedInPage,
 * which owns the session its navigation reads. When the shell is left, whatever it opened over the
 * window is closed before the next page is built.
 */
#include "features/auth/presentation/app_session_gate.h"
#include "features/products/presentation/products_list_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/providers/database_providers.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_error_panel.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/auth/presentation/pin_login_screen.h"
#include "features/business/business_providers.h"
#include "features/business/presentation/first_business_onboarding_screen.h"
#include "features/dashboard/presentation/dashboard_pages.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/products/presentation/products_list_screen.h"
#include "features/restaurant/kitchen/presentation/kitchen_display_screen.h"
#include "features/restaurant/kitchen/presentation/restaurant_order_notifications.h"
#include "features/restaurant/presentation/open_orders_screen.h"
#include "features/restaurant/public_menu/presentation/restaurant_public_menu_screen.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/sales/presentation/barcode_scan_screen.h"
#include "features/sales/presentation/pos_screen.h"
#include "features/sales/presentation/sale_completion.h"
#include "features/sales/presentation/sales_list_screen.h"
#include "features/shell/presentation/auth_shell_session.h"
#include "features/shell/presentation/restaurant_count_feeds.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/staff/presentation/staff_profile_screen.h"
#include "l10n/widget_texts.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Made without a parent; sync() puts it in the gate's layout, which then makes the gate its owner.
QWidget* progressPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gateProgressPage"));
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0); // busy
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

// The destinations built so far; the others show an empty page.
RoleBasedShell::ScreenFactory destinationScreens(AppScope& scope) {
    // Holds the scope by reference, so the scope must outlive the shell that keeps this factory.
    return [&scope](ShellScreen screen, const QString&, ShellSession& session) -> QWidget* {
        switch (screen) {
        case ShellScreen::pos: {
            // Created with empty actions first, because the real ones set below need a pointer to
            // this very screen.
            auto* pos = new PosScreen(scope, session, {});
            QPointer<PosScreen> origin = pos;
            auto* completion = new SaleCompletion(SaleCompletion::dependenciesOf(scope), pos);
            // Read once when the page is built, so the choice between order and sale is fixed for
            // this screen's life.
            const bool restaurant = scope.appConfigProvider().flavor == AppFlavor::restaurant;
            pos->setActions({[origin, completion, restaurant](const BusinessEntity& business) {
                                 // Checked before completion is touched: that is a raw pointer
                                 // made for this screen, and origin tells whether the screen still
                                 // exists.
                                 if (!origin) return;
                                 if (restaurant) {
                                     spawnGuarded(completion->submitOpenRestaurantOrder(origin, business));
                                 } else {
                                     spawnGuarded(completion->completePosSale(origin, business));
                                 }
                             },
                             [origin, &scope, &session] {
                                 // The shell is looked up when the action runs, since the screen
                                 // is still being made by this factory and can only be placed in a
                                 // shell after it returns.
                                 RoleBasedShell* shell = origin ? RoleBasedShell::of(origin) : nullptr;
                                 if (!shell) return;
                                 // The pushed page keeps only a weak pointer to the shell, so its
                                 // back action does nothing once the shell is gone.
                                 QPointer<RoleBasedShell> guard = shell;
                                 OpenOrdersScreen::Actions actions;
                                 actions.back = [guard] {
                                     if (guard) guard->popPage();
                                 };
                                 shell->pushPage(new OpenOrdersScreen(scope, session, std::move(actions)));
                             },
                             [origin, &scope] {
                                 RoleBasedShell* shell = origin ? RoleBasedShell::of(origin) : nullptr;
                                 // The scan page is built for one business, and the optional is
                                 // dereferenced just below, so without a business nothing opens.
                                 if (!shell || !origin->controller().business()) return;
                                 QPointer<RoleBasedShell> guard = shell;
                                 shell->pushPage(BarcodeScanScreen::create(
                                     scope, *origin->controller().business(), [guard] {
                                         if (guard) guard->popPage();
                                     }));
                             }});
            return pos;
        }
        case ShellScreen::openOrders:
            return new OpenOrdersScreen(scope, session);
        case ShellScreen::kitchenDisplay:
            return new KitchenDisplayScreen(scope, session);
        case ShellScreen::dashboard:
            return new DashboardScreen(scope, session);
        case ShellScreen::productsList:
            return cataloguePage(scope, session);
        case ShellScreen::salesList:
            return new SalesListScreen(scope, session);
        case ShellScreen::publicMenu:
            return new RestaurantPublicMenuScreen(scope, session);
        default:
            return nullptr;
        }
    };
}

// The signed-in member's navigation with the session it reads; the shell
// goes before the session it holds a reference to.
class SignedInPage : public QWidget {
public:
    SignedInPage(AppScope& scope, QWidget* parent)
        : QWidget(parent)
        , m_session(std::make_unique<AuthShellSession>(scope[authSessionProvider],
                                                       scope[effectiveBusinessIdProvider])) {
        setObjectName(QStringLiteral("signedInPage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Stays an empty function unless the flavour is restaurant, and is handed to the shell in
        // that state.
        RoleBasedShell::BaseWrapper kitchenAlerts;
        if (scope.appConfigProvider().flavor == AppFlavor::restaurant) {
            // Called with the shell's base widget, which it passes into the notifications widget
            // and returns that in its place, so kitchen alerts surround the navigation.
            kitchenAlerts = [&scope](QWidget* base, const StaffEntity& staff,
                                     const QString& businessId) -> QWidget* {
                return new RestaurantOrderNotifications({scope[kitchenQueueProvider],
                                                         scope[kitchenHistoryProvider],
                                                         [] { QApplication::beep(); }},
                                                        businessId, staff, base);
            };
        }
        // The shell gets the session by reference, not ownership; m_session has to be made before
        // it and go after it.
        m_shell =
            new RoleBasedShell(scope.appConfigProvider(), *m_session,
                               restaurantCountFeeds(scope[openOrdersProvider], scope[kitchenQueueProvider]),
                               destinationScreens(scope), std::move(kitchenAlerts));
        m_shell->setProfileFactory([&scope](ShellSession& session, std::function<void()> onBack) -> QWidget* {
            return new StaffProfileScreen(scope, session, std::move(onBack));
        });
        layout->addWidget(m_shell);
    }
    // Members are destroyed before QWidget deletes its children, so without this line the session
    // would go first and leave the shell with a dangling reference. Deleting a child also takes it
    // off its parent's list, so it is not deleted a second time.
    ~SignedInPage() override { delete m_shell; }

private:
    std::unique_ptr<AuthShellSession> m_session;
    RoleBasedShell* m_shell = nullptr;
};

// Held weakly: what a closed one's flow does next may delete the others.
template <typename T>
QList<QPointer<T>> heldChildren(QWidget* root) {
    QList<QPointer<T>> held;
    for (T* child : root->findChildren<T*>())
        held.append(child);
    return held;
}

// What the signed-in pages opened over the window: their menus, sheets and
// dialogs act on a session, and maybe a business, that are gone (a sign-out,
// or a wipe after the pairing code was regenerated elsewhere). Rejected, as
// Escape would, so the flows waiting on them end.
void closeWhatCoversTheWindow(QWidget* window) {
    // Popups can be stacked, such as a menu with its submenu, so closing goes on until none is
    // active.
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        // A popup that is still the active one after close() ends the loop, which would otherwise
        // spin for ever on it.
        popup = next == popup ? nullptr : next;
    }
    // The pointer is tested first because dismissing one sheet may have deleted a later one in the
    // list; hidden sheets are left alone.
    for (const QPointer<AppBottomSheet>& sheet : heldChildren<AppBottomSheet>(window))
        if (sheet && sheet->isVisible()) sheet->dismiss();
    // Collected only after the sheets are dismissed, so a dialog that went away with a sheet is
    // not in the list.
    const QList<QPointer<QDialog>> dialogs = heldChildren<QDialog>(window);
    // Innermost first: a dialog opened from another closes before it.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (*it && (*it)->isVisible()) (*it)->reject();
}

AppSessionGate::Screens defaultScreens() {
    AppSessionGate::Screens screens;
    screens.onboarding = [](AppScope& scope, QWidget* parent) -> QWidget* {
        return new FirstBusinessOnboardingScreen(scope, parent);
    };
    screens.pinLogin = [](AppScope& scope, const QList<BusinessEntity>& businesses,
                          QWidget* parent) -> QWidget* {
        return new PinLoginScreen(scope, businesses, parent);
    };
    screens.shell = [](AppScope& scope, QWidget* parent) -> QWidget* {
        return new SignedInPage(scope, parent);
    };
    return screens;
}

} // namespace

AppSessionGate::AppSessionGate(AppScope& scope, QWidget* parent)
    : AppSessionGate(scope, defaultScreens(), parent) {}

// Takes the page factories from the caller, so other widgets can stand in for onboarding, sign-in
// and shell; the loading and error pages are not replaceable.
AppSessionGate::AppSessionGate(AppScope& scope, Screens screens, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_screens(std::move(screens))
    , m_controller(new AppSessionGateController(scope[appBootstrapProvider], scope[businessesStreamProvider],
                                                scope[authSessionProvider], scope[appLifecycleProvider],
                                                scope[selectedBusinessIdProvider], this)) {
    setObjectName(QStringLiteral("appSessionGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_controller, &AppSessionGateController::changed, this, &AppSessionGate::sync);
    // Puts up a page for the controller's present state straight away; attach() is called only
    // once the gate is shown.
    sync();
}

// Qt sends a show event each time the widget appears, so attach() is called again after the gate
// was hidden and shown once more.
void AppSessionGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first build reads the bootstrap, which opens the database.
    m_controller->attach();
}

void AppSessionGate::start() {
    spawnGuarded(m_controller->start());
}

// Brings the visible page in line with the controller. A call that changes neither page nor error
// text keeps the current widget, and with it whatever the user has entered there.
void AppSessionGate::sync() {
    const GatePage page = m_controller->page();
    // The error text counts as well, because an error panel takes its message when built: the same
    // failure page with a new message has to be made again.
    if (m_shown == page && m_shownError == m_controller->errorMessage()) {
        // A new business list reaches the sign-in screen shown, keeping its choices.
        auto* pinLogin = qobject_cast<PinLoginScreen*>(m_current);
        // Compared first so that a signal about something else does not set an unchanged list
        // again.
        if (pinLogin && pinLogin->controller().businesses() != m_controller->businesses())
            pinLogin->controller().setBusinesses(m_controller->businesses());
        return;
    }
    // Has to be read before m_shown is overwritten on the next line.
    const bool leavingShell = m_shown == GatePage::shell;
    // Recorded before anything is closed: closing a dialog can resume a flow that leads back into
    // sync(), and a nested call for the same page and error then ends at the check above.
    // buildPage() also reads m_shown, so it must be set by then.
    m_shown = page;
    m_shownError = m_controller->errorMessage();
    // Searches from the window and not from the old page, so sheets and dialogs parented to the
    // window itself are found too.
    if (leavingShell) closeWhatCoversTheWindow(window());
    QWidget* next = buildPage();
    if (m_current) {
        // Focus left in the old page would stay on its hidden widgets, or pass
        // to whatever the new page happened to build first: every page starts
        // without it, and Tab enters it at its first control.
        if (QWidget* focused = QApplication::focusWidget(); focused && m_current->isAncestorOf(focused))
            focused->clearFocus();
        layout()->removeWidget(m_current);
        // The old screen may be the sender of what brought us here.
        m_current->hide();
        // Destruction waits for the event loop, so for the shell page the session and navigation
        // live on, hidden, until then.
        m_current->deleteLater();
    }
    m_current = next;
    layout()->addWidget(next);
    next->show();
}

// Makes the widget for m_shown, which must hold a value. Error messages and the business list are
// read from the controller at this moment; later changes arrive only through sync().
QWidget* AppSessionGate::buildPage() {
    const AppLocalizations texts = textsFor(this);
    switch (*m_shown) {
    case GatePage::loading:
        return progressPage();
    case GatePage::bootstrapFailed:
        return new AppErrorPanel(texts.couldNotStart(m_controller->errorMessage()),
                                 [this] { m_controller->retry(); });
    case GatePage::businessesFailed:
        return new AppErrorPanel(texts.couldNotLoadBusinesses(m_controller->errorMessage()),
                                 [this] { m_controller->retry(); });
    case GatePage::onboarding:
        return m_screens.onboarding(m_scope, this);
    case GatePage::pinLogin:
        // Starts with the list known now; sync() hands a newer one to the same screen if it is a
        // PinLoginScreen.
        return m_screens.pinLogin(m_scope, m_controller->businesses(), this);
    case GatePage::shell:
        return m_screens.shell(m_scope, this);
    }
    // Reached only for a value outside the cases above. Leaving out a default label lets a
    // compiler warn when GatePage gains a value that has no page here.
    return progressPage();
}

} // namespace quorvane

#include "moc_app_session_gate.cpp"
