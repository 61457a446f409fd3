/*
 * Tests which page the app shows between its start and a signed-in user. The controller waits for
 * the database bootstrap, then chooses by the business list and the session: onboarding without a
 * business, PIN sign-in without a member, otherwise the shell. The first tests drive the
 * controller alone, and the later ones the widget that builds a screen for each page and replaces
 * the one before. Time and retries run on the fixture's clock and scheduler, so waits of minutes
 * pass at once. Changes of the session reach the gate during the call itself, while the bootstrap
 * and the list need the event loop.
 */
#include "features/auth/presentation/app_session_gate.h"
#include "features/auth/presentation/pin_login_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_lifecycle.h"
#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "features/app_settings/data/device_wipe.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "support/app_scope_fixture.h"
#include "support/scoped_env.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace quorvane::test {

namespace {

// Holds one controller for the tests that need no widget. startGate() must come before reaches(),
// which reads through the pointer.
class SessionGateTest : public AppScopeTest {
protected:
    explicit SessionGateTest(TestScopeOptions options = {})
        : AppScopeTest(AppConfig::retail(), options) {}

    // The gate as the root starts it: built, then restored after the first frame.
    AppSessionGateController& startGate() {
        // The gate gets its sources from the scope, so a test steers it by changing the session,
        // the lifecycle or the store there.
        gate = std::make_unique<AppSessionGateController>(
            scope[appBootstrapProvider], scope[businessesStreamProvider], scope[authSessionProvider],
            scope[appLifecycleProvider], scope[selectedBusinessIdProvider]);
        spawnGuarded(gate->start());
        return *gate;
    }

    bool reaches(GatePage page) {
        return waitUntil([&] { return gate->page() == page; });
    }

    // Keeps only the lines the gate logged, in order, so that tests can compare them without the
    // entries of other parts.
    QStringList gateEntries() const { return logDir.entries().filter("Session gate: "); }

    // As a member of this class it is destroyed before the members of AppScopeTest.
    std::unique_ptr<AppSessionGateController> gate;
};

// The business list and the staff behind the session in memory; the
// bootstrap still runs on the (empty) store, as the gate waits for it.
class SessionGateOnFakes : public SessionGateTest {
protected:
    SessionGateOnFakes()
        : SessionGateTest({.fakeRepositories = true}) {}
};

} // namespace

TEST_F(SessionGateTest, AnEmptyStoreLeadsToOnboardingAfterTheBootstrap) {
    startGate();
    // Nothing has run the event loop since the start, so the page is still the first one.
    EXPECT_EQ(gate->page(), GatePage::loading);
    ASSERT_TRUE(reaches(GatePage::onboarding));
    // The full list is compared: one entry for each state, in this order, and no third.
    EXPECT_EQ(gateEntries(), (QStringList{"[INFO] Session gate: database bootstrap loading",
                                          "[INFO] Session gate: showing first-business onboarding"}));
    const QStringList entries = logDir.entries();
    EXPECT_TRUE(entries.contains("[INFO] Restoring saved authentication session"));
    EXPECT_TRUE(entries.contains("[INFO] Authentication session restore completed"));
}

TEST_F(SessionGateOnFakes, NobodySignedInShowsPinSignInWithEveryBusinessAndLogsEachStateOnce) {
    addBusiness("Corner Shop");
    addBusiness("Cafe Blue", "Bo");
    startGate();
    ASSERT_TRUE(reaches(GatePage::pinLogin));
    QStringList names;
    for (const BusinessEntity& business : gate->businesses())
        names << business.name;
    // The businesses come in the order they were added, not sorted by name, which would put the
    // cafe first.
    EXPECT_EQ(names, (QStringList{"Corner Shop", "Cafe Blue"}));

    // The list is delivered again after an edit: same page, nothing logged.
    BusinessEntity renamed = gate->businesses().first();
    renamed.name = "Corner Shop & Deli";
    scope[businessRepositoryProvider].read()->update(renamed).waitForFinished();
    // Waiting for the new name proves that the list has been delivered a second time; only then
    // does the count below mean anything.
    ASSERT_TRUE(waitUntil([&] { return gate->businesses().first().name == renamed.name; }));
    // The page and the number of businesses are the same after the edit, so the entry must not be
    // written again.
    EXPECT_EQ(gateEntries().filter("showing PIN login; businesses=2").size(), 1);
}

