/*
 * Drives the complete application widget over a test scope: stored preferences, the offline
 * banner, signing in by PIN, the lock after being minimised, and repeated sign-ins. Tests fill the
 * store and the database first, then create the app and wait for the session gate to reach a page.
 * Time is under their control, with the scheduler and the clock advanced by hand. The last suite
 * counts screens and widgets over several sign-ins to find anything that is left behind.
 */
#include "app.h"

#include "core/providers/app_locale_preference_notifier.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/providers/preference_providers.h"
#include "core/sync/sync_bootstrap_controller.h"
#include "core/theme/app_theme_controller.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/auth/presentation/app_session_gate.h"
#include "features/auth/presentation/pin_login_screen.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/sales/presentation/pos_screen.h"
#include "features/shell/presentation/role_based_shell.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace quorvane::test {

namespace {

class QuorvaneAppTest : public AppScopeTest {
protected:
    // The app goes first, then the layout direction and default locale are put back. Both belong
    // to the process, so an Arabic test would otherwise turn the next one right to left.
    ~QuorvaneAppTest() override {
        app.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(QLocale::c());
    }

    // Preferences that should apply from the start must be stored before this call.
    QuorvaneApp& show() {
        app = std::make_unique<QuorvaneApp>(scope);
        app->resize(1000, 700);
        app->show();
        return *app;
    }

    std::unique_ptr<QuorvaneApp> app;
};

} // namespace

TEST_F(QuorvaneAppTest, AppliesTheStoredLanguageAndTheme) {
    store.setString(AppLocalePreferenceNotifier::kKey, "ar");
    store.setString(AppThemeModePreferenceNotifier::kKey, "dark");
    show();
    EXPECT_EQ(app->locale().language(), QLocale::Arabic);
    EXPECT_EQ(app->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(AppThemeController::current().isDark());

    // From here on the change comes through the providers while the app is running, so the window
    // must follow without being rebuilt.
    scope[appLocalePreferenceProvider].setPreference(AppLocalePreference::german);
    EXPECT_EQ(app->locale().language(), QLocale::German);
    EXPECT_EQ(app->layoutDirection(), Qt::LeftToRight);
    scope[appThemeModePreferenceProvider].setPreference(AppThemeModePreference::light);
    EXPECT_FALSE(AppThemeController::current().isDark());
    // The old look fades out over the new one.
    EXPECT_NE(app->findChild<QLabel*>("themeCrossFade"), nullptr);
}

TEST_F(QuorvaneAppTest, TheOfflineBannerShowsOnlyWhileASynchronisedBusinessCannotReachTheServer) {
    // No server is configured in tests, so it is never reachable.
    store.setString(AppLocalePreferenceNotifier::kKey, "en");
    show();
    // Reaching onboarding shows that start-up has settled with no business present. The banner
    // must stay hidden even though the server cannot be reached.
    ASSERT_TRUE(waitUntil([&] { return app->sessionGate().controller().page() == GatePage::onboarding; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->offlineBanner()->isVisible());

    // The business is read back as a full entity, because update() is given the whole record and
    // only the sync flag should differ.
    BusinessEntity business = scope[businessRepositoryProvider]
                                  .read()
                                  ->getById(addBusiness("Corner Shop").businessId)
                                  .result()
                                  .value();
    business.syncEnabled = true;
    // Blocks until the change is stored, so that the probe triggered next already finds a
    // synchronised business.
    scope[businessRepositoryProvider].read()->update(business).waitForFinished();
    // The next probe, 12 seconds on, finds the server still unreachable.
    scheduler.advance(SyncBootstrapController::kProbeInterval);
    ASSERT_TRUE(waitUntil([&] { return app->offlineBanner()->isVisible(); }));
    const auto* text = app->offlineBanner()->findChild<QLabel*>("cloudSyncOfflineText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Cloud sync is offline — you can still sign in and work");
    // Clicks pass through the banner to the screen under it, so it cannot block the sign-in.
    EXPECT_TRUE(app->offlineBanner()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(QuorvaneAppTest, SignsInByPinAndAsksAgainAfterMoreThanFiveMinutesMinimised) {
    store.setString(AppLocalePreferenceNotifier::kKey, "en");
    addBusiness("Corner Shop", "Ada", "2468");
    show();
    // Looks the screen up again on each call, as the gate replaces it, and yields null while
    // another page is showing.
    auto pinScreen = [&] { return qobject_cast<PinLoginScreen*>(app->sessionGate().currentScreen()); };
    ASSERT_TRUE(waitUntil([&] { return pinScreen() != nullptr; }));

    QAbstractButton* tile = nullptr;
    // The staff tiles may arrive after the screen does, so the search is repeated until a visible
    // one bears the right name.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* candidate : pinScreen()->findChildren<QAbstractButton*>("pinLoginStaffTile"))
            if (candidate->isVisible() && candidate->accessibleName() == "Ada") tile = candidate;
        return tile != nullptr;
    }));
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* dots = pinScreen()->findChild<QWidget*>("pinLoginPinDots");
    ASSERT_NE(dots, nullptr);
    // The digits go to the dots widget as key presses, and Return submits them.
    QTest::keyClicks(dots, "2468");
    QTest::keyClick(dots, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<RoleBasedShell*>(
            app->sessionGate().currentScreen()->findChild<RoleBasedShell*>());
    }));

    app->window()->setWindowState(Qt::WindowMinimized);
    // This is 301 seconds, one more than the limit of five minutes. The clock moves while the
    // window is minimised, so restoring it reveals the long absence.
    clock.advance(std::chrono::seconds(5 * 60 + 1));
    app->window()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(waitUntil([&] { return pinScreen() != nullptr; }));
}

