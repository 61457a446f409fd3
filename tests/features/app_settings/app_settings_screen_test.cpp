/*
 * Exercises the settings screen in two ways. The wipe tests mostly use the full app scope with a
 * fake sync service, and follow the flow from the confirmation dialog through stopping sync and
 * erasing data to the closing toast. The other tests build the screen from notifiers over a store
 * they own, which lets them fail writes, look at the switches in the middle of a save, or reopen
 * the same file as a restart would. Dialogs and toasts appear asynchronously in the wipe flow, so
 * those tests wait for them before they press or read anything.
 */
#include "features/app_settings/presentation/app_settings_screen.h"

#include "core/analytics/anonymous_usage_service.h"
#include "core/diagnostics/guarded_zone.h"
#include "core/providers/anonymous_usage_preference_notifier.h"
#include "core/providers/app_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/fullscreen_preference_notifier.h"
#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_lifecycle.h"
#include "core/utils/local_asset_paths.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "features/app_settings/data/device_wipe.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/auth/presentation/app_session_gate_controller.h"
#include "features/business/business_providers.h"
#include "platform/linux/json_preference_store.h"
#include "support/app_scope_fixture.h"
#include "support/toast_text.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The dialog is a window of its own, so it is sought among the top-level widgets and not under the
// screen. The visibility check skips one that is closed but not yet deleted.
AppDialog* wipeDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("wipeDeviceDialog") && widget->isVisible())
            return qobject_cast<AppDialog*>(widget);
    }
    return nullptr;
}

// ASSERT_TRUE returns from this helper alone, so a missing button marks the test as failed while
// the caller carries on.
void press(QWidget* dialog, const char* button) {
    auto* b = dialog->findChild<AppButton*>(QString::fromLatin1(button));
    ASSERT_TRUE(b);
    b->click();
}

// Notifiers over a store the test owns, for the saving and restart cases.
struct DeviceSettings {
    // Members are initialised in the order of their declaration, not of this list. The window
    // manager must stay declared before the fullscreen notifier, and the usage service before the
    // usage notifier, as each is passed to the other's constructor.
    explicit DeviceSettings(PreferenceStore& store)
        : theme(store)
        , locale(store)
        , feedback(store)
        , fullscreen(store, windowManager)
        , usageService(store)
        , anonymousUsage(usageService) {}

    // The tests declare these settings before the screen that uses them, so the screen is
    // destroyed first. Tests that never wipe leave the second argument empty.
    AppSettingsController::Dependencies deps(SyncService& sync,
                                             std::function<QCoro::Task<void>()> wipe = {}) {
        return {theme,          locale, feedback,        fullscreen,
                anonymousUsage, sync,   std::move(wipe), AppConfig::retail()};
    }

    FakeWindowManager windowManager;
    AppThemeModePreferenceNotifier theme;
    AppLocalePreferenceNotifier locale;
    PosFeedbackPreferencesNotifier feedback;
    FullscreenPreferenceNotifier fullscreen;
    AnonymousUsageService usageService;
    AnonymousUsagePreferenceNotifier anonymousUsage;
};

class ObservedStore : public FakePreferenceStore {
public:
    std::function<void(const QString&)> onWrite;
    // The hook runs before the value is stored, so it sees the screen while the save is still
    // under way.
    void setValue(const QString& key, const Value& value) override {
        if (onWrite) onWrite(key);
        FakePreferenceStore::setValue(key, value);
    }
};

// The fake sync service records its stops and starts in sync.lifecycle, which the wipe tests
// compare.
class AppSettingsWipeTest : public AppScopeTest {
protected:
    AppSettingsWipeTest()
        : AppScopeTest(AppConfig::retail(), {.fakeSync = true}) {}
};

TEST_F(AppSettingsWipeTest, ConfirmationOpensWithoutATapAndCancelChangesNothing) {
    addBusiness(QStringLiteral("Corner Shop"));
    // With true the screen opens the confirmation by itself. The later tests pass false and call
    // startWipeFlow().
    AppSettingsScreen screen(scope, true);
    screen.show();
    ASSERT_TRUE(waitUntil([] { return wipeDialog() != nullptr; }));
    EXPECT_EQ(wipeDialog()->findChildren<AppButton*>().size(), 2);
    press(wipeDialog(), "wipeDeviceCancel");
    ASSERT_TRUE(waitUntil([] { return wipeDialog() == nullptr; }));
    // Gives a wipe started by mistake a little time to show itself before the checks that nothing
    // has changed.
    QTest::qWait(20);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_FALSE(screen.controller().wiping());
    EXPECT_TRUE(sync.lifecycle.isEmpty());
    EXPECT_EQ(scope[businessRepositoryProvider].read()->listAll().result().size(), 1);
}