TEST_F(SessionGateOnFakes, ARestoredMemberWorksInTheirOwnBusiness) {
    addBusiness("Corner Shop");
    // The second business is used, because a gate that merely took the first one would pass
    // otherwise.
    const StaffEntity bo = addBusiness("Cafe Blue", "Bo").admin;
    // The ids must be stored before the start, which is when the saved session is restored.
    store.setString(AuthSessionNotifier::kBusinessIdKey, bo.businessId);
    store.setString(AuthSessionNotifier::kStaffIdKey, bo.id);

    startGate();
    ASSERT_TRUE(reaches(GatePage::shell));
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), bo.businessId);
    auto effective = scope[effectiveBusinessIdProvider].watch();
    // The effective business is worked out asynchronously, so its value is awaited before it is
    // read below.
    ASSERT_TRUE(waitUntil([&] { return effective.value().usableValue(); }));
    EXPECT_EQ(*effective.value().value(), bo.businessId);
    EXPECT_EQ(gateEntries().last(),
              "[INFO] Session gate: showing authenticated shell; role=admin; business=" + bo.businessId);
}

TEST_F(SessionGateOnFakes, SignInAndOutSwitchBetweenShellAndPinSignIn) {
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    startGate();
    ASSERT_TRUE(reaches(GatePage::pinLogin));
    scope[authSessionProvider].login(admin);
    // Checked without waiting: the gate follows the session within the login() call, and likewise
    // on logout.
    EXPECT_EQ(gate->page(), GatePage::shell);
    scope[authSessionProvider].logout();
    EXPECT_EQ(gate->page(), GatePage::pinLogin);
}

TEST_F(SessionGateOnFakes, MoreThanFiveMinutesMinimisedAsksForThePinAgain) {
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    startGate();
    ASSERT_TRUE(reaches(GatePage::pinLogin));
    scope[authSessionProvider].login(admin);

    scope[appLifecycleProvider].report(AppLifecycleState::paused);
    // Four minutes are 240 seconds, under the limit of 300, so the member stays signed in.
    clock.advance(std::chrono::minutes(4));
    scope[appLifecycleProvider].report(AppLifecycleState::resumed);
    EXPECT_EQ(gate->page(), GatePage::shell);

    scope[appLifecycleProvider].report(AppLifecycleState::hidden);
    // 301 seconds is one over the limit. This time the app was hidden and not paused, so both
    // states count as being away.
    clock.advance(std::chrono::seconds(5 * 60 + 1));
    scope[appLifecycleProvider].report(AppLifecycleState::resumed);
    EXPECT_EQ(gate->page(), GatePage::pinLogin);
}

TEST_F(SessionGateTest, AFailedBootstrapShowsItsErrorAndTheRetryRunsItAgain) {
    // Held in an optional so that the variable can be restored in the middle of the test; in_place
    // builds the object there directly.
    std::optional<ScopedEnv> pin(std::in_place, "QUORVANE_FALLBACK_OWNER_PIN", "12");
    startGate();
    // Loading while the policy retries; the error page after the last retry.
    ASSERT_TRUE(waitUntil([&] {
        // Fires the next scheduled retry at once. Without it the test would have to sit through
        // the real delays between the attempts.
        scheduler.fireNext();
        return gate->page() == GatePage::bootstrapFailed;
    }));
    EXPECT_TRUE(gate->errorMessage().contains("QUORVANE_FALLBACK_OWNER_PIN"))
        << gate->errorMessage().toStdString();
    // The message names the variable but must not show its value, which is a PIN.
    EXPECT_FALSE(gate->errorMessage().contains("12"));
    // Pins how many failures are logged before the gate gives up, so a change to the retry policy
    // shows here.
    EXPECT_EQ(logDir.entries().filter("[ERROR] Database bootstrap failed").size(), 11);

    // Must come before the retry, which would otherwise read the same bad PIN and fail again.
    pin.reset();
    gate->retry();
    ASSERT_TRUE(reaches(GatePage::onboarding));
}

TEST_F(SessionGateTest, TheGateViewShowsTheScreenOfEachPage) {
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    AppSessionGate::Screens screens;
    QList<QWidget*> parents;
    auto labelled = [&](const char* name, QWidget* parent) {
        parents.append(parent);
        auto* label = new QLabel(name, parent);
        label->setObjectName(name);
        return label;
    };
    screens.onboarding = [&](AppScope&, QWidget* parent) -> QWidget* {
        return labelled("onboarding", parent);
    };
    screens.pinLogin = [&](AppScope&, const QList<BusinessEntity>& businesses, QWidget* parent) -> QWidget* {
        // A list of any length other than one gives a label named "wrongList", so the wait for
        // "pinLogin" fails.
        return labelled(businesses.size() == 1 ? "pinLogin" : "wrongList", parent);
    };
    screens.shell = [&](AppScope&, QWidget* parent) -> QWidget* { return labelled("shell", parent); };
    AppSessionGate view(scope, screens);
    view.resize(800, 600);
    view.show();
    // Before start() the view already has a screen, the progress page.
    EXPECT_EQ(view.currentScreen()->objectName(), "gateProgressPage");
    view.start();
    ASSERT_TRUE(waitUntil([&] { return view.currentScreen()->objectName() == "pinLogin"; }));
    QWidget* pin = view.currentScreen();
    scope[authSessionProvider].login(admin);
    EXPECT_EQ(view.currentScreen()->objectName(), "shell");
    // Taken after the switch, which works because the old screen is only marked for deletion then.
    // Sending the deferred deletes removes it, and the pointer turns null.
    QPointer<QWidget> gone(pin);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // Two parents, both the view: each screen was built once and inside the window, and onboarding
    // not at all.
    EXPECT_EQ(parents, (QList<QWidget*>{&view, &view}));
}

