/*
 * Checks how the notifiers for language, theme, full screen, feedback and anonymous usage load,
 * publish and store their settings. A test puts raw values into the fake store before it asks the
 * scope for a notifier, so that loading sees them. A value of the wrong kind gives an error state,
 * while current() still answers with the default. Setters write to the store before they publish,
 * so a failed write leaves the published state as it was. The case tables feed parameterized
 * tests, and every case gets a fresh store and scope.
 */
#include "core/analytics/anonymous_usage_service.h"
#include "core/providers/anonymous_usage_preference_notifier.h"
#include "core/providers/app_locale_preference_notifier.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/providers/fullscreen_preference_notifier.h"
#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/providers/preference_providers.h"
#include "core/state/app_scope.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quorvane::test {

namespace {

using Value = PreferenceStore::Value;

class PreferenceNotifiersTest : public ::testing::Test {
protected:
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    // Declared last because the scope keeps pointers to the two fakes above and has to be
    // destroyed before them.
    AppScope scope{AppConfig::restaurant(), AppScope::Services{nullptr, nullptr, &store, &windowManager}};
};

// Records the requests the service starts instead of sending them.
class RecordingUsageService : public AnonymousUsageService {
public:
    using AnonymousUsageService::AnonymousUsageService;
    QStringList requests;

protected:
    // The text carries the app name of the passed configuration and the force flag, for example
    // "heartbeat Quorvane forced", so one string comparison covers the kind of request, the
    // edition and the flag.
    void startHeartbeat(const AppConfig& config, bool force) override {
        requests << QStringLiteral("heartbeat %1%2").arg(config.appName, force ? " forced" : "");
    }
    void startDeletionRequest(const AppConfig& config) override {
        requests << QStringLiteral("delete %1").arg(config.appName);
    }
};

} // namespace

TEST_F(PreferenceNotifiersTest, AnEmptyStoreGivesTheDefaults) {
    // A missing key is a successful load, not an error. The checks go through state() to show
    // that, since current() would give the same defaults after a failed read.
    EXPECT_EQ(scope[appLocalePreferenceProvider].state().value(), AppLocalePreference::system);
    EXPECT_EQ(scope[appThemeModePreferenceProvider].state().value(), AppThemeModePreference::light);
    EXPECT_FALSE(scope[fullscreenPreferenceProvider].state().value());
    EXPECT_EQ(scope[posFeedbackPreferencesProvider].state().value(), (PosFeedbackPreferences{true, true}));
    EXPECT_TRUE(scope[anonymousUsagePreferenceProvider].state().value());
    EXPECT_TRUE(store.values.isEmpty()) << "reading writes nothing";
}

struct LocaleReadCase {
    const char* name;
    // Without a value the key stays absent from the store, which is a different case from a key
    // that holds an empty text.
    std::optional<QString> stored;
    AppLocalePreference expected;
};

// Matching is exact: "EN" is not lowered, "de_DE" is not cut to "de" and " fr" is not trimmed.
// Such texts load as system and do not count as read errors.
const LocaleReadCase kLocaleReads[] = {
    {"English", QString("en"), AppLocalePreference::english},
    {"French", QString("fr"), AppLocalePreference::french},
    {"Portuguese", QString("pt"), AppLocalePreference::portuguese},
    {"Spanish", QString("es"), AppLocalePreference::spanish},
    {"Arabic", QString("ar"), AppLocalePreference::arabic},
    {"German", QString("de"), AppLocalePreference::german},
    {"System", QString("system"), AppLocalePreference::system},
    {"UpperCase", QString("EN"), AppLocalePreference::system},
    {"WithRegion", QString("de_DE"), AppLocalePreference::system},
    {"WithRegionDash", QString("pt-BR"), AppLocalePreference::system},
    {"Padded", QString(" fr"), AppLocalePreference::system},
    {"Empty", QString(""), AppLocalePreference::system},
    {"Missing", std::nullopt, AppLocalePreference::system},
};

class LocaleRead : public PreferenceNotifiersTest, public ::testing::WithParamInterface<LocaleReadCase> {};

TEST_P(LocaleRead, MatchesTheSixCodesExactly) {
    if (GetParam().stored) store.values.insert(AppLocalePreferenceNotifier::kKey, *GetParam().stored);
    EXPECT_EQ(scope[appLocalePreferenceProvider].state().value(), GetParam().expected);
}

// The last argument names each case after its row, giving for example
// LocaleRead.MatchesTheSixCodesExactly/English. GoogleTest needs these names to be unique and free
// of spaces and punctuation, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(, LocaleRead, ::testing::ValuesIn(kLocaleReads),
                         [](const auto& info) { return std::string(info.param.name); });

struct ThemeReadCase {
    const char* name;
    std::optional<QString> stored;
    AppThemeModePreference expected;
};

