#pragma once

#include "core/state/notifier.h"

#include <QString>

#include <optional>

namespace quorvane {

class PreferenceStore;

// The interface language the user picked; `system` follows the device.
enum class AppLocalePreference { system, english, french, portuguese, spanish, arabic, german };

// "system", "en", "fr", "pt", "es", "ar" or "de".
QString storedText(AppLocalePreference preference);
// Exact match of a stored text; anything else (and nothing) is `system`.
AppLocalePreference appLocalePreferenceFromStored(const std::optional<QString>& stored);
// The language code the preference fixes; none for `system`.
std::optional<QString> languageCodeOf(AppLocalePreference preference);

class AppLocalePreferenceNotifier : public AsyncNotifier<AppLocalePreference> {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("quorvane_locale_preference");
    static constexpr AppLocalePreference kDefault = AppLocalePreference::system;

    explicit AppLocalePreferenceNotifier(PreferenceStore& store, QObject* parent = nullptr);

    // The value, or the default while there is none.
    AppLocalePreference current() { return valueOr(kDefault); }

    // Writes the store, then publishes; a failed write throws and publishes nothing.
    void setPreference(AppLocalePreference preference);

protected:
    AppLocalePreference build() override;

private:
    PreferenceStore& m_store;
};

} // namespace quorvane