// The first screen of a new terminal is built once, for the window it shows
// in: made apart from it, it took a narrow layout and built itself again,
// wide, at its first resize.
TEST_F(SessionGateTest, TheOnboardingIsBuiltOnceForAWideWindow) {
    // The program's style sheet, which sets each screen's palette at its
    // first show; the light look and no style sheet again afterwards.
    struct ThemedLook {
        AppThemeController theme{AppFlavor::retail, AppThemeController::Mode::dark};
        // Restoring in a destructor also covers an early return from a failed ASSERT.
        ~ThemedLook() {
            theme.setMode(AppThemeController::Mode::light);
            qApp->setStyleSheet(QString());
        }
    } look;
    // Declared after the look, so it is destroyed first and no longer exists when the style sheet
    // is taken away.
    AppSessionGate view(scope);
    view.resize(1280, 800);
    view.show();
    QList<QPointer<QWidget>> firstBuild;
    // Connected after the gate's own handler: runs right after the screen is made.
    QObject::connect(&view.controller(), &AppSessionGateController::changed, &view, [&] {
        // Records the layout of the first build only. The progress page has neither name, so the
        // list stays empty until onboarding appears.
        if (QWidget* screen = view.currentScreen(); screen && firstBuild.isEmpty())
            for (const char* name : {"onboardingWideLayout", "onboardingNarrowLayout"})
                if (QWidget* root = screen->findChild<QWidget*>(name)) firstBuild.append(root);
    });
    view.start();
    ASSERT_TRUE(waitUntil([&] { return !firstBuild.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return view.currentScreen()->isVisible(); }));
    // Lets a pending rebuild happen and then deletes what it replaced. A second build would thus
    // leave a null pointer in the list.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one of the two layouts was found, so the screen did not hold a wide and a narrow one
    // together.
    ASSERT_EQ(firstBuild.size(), 1);
    ASSERT_FALSE(firstBuild.first().isNull()) << "built again after it was shown";
    EXPECT_EQ(firstBuild.first()->objectName(), "onboardingWideLayout");
}

// Each visit of the sign-in screen starts alike, whatever had the keyboard
// in the page before: on the first staff member, and Tab goes on through the
// tiles in the order they are shown.
TEST_F(SessionGateTest, EverySignInVisitStartsOnTheFirstStaffMember) {
    const FirstBusinessSetupResult shop = addBusiness("Corner Shop");
    addStaff(shop.businessId, "Bea", "2222");
    addStaff(shop.businessId, "Cy", "3333");
    AppSessionGate view(scope);
    view.resize(1000, 800);
    view.show();
    // Keyboard focus exists only in an active window, so the test cannot start before the view is
    // one.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.start();

    const auto focusedName = [] {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->accessibleName() : QStringLiteral("nothing");
    };
    // Waits for the three visible tiles and for a focused widget, then notes where the focus
    // starts and where each of four Tabs takes it.
    const auto visit = [&] {
        EXPECT_TRUE(waitUntil([&] {
            int shown = 0;
            for (QWidget* tile : view.findChildren<QWidget*>("pinLoginStaffTile"))
                shown += tile->isVisible() ? 1 : 0;
            return shown == 3;
        }));
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
        QStringList names{focusedName()};
        for (int i = 0; i < 4; ++i) {
            // With nothing focused the key goes to the view, so a lost focus is noted as "nothing"
            // and does not crash the test.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
            names << focusedName();
        }
        return names;
    };
    // Leaves the sign-in screen and comes back, on request with the focus on a named control of
    // the shell. A null name leaves the focus as it is.
    const auto signInAndOut = [&](const char* focusInShell) {
        scope[authSessionProvider].login(shop.admin);
        ASSERT_TRUE(waitUntil([&] { return !qobject_cast<PinLoginScreen*>(view.currentScreen()); }));
        if (focusInShell) {
            QWidget* control = view.currentScreen()->findChild<QWidget*>(focusInShell);
            ASSERT_NE(control, nullptr) << focusInShell;
            ASSERT_TRUE(waitUntil([&] { return control->isVisible(); }));
            control->setFocus(Qt::TabFocusReason);
        }
        scope[authSessionProvider].logout();
    };
    // Five names for the start and four Tabs: after Cy, the third of three, the focus wraps round
    // to Ada.
    const QStringList fromTheFirst{"Ada", "Bea", "Cy", "Ada", "Bea"};
    EXPECT_EQ(visit(), fromTheFirst) << "first visit";
    signInAndOut(nullptr);
    EXPECT_EQ(visit(), fromTheFirst) << "after signing out";
    signInAndOut("staffAccountMenuButton");
    EXPECT_EQ(visit(), fromTheFirst) << "after signing out from the account menu";
}

