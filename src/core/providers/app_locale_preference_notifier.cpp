/*
 * Converts the language preference between its enum and the text kept in the preference store, and
 * publishes changes. One table serves both directions, so reading and writing use the same texts.
 * The notifier's build() reads through that table, and setPreference() writes through it before
 * publishing.
 */
#include "core/providers/app_locale_preference_notifier.h"

#include "platform/preference_store.h"

#include <array>
#include <utility>

namespace quorvane {

namespace {
// A new language needs its own row and a larger count; without the row storedText() gives
// "system", and the choice is lost at the next build().
constexpr std::array<std::pair<AppLocalePreference, const char*>, 7> kStoredTexts{{
    {AppLocalePreference::system, "system"},
    {AppLocalePreference::english, "en"},
    {AppLocalePreference::french, "fr"},
    {AppLocalePreference::portuguese, "pt"},
    {AppLocalePreference::spanish, "es"},
    {AppLocalePreference::arabic, "ar"},
    {AppLocalePreference::german, "de"},
}};
} // namespace

QString storedText(AppLocalePreference preference) {
    for (const auto& [member, text] : kStoredTexts)
        if (member == preference) return QString::fromLatin1(text);
    return QStringLiteral("system");
}

AppLocalePreference appLocalePreferenceFromStored(const std::optional<QString>& stored) {
    if (!stored) return AppLocalePreference::system;
    for (const auto& [member, text] : kStoredTexts)
        if (*stored == QLatin1String(text)) return member;
    return AppLocalePreference::system;
}

std::optional<QString> languageCodeOf(AppLocalePreference preference) {
    if (preference == AppLocalePreference::system) return std::nullopt;
    // The stored texts double as language codes: french gives "fr" both here and in the store.
    return storedText(preference);
}

AppLocalePreferenceNotifier::AppLocalePreferenceNotifier(PreferenceStore& store, QObject* parent)
    : AsyncNotifier(parent)
    , m_store(store) {}

AppLocalePreference AppLocalePreferenceNotifier::build() {
    return appLocalePreferenceFromStored(m_store.getString(kKey));
}

void AppLocalePreferenceNotifier::setPreference(AppLocalePreference preference) {
    m_store.setString(kKey, storedText(preference));
    publish(preference);
}

} // namespace quorvane

#include "moc_app_locale_preference_notifier.cpp"