// The gate runs beside the screen, to show that clearing the session and the business data is
// enough to lead it from the shell back to onboarding.
TEST_F(AppSettingsWipeTest, ConfirmedWipeErasesLocalDataKeepsDeviceSettingsAndLeadsToOnboarding) {
    const auto setup = addBusiness(QStringLiteral("Corner Shop"));
    scope[authSessionProvider].login(setup.admin);
    scope[selectedBusinessIdProvider].set(setup.businessId);
    // This key belongs to one business and must go with it. The theme and the printer address
    // describe the device and must survive.
    store.setString(QStringLiteral("quorvane_numbering_device_") + setup.businessId, QStringLiteral("A"));
    store.setString(QStringLiteral("quorvane_theme_mode_preference"), QStringLiteral("dark"));
    store.setString(QStringLiteral("quorvane_printer_network_ip"), QStringLiteral("10.0.0.9"));
    const QDir images = LocalAssetPaths::ensureProductImagesDir();
    // An empty file is enough, since the test only asks whether the images directory has been
    // cleared.
    QFile picture(images.filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();

    AppSessionGateController gate(scope[appBootstrapProvider], scope[businessesStreamProvider],
                                  scope[authSessionProvider], scope[appLifecycleProvider],
                                  scope[selectedBusinessIdProvider]);
    spawnGuarded(gate.start());
    // The shell has to be reached first, or the later wait for onboarding could be met by the
    // gate's state before the wipe.
    ASSERT_TRUE(waitUntil([&] { return gate.page() == GatePage::shell; }));

    AppSettingsScreen screen(scope, false);
    screen.show();
    screen.startWipeFlow();
    ASSERT_TRUE(waitUntil([] { return wipeDialog() != nullptr; }));
    press(wipeDialog(), "wipeDeviceConfirm");
    ASSERT_TRUE(waitUntil([&] { return gate.page() == GatePage::onboarding; }));
    // The gate can change page before the wipe has finished its last steps, so the end of the wipe
    // is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().wiping(); }));

    EXPECT_EQ(toastText(), QStringLiteral("This device was reset. Set up your business again."));
    // Sync is stopped and stays stopped after a successful wipe. The failure test expects a start
    // to follow.
    EXPECT_EQ(sync.lifecycle, QStringList{"stop"});
    EXPECT_FALSE(scope[authSessionProvider].currentStaff());
    EXPECT_FALSE(scope[selectedBusinessIdProvider].state());
    EXPECT_TRUE(scope[businessRepositoryProvider].read()->listAll().result().isEmpty());
    QStringList kept = store.keys();
    // Sorted so that the comparison does not depend on the order in which the store lists its
    // keys.
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"quorvane_printer_network_ip", "quorvane_theme_mode_preference"}));
    EXPECT_TRUE(images.isEmpty(QDir::Files));
}

TEST_F(AppSettingsWipeTest, FailedWipeReportsItAndStartsSyncAgain) {
    // A separate store, because this screen is built from its own notifiers and only the fake sync
    // service comes from the fixture.
    FakePreferenceStore own;
    DeviceSettings settings(own);
    AppSettingsScreen screen(settings.deps(sync,
                                           []() -> QCoro::Task<void> {
                                               throw std::runtime_error("disk I/O error");
                                               // Never reached, but its presence makes the lambda a
                                               // coroutine. The exception is therefore kept in the
                                               // task and comes out when the task is awaited, as
                                               // with a real asynchronous wipe.
                                               co_return;
                                           }),
                             false);
    screen.show();
    screen.startWipeFlow();
    ASSERT_TRUE(waitUntil([] { return wipeDialog() != nullptr; }));
    press(wipeDialog(), "wipeDeviceConfirm");
    ASSERT_TRUE(waitUntil([] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), QStringLiteral("Could not wipe device: disk I/O error"));
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
    // Sync has to run again, because the data is still there and the device stays in use.
    EXPECT_EQ(sync.lifecycle, (QStringList{"stop", "start"}));
    EXPECT_FALSE(screen.controller().wiping());
    EXPECT_TRUE(screen.findChild<AppButton*>(QStringLiteral("appSettingsWipe"))->isEnabled());
}

