/*
 * Converts the theme choice between its enum and the text kept in the preference store, and
 * publishes changes. The notifier loads through one conversion function and saves through the
 * other, so a text changed in one must change in both.
 */
#include "core/providers/app_theme_mode_preference_notifier.h"

#include "platform/preference_store.h"

namespace quorvane {

QString storedText(AppThemeModePreference preference) {
    switch (preference) {
    case AppThemeModePreference::dark:
        return QStringLiteral("dark");
    case AppThemeModePreference::system:
        return QStringLiteral("system");
    case AppThemeModePreference::light:
        // Leaves the switch for the final return, which also covers a value outside the enum.
        break;
    }
    return QStringLiteral("light");
}

AppThemeModePreference appThemeModePreferenceFromStored(const std::optional<QString>& stored) {
    // An empty optional equals no string, so a missing entry passes both tests and ends as light.
    if (stored == QStringLiteral("dark")) return AppThemeModePreference::dark;
    if (stored == QStringLiteral("system")) return AppThemeModePreference::system;
    return AppThemeModePreference::light;
}

AppThemeModePreferenceNotifier::AppThemeModePreferenceNotifier(PreferenceStore& store, QObject* parent)
    : AsyncNotifier(parent)
    , m_store(store) {}

AppThemeModePreference AppThemeModePreferenceNotifier::build() {
    return appThemeModePreferenceFromStored(m_store.getString(kKey));
}

void AppThemeModePreferenceNotifier::setPreference(AppThemeModePreference preference) {
    m_store.setString(kKey, storedText(preference));
    publish(preference);
}

} // namespace quorvane

#include "moc_app_theme_mode_preference_notifier.cpp"