// Here the fallback is light, not system as for the language, so "SYSTEM" in capitals gives light
// while "system" gives system.
const ThemeReadCase kThemeReads[] = {
    {"Dark", QString("dark"), AppThemeModePreference::dark},
    {"System", QString("system"), AppThemeModePreference::system},
    {"Light", QString("light"), AppThemeModePreference::light},
    {"DarkInAnotherCase", QString("Dark"), AppThemeModePreference::light},
    {"SystemInUpperCase", QString("SYSTEM"), AppThemeModePreference::light},
    {"Unknown", QString("sepia"), AppThemeModePreference::light},
    {"Missing", std::nullopt, AppThemeModePreference::light},
};

class ThemeRead : public PreferenceNotifiersTest, public ::testing::WithParamInterface<ThemeReadCase> {};

TEST_P(ThemeRead, KnowsDarkAndSystemAndReadsAnythingElseAsLight) {
    // The row without a stored value leaves the key out, which tests the default and not an
    // unknown word.
    if (GetParam().stored) store.values.insert(AppThemeModePreferenceNotifier::kKey, *GetParam().stored);
    EXPECT_EQ(scope[appThemeModePreferenceProvider].state().value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, ThemeRead, ::testing::ValuesIn(kThemeReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceNotifiersTest, SettingTheLanguageStoresItsCodeAndSystemAsAWord) {
    const std::pair<AppLocalePreference, const char*> expected[] = {
        {AppLocalePreference::german, "de"},     {AppLocalePreference::english, "en"},
        {AppLocalePreference::french, "fr"},     {AppLocalePreference::portuguese, "pt"},
        {AppLocalePreference::spanish, "es"},    {AppLocalePreference::arabic, "ar"},
        {AppLocalePreference::system, "system"},
    };
    auto& notifier = scope[appLocalePreferenceProvider];
    // All members go through the same notifier and key, so each step also shows that a setter
    // replaces what the previous one stored.
    for (const auto& [member, text] : expected) {
        SCOPED_TRACE(text);
        notifier.setPreference(member);
        EXPECT_EQ(store.values.value(AppLocalePreferenceNotifier::kKey), Value(QString(text)));
        EXPECT_EQ(notifier.state().value(), member);
        // What was stored reads back as the same member on the next start.
        EXPECT_EQ(AppLocalePreferenceNotifier(store).state().value(), member);
    }
}

TEST_F(PreferenceNotifiersTest, SettingTheThemeStoresItsWord) {
    auto& notifier = scope[appThemeModePreferenceProvider];
    // Attached once the notifier exists, so the count of one belongs to the setter alone.
    QSignalSpy changed(&notifier, &NotifierBase::changed);
    notifier.setPreference(AppThemeModePreference::system);
    EXPECT_EQ(store.values.value(AppThemeModePreferenceNotifier::kKey), Value(QString("system")));
    EXPECT_EQ(notifier.current(), AppThemeModePreference::system);
    EXPECT_EQ(changed.count(), 1);
}

struct WrongKindCase {
    const char* name;
    QString key;
    Value stored;
};

// Several values look convertible but must not be converted: the text "true" is not a boolean and
// the number 0 is not false. Where the default is on, the stored value suggests off, so a silent
// conversion would show up as a wrong current value.
const WrongKindCase kWrongKinds[] = {
    {"LocaleHoldsABoolean", AppLocalePreferenceNotifier::kKey, Value(true)},
    {"ThemeHoldsANumber", AppThemeModePreferenceNotifier::kKey, Value(qint64(2))},
    {"FullscreenHoldsAText", FullscreenPreferenceNotifier::kKey, Value(QString("true"))},
    {"SoundsHoldsAText", PosFeedbackPreferencesNotifier::kSoundsKey, Value(QString("false"))},
    {"HapticsHoldsANumber", PosFeedbackPreferencesNotifier::kHapticsKey, Value(qint64(0))},
    {"AnonymousUsageHoldsAText", AnonymousUsageService::kEnabledKey, Value(QString("false"))},
};

class WrongKind : public PreferenceNotifiersTest, public ::testing::WithParamInterface<WrongKindCase> {
protected:
    // The state of the one notifier that reads the key, as (failed, has value).
    std::pair<bool, bool> stateOfReader() {
        const QString& key = GetParam().key;
        // Generic because the states of the five notifiers have different value types; only the
        // two flags are needed for the comparison.
        auto describe = [](const auto& state) { return std::pair(state.hasError(), state.hasValue()); };
        if (key == AppLocalePreferenceNotifier::kKey)
            return describe(scope[appLocalePreferenceProvider].state());
        if (key == AppThemeModePreferenceNotifier::kKey)
            return describe(scope[appThemeModePreferenceProvider].state());
        if (key == FullscreenPreferenceNotifier::kKey)
            return describe(scope[fullscreenPreferenceProvider].state());
        if (key == AnonymousUsageService::kEnabledKey)
            return describe(scope[anonymousUsagePreferenceProvider].state());
        // The sounds and haptics keys both end up here, because one notifier loads the two of them
        // into a single record. A new key in the table needs its own branch above unless this
        // notifier reads it.
        return describe(scope[posFeedbackPreferencesProvider].state());
    }
};

TEST_P(WrongKind, IsAReadErrorAndReadersFallBackToTheDefaults) {
    store.values.insert(GetParam().key, GetParam().stored);
    // Failed and without a value: the default is not placed in the state, it is supplied by
    // current() below.
    EXPECT_EQ(stateOfReader(), std::pair(true, false));

    // Readers see the defaults meanwhile; the value stays as it was stored.
    EXPECT_EQ(scope[appLocalePreferenceProvider].current(), AppLocalePreference::system);
    EXPECT_EQ(scope[appThemeModePreferenceProvider].current(), AppThemeModePreference::light);
    EXPECT_FALSE(scope[fullscreenPreferenceProvider].current());
    EXPECT_EQ(scope[posFeedbackPreferencesProvider].current(), (PosFeedbackPreferences{true, true}));
    EXPECT_TRUE(scope[anonymousUsagePreferenceProvider].current());
    // Reading does not repair the store, so the unreadable value is still there until a setter
    // replaces it.
    EXPECT_EQ(store.values.value(GetParam().key), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(, WrongKind, ::testing::ValuesIn(kWrongKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceNotifiersTest, ASetterAfterAFailedReadOverwritesTheKeyAndGivesData) {
    store.values.insert(AppLocalePreferenceNotifier::kKey, Value(true));
    auto& notifier = scope[appLocalePreferenceProvider];
    // Makes sure the test starts from a failed read; otherwise the setter would merely replace
    // good data.
    ASSERT_TRUE(notifier.state().hasError());
    notifier.setPreference(AppLocalePreference::arabic);
    // The setter needs no earlier value, so one call turns the error state into data and replaces
    // the boolean in the store with "ar".
    EXPECT_FALSE(notifier.state().hasError());
    EXPECT_EQ(notifier.state().value(), AppLocalePreference::arabic);
    EXPECT_EQ(store.values.value(AppLocalePreferenceNotifier::kKey), Value(QString("ar")));
}

TEST_F(PreferenceNotifiersTest, AFailedWriteThrowsAndPublishesNothing) {
    store.values.insert(AppThemeModePreferenceNotifier::kKey, Value(QString("dark")));
    auto& theme = scope[appThemeModePreferenceProvider];
    auto& sounds = scope[posFeedbackPreferencesProvider];
    // Both notifiers are loaded before writes start to fail, so that the exceptions below come
    // from the setters.
    ASSERT_EQ(theme.current(), AppThemeModePreference::dark);
    ASSERT_TRUE(sounds.current().soundsEnabled);
    QSignalSpy themeChanged(&theme, &NotifierBase::changed);
    QSignalSpy soundsChanged(&sounds, &NotifierBase::changed);

    store.failWrites = true;
    // Both calls ask for something other than the current value, dark to light and on to off, so a
    // change published by mistake would be visible.
    EXPECT_THROW(theme.setPreference(AppThemeModePreference::light), std::runtime_error);
    EXPECT_THROW(sounds.setSoundsEnabled(false), std::runtime_error);
    EXPECT_EQ(theme.current(), AppThemeModePreference::dark);
    EXPECT_TRUE(sounds.current().soundsEnabled);
    // Counts cannot be negative, so a sum of zero means that neither notifier signalled.
    EXPECT_EQ(themeChanged.count() + soundsChanged.count(), 0);
}

TEST_F(PreferenceNotifiersTest, FullScreenIsStoredAndPublishedBeforeTheWindowChanges) {
    auto& notifier = scope[fullscreenPreferenceProvider];
    // Both flags start with the opposite of the expected result, so the test also fails if the
    // signal never arrives.
    bool storedWhenPublished = false;
    bool windowWhenPublished = true;
    // The slot runs inside setEnabled, at the moment of publishing, and samples the store and the
    // window there. After the call returns, the order of the steps could no longer be seen.
    QObject::connect(&notifier, &NotifierBase::changed, [&] {
        storedWhenPublished = store.values.value(FullscreenPreferenceNotifier::kKey) == Value(true);
        windowWhenPublished = windowManager.fullScreen;
    });
    notifier.setEnabled(true);
    EXPECT_TRUE(storedWhenPublished);
    EXPECT_FALSE(windowWhenPublished);
    EXPECT_EQ(windowManager.fullScreenRequests, QList<bool>{true});
    EXPECT_TRUE(notifier.current());
}

TEST_F(PreferenceNotifiersTest, ARefusedFullScreenKeepsTheChoiceForTheNextStart) {
    windowManager.failFullScreen = true;
    auto& notifier = scope[fullscreenPreferenceProvider];
    // The exception reaches the caller after the choice has been stored and published, and neither
    // is rolled back. The wish for full screen therefore stays on although the window is not.
    EXPECT_THROW(notifier.setEnabled(true), std::runtime_error);
    EXPECT_EQ(store.values.value(FullscreenPreferenceNotifier::kKey), Value(true));
    EXPECT_TRUE(notifier.current());
    EXPECT_FALSE(windowManager.fullScreen);
}

TEST_F(PreferenceNotifiersTest, AFeedbackSwitchChangesOnlyItsOwnField) {
    store.values.insert(PosFeedbackPreferencesNotifier::kSoundsKey, Value(false));
    auto& notifier = scope[posFeedbackPreferencesProvider];
    // Sounds were loaded as off and haptics took their default of on, so the record goes from
    // {false, true} to {false, false} and then to {true, false}.
    notifier.setHapticsEnabled(false);
    EXPECT_EQ(notifier.current(), (PosFeedbackPreferences{false, false}));
    notifier.setSoundsEnabled(true);
    EXPECT_EQ(notifier.current(), (PosFeedbackPreferences{true, false}));
    // Each field has its own key, so the second switch leaves the haptics entry at false.
    EXPECT_EQ(store.values.value(PosFeedbackPreferencesNotifier::kSoundsKey), Value(true));
    EXPECT_EQ(store.values.value(PosFeedbackPreferencesNotifier::kHapticsKey), Value(false));
}

TEST_F(PreferenceNotifiersTest, AFeedbackSwitchAfterAFailedLoadStartsFromTheDefaultRecord) {
    store.values.insert(PosFeedbackPreferencesNotifier::kSoundsKey, Value(QString("off")));
    auto& notifier = scope[posFeedbackPreferencesProvider];
    ASSERT_TRUE(notifier.state().hasError());
    // With no loaded record to copy from, the switch is applied to the default {true, true},
    // giving {true, false}, and the state becomes data. The unreadable sounds value does not block
    // a change to haptics.
    notifier.setHapticsEnabled(false);
    EXPECT_EQ(notifier.state().value(), (PosFeedbackPreferences{true, false}));
}

TEST_F(PreferenceNotifiersTest, SwitchingAnonymousUsageOffMarksTheDeletionPendingAndStartsIt) {
    RecordingUsageService service(store);
    // Built directly on the recording service instead of through the scope, so that the requests
    // can be inspected.
    AnonymousUsagePreferenceNotifier notifier(service);
    // Present from the start, so its absence at the end shows that switching off and on again
    // clears it.
    store.values.insert(AnonymousUsageService::kLastSentDayKey, Value(QString("2026-03-14")));

    notifier.setEnabled(false, AppConfig::restaurant());
    EXPECT_EQ(store.values.value(AnonymousUsageService::kEnabledKey), Value(false));
    EXPECT_EQ(store.values.value(AnonymousUsageService::kDeletionPendingKey), Value(true));
    EXPECT_EQ(service.requests, QStringList{"delete Quorvane Restaurant"});
    EXPECT_FALSE(notifier.current());

    // Switching on again withdraws the pending deletion and asks for a forced heartbeat. The other
    // edition's configuration shows that the request uses the one passed to this call: "Quorvane"
    // and not "Quorvane Restaurant".
    notifier.setEnabled(true, AppConfig::retail());
    EXPECT_EQ(store.values.value(AnonymousUsageService::kEnabledKey), Value(true));
    EXPECT_FALSE(store.values.contains(AnonymousUsageService::kDeletionPendingKey));
    EXPECT_FALSE(store.values.contains(AnonymousUsageService::kLastSentDayKey));
    EXPECT_EQ(service.requests, (QStringList{"delete Quorvane Restaurant", "heartbeat Quorvane forced"}));
    EXPECT_TRUE(notifier.current());
}

TEST_F(PreferenceNotifiersTest, AFailedAnonymousUsageWriteStartsNoRequestAndPublishesNothing) {
    RecordingUsageService service(store);
    AnonymousUsagePreferenceNotifier notifier(service);
    ASSERT_TRUE(notifier.current());
    store.failWrites = true;
    EXPECT_THROW(notifier.setEnabled(false, AppConfig::retail()), std::runtime_error);
    // The deletion request starts after the choice is stored, so a failed write must leave this
    // list empty.
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_TRUE(notifier.current());
}

} // namespace quorvane::test