TEST(AppSettingsScreenTest, SavingSoundsDisablesBothFeedbackSwitchesUntilItEnds) {
    ObservedStore store;
    DeviceSettings settings(store);
    FakeSyncService sync;
    AppSettingsScreen screen(settings.deps(sync), false);
    auto* sounds = screen.findChild<AppSwitchRow*>(QStringLiteral("appSettingsSounds"));
    auto* haptics = screen.findChild<AppSwitchRow*>(QStringLiteral("appSettingsHaptics"));
    auto* fullscreen = screen.findChild<AppSwitchRow*>(QStringLiteral("appSettingsFullscreen"));
    ASSERT_TRUE(sounds && haptics && fullscreen);
    EXPECT_TRUE(sounds->isChecked());
    // Stays empty if no write happens, so the assertion after the click also proves that the
    // switch really saved.
    std::optional<std::array<bool, 3>> duringSave;
    store.onWrite = [&](const QString&) {
        duringSave = {sounds->isEnabled(), haptics->isEnabled(), fullscreen->isEnabled()};
    };
    // The save runs inside the click, so the hook has already taken its snapshot when this
    // returns.
    sounds->switchButton()->click();
    ASSERT_TRUE(duringSave);
    // Sounds and haptics are locked together during the save, while the fullscreen switch, a
    // separate setting, stays enabled.
    EXPECT_EQ(*duringSave, (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(sounds->isEnabled() && haptics->isEnabled());
    EXPECT_FALSE(sounds->isChecked());
    EXPECT_EQ(store.getBool(PosFeedbackPreferencesNotifier::kSoundsKey), false);
}

TEST(AppSettingsScreenTest, FailedSavesToastAndShowTheStoredValueAgain) {
    FakePreferenceStore store;
    DeviceSettings settings(store);
    FakeSyncService sync;
    AppSettingsScreen screen(settings.deps(sync), false);
    // Set after the screen is built, so that loading works as usual and just the saves fail.
    store.failWrites = true;
    struct Case {
        const char* row;
        QString toast;
    };
    // The first two toasts include the text of the exception. The anonymous usage toast is a fixed
    // sentence without it.
    for (const Case& c :
         {Case{"appSettingsHaptics", "Could not update POS feedback: Preference write failed"},
          Case{"appSettingsFullscreen", "Could not update fullscreen setting: Preference write failed"},
          Case{"appSettingsAnonymousUsage", "Could not update the anonymous usage setting."}}) {
        auto* row = screen.findChild<AppSwitchRow*>(QString::fromLatin1(c.row));
        // Compared with its own earlier state, since the rows need not start with the same value.
        const bool before = row->isChecked();
        row->switchButton()->click();
        EXPECT_EQ(toastText(), c.toast) << c.row;
        EXPECT_EQ(row->isChecked(), before) << c.row;
        EXPECT_TRUE(row->isEnabled()) << c.row;
    }
    // The window must not change mode when the setting could not be saved, or the two would
    // disagree after a restart.
    EXPECT_TRUE(settings.windowManager.fullScreenRequests.isEmpty());
}

TEST(AppSettingsScreenTest, HeaderCardSitsBesideTheSectionsFrom980PixelsOn) {
    FakePreferenceStore store;
    DeviceSettings settings(store);
    FakeSyncService sync;
    AppSettingsScreen screen(settings.deps(sync), false);
    screen.show();
    auto* header = screen.findChild<AppCard*>(QStringLiteral("appSettingsHeaderCard"));
    auto* sections = screen.findChild<QWidget*>(QStringLiteral("appSettingsSections"));
    // Tests both sides of the limit: one column at 979 pixels, two at 980, and still two at 1400.
    for (const auto& [width, twoColumns] :
         {std::pair{979, false}, std::pair{980, true}, std::pair{1400, true}}) {
        screen.resize(width, 700);
        // Lets the layout react to the new size before positions are read.
        QApplication::processEvents();
        EXPECT_EQ(header->isVisible(), twoColumns) << width;
        // The sections start after the card in reading order.
        if (twoColumns) {
            // Both positions are mapped to the screen, because coordinates relative to different
            // parents could not be compared.
            EXPECT_GT(sections->mapTo(&screen, QPoint(0, 0)).x(), header->mapTo(&screen, QPoint(0, 0)).x())
                << width;
        }
    }
}

TEST(AppSettingsScreenTest, ChoicesSurviveARestart) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    {
        // The inner block ends the first store, its notifiers and the screen before the file is
        // opened again, so the choices can reach the second set through the file alone.
        JsonPreferenceStore store(file);
        DeviceSettings settings(store);
        FakeSyncService sync;
        AppSettingsScreen screen(settings.deps(sync), false);
        AppSettingsController& c = screen.controller();
        c.setTheme(AppThemeModePreference::dark);
        c.setLocale(AppLocalePreference::arabic);
        c.setSoundsEnabled(false);
        c.setHapticsEnabled(false);
        c.setFullscreen(true);
        c.setAnonymousUsage(false);
        EXPECT_EQ(c.themeStatus(), QStringLiteral("Quorvane will use Dark mode."));
    }
    // New notifiers over a new store stand for the next start of the program, and their values can
    // only have been read from the file.
    JsonPreferenceStore reopened(file);
    DeviceSettings again(reopened);
    EXPECT_EQ(again.theme.current(), AppThemeModePreference::dark);
    EXPECT_EQ(again.locale.current(), AppLocalePreference::arabic);
    EXPECT_EQ(again.feedback.current(), (PosFeedbackPreferences{false, false}));
    EXPECT_TRUE(again.fullscreen.current());
    EXPECT_FALSE(again.anonymousUsage.current());
}

TEST(AppSettingsScreenTest, RestaurantEditionNamesItselfInTheStatusLines) {
    FakePreferenceStore store;
    DeviceSettings settings(store);
    FakeSyncService sync;
    auto deps = settings.deps(sync);
    // Only the configuration differs from the retail set-up, so any change in the wording comes
    // from the edition.
    deps.config = AppConfig::restaurant();
    AppSettingsScreen screen(deps, false);
    screen.controller().setTheme(AppThemeModePreference::dark);
    // The retail sentence is ruled out first, then the edition's own name is required, so a text
    // with no name at all fails too.
    EXPECT_NE(screen.controller().themeStatus(), QStringLiteral("Quorvane will use Dark mode."));
    EXPECT_TRUE(screen.controller().themeStatus().contains(deps.config.appName));
}

} // namespace
} // namespace quorvane::test