namespace {

struct SignInEdition {
    const char* name;
    // A function pointer rather than a value, so the configuration is made when a test runs and
    // not during static initialisation.
    AppConfig (*config)();
};

const SignInEdition kSignInEditions[] = {
    {"retail", &AppConfig::retail},
    {"restaurant", &AppConfig::restaurant},
};

class SignInCyclesTest : public AppScopeTestBase<::testing::TestWithParam<SignInEdition>> {
protected:
    // GetParam() can be used this early because GoogleTest sets the parameter before it constructs
    // the fixture.
    SignInCyclesTest()
        : AppScopeTestBase(GetParam().config()) {}
    // The app was built on the base class's scope, so it is destroyed while that scope still
    // exists.
    ~SignInCyclesTest() override { app.reset(); }

    std::unique_ptr<QuorvaneApp> app;
};

} // namespace

// A till stays up for weeks while its staff sign out and in many times a
// day: each sign-in builds one sale screen, and a sign-out leaves nothing of
// the member's pages behind.
TEST_P(SignInCyclesTest, EachSignInBuildsOneSaleScreenAndSignOutLeavesNothingBehind) {
    store.setString(AppLocalePreferenceNotifier::kKey, "en");
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    app = std::make_unique<QuorvaneApp>(scope);
    app->resize(1000, 700);
    app->show();
    // A visible tile is required as well as the screen, so the wait ends when the staff list is
    // ready and not merely when the page has changed.
    const auto pinShown = [&] {
        auto* pin = qobject_cast<PinLoginScreen*>(app->sessionGate().currentScreen());
        if (!pin) return false;
        for (QWidget* tile : pin->findChildren<QWidget*>("pinLoginStaffTile"))
            if (tile->isVisible()) return true;
        return false;
    };
    const auto saleScreens = [&] { return app->findChildren<PosScreen*>(); };
    // Counts constructions through the log. A screen that was built twice and deleted once would
    // pass a count of live widgets, but not this one.
    const auto built = [&] { return logDir.entries().filter("POS screen initialization started").size(); };
    // What the pages closed last left to delete is gone.
    const auto flushDeletes = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    ASSERT_TRUE(waitUntil(pinShown));

    // QPointer becomes null when its object is destroyed, which is how the test sees that the
    // screen is gone.
    QPointer<PosScreen> previous;
    // The baseline is taken after the first round, not before it, so widgets that the first
    // sign-in creates once and keeps are not taken for leaks.
    qsizetype widgetsAfterFirstSignOut = 0;
    for (int signIn = 1; signIn <= 3; ++signIn) {
        SCOPED_TRACE("sign-in " + std::to_string(signIn));
        scope[authSessionProvider].login(admin);
        ASSERT_TRUE(waitUntil([&] {
            const QList<PosScreen*> screens = saleScreens();
            return !screens.isEmpty() && screens.last()->isVisible();
        }));
        flushDeletes();
        // The log keeps growing, so the total must be 1, 2 and 3 in the successive rounds.
        EXPECT_EQ(built(), signIn);
        EXPECT_EQ(saleScreens().size(), 1);
        // value(0) gives null for an empty list, so a failed count above does not turn into a
        // crash here.
        previous = saleScreens().value(0);

        scope[authSessionProvider].logout();
        ASSERT_TRUE(waitUntil(pinShown));
        flushDeletes();
        EXPECT_TRUE(previous.isNull()) << "the sale screen outlived its sign-out";
        EXPECT_TRUE(saleScreens().isEmpty());
        if (signIn == 1)
            widgetsAfterFirstSignOut = QApplication::allWidgets().size();
        else
            EXPECT_EQ(QApplication::allWidgets().size(), widgetsAfterFirstSignOut);
    }
}

INSTANTIATE_TEST_SUITE_P(, SignInCyclesTest, ::testing::ValuesIn(kSignInEditions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace quorvane::test