// A wipe after the pairing code was regenerated elsewhere signs the member
// out: nothing opened over the window for the wiped business stays to act on it.
TEST_F(SessionGateTest, AWipeClosesTheSheetsDialogsAndMenusOverTheWindow) {
    const FirstBusinessSetupResult shop = addBusiness("Corner Shop");
    AppSessionGate::Screens screens;
    const auto labelled = [](const char* name, QWidget* parent) -> QWidget* {
        auto* label = new QLabel(name, parent);
        label->setObjectName(name);
        return label;
    };
    screens.onboarding = [&](AppScope&, QWidget* parent) { return labelled("onboarding", parent); };
    screens.pinLogin = [&](AppScope&, const QList<BusinessEntity>&, QWidget* parent) {
        return labelled("pinLogin", parent);
    };
    screens.shell = [&](AppScope&, QWidget* parent) { return labelled("shell", parent); };
    AppSessionGate view(scope, screens);
    view.resize(800, 600);
    view.show();
    view.start();
    ASSERT_TRUE(waitUntil([&] { return view.currentScreen()->objectName() == "pinLogin"; }));
    scope[authSessionProvider].login(shop.admin);
    ASSERT_EQ(view.currentScreen()->objectName(), "shell");

    // The receipt sheet after a sale, a pay dialog over the window, a menu in it.
    QPointer<AppBottomSheet> sheet =
        AppBottomSheet::open(view.currentScreen(), new QLabel("Sale complete"), 400);
    // The sheet belongs to the shell screen, but the dialog is a child of the view, so replacing
    // the screen does not delete it. The gate has to close it in its own right.
    QPointer<AppDialog> dialog = new AppDialog("Pay and close order", &view);
    dialog->open();
    QPointer<QMenu> menu = new QMenu(dialog);
    menu->addAction("Cash");
    // Unlike exec(), popup() returns at once, so the test goes on with the menu open.
    menu->popup(dialog->mapToGlobal(QPoint(10, 10)));
    // All three must really be open first, or their absence later would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible() && dialog->isVisible() && menu->isVisible(); }));

    // Runs the event loop until the wipe is done. The only business goes with it, which is why the
    // gate ends at onboarding and not at PIN sign-in.
    QCoro::waitFor(wipeBusinessFromDevice(scope, shop.businessId));
    ASSERT_TRUE(waitUntil([&] { return view.currentScreen()->objectName() == "onboarding"; }));
    // The sheet may be deleted along with its screen or just hidden; either will do.
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    // The dialog must still exist: closing it is enough, and deleting it is left to its owner.
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(!menu || !menu->isVisible());
}

TEST_F(SessionGateTest, TheErrorPanelsRetryButtonRunsTheBootstrapAgain) {
    std::optional<ScopedEnv> pin(std::in_place, "QUORVANE_FALLBACK_OWNER_PIN", "x");
    AppSessionGate::Screens screens;
    // These screens ignore the parent they are offered, and the view must still take them as its
    // current screen.
    screens.onboarding = [](AppScope&, QWidget*) -> QWidget* { return new QLabel("onboarding"); };
    screens.pinLogin = [](AppScope&, const QList<BusinessEntity>&, QWidget*) -> QWidget* {
        return new QLabel;
    };
    screens.shell = [](AppScope&, QWidget*) -> QWidget* { return new QLabel; };
    AppSessionGate view(scope, screens);
    view.show();
    view.start();
    // Fires one retry per round until the view gives up and shows the error panel; before that the
    // cast gives null.
    ASSERT_TRUE(waitUntil([&] {
        scheduler.fireNext();
        return qobject_cast<AppErrorPanel*>(view.currentScreen()) != nullptr;
    }));
    auto* panel = qobject_cast<AppErrorPanel*>(view.currentScreen());
    EXPECT_TRUE(panel->message().startsWith("Could not start: ")) << panel->message().toStdString();

    pin.reset();
    // The button is clicked through its pointer, so a panel without one must end the test here.
    ASSERT_NE(panel->retryButton(), nullptr);
    QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
    // The panel is replaced when the bootstrap succeeds, so the current screen is fetched anew in
    // each round and the old pointer is not used again.
    ASSERT_TRUE(waitUntil([&] {
        auto* label = qobject_cast<QLabel*>(view.currentScreen());
        return label && label->text() == "onboarding";
    }));
}

} // namespace quorvane::test
