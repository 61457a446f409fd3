#pragma once

#include "core/state/notifier.h"

#include <QString>

#include <optional>

namespace quorvane {

class PreferenceStore;

// Light, dark, or `system` to follow the desktop.
enum class AppThemeModePreference { light, dark, system };

// "light", "dark" or "system".
QString storedText(AppThemeModePreference preference);
// "dark" and "system" exactly; anything else (and nothing) is `light`.
AppThemeModePreference appThemeModePreferenceFromStored(const std::optional<QString>& stored);

class AppThemeModePreferenceNotifier : public AsyncNotifier<AppThemeModePreference> {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("quorvane_theme_mode_preference");
    static constexpr AppThemeModePreference kDefault = AppThemeModePreference::light;

    explicit AppThemeModePreferenceNotifier(PreferenceStore& store, QObject* parent = nullptr);

    AppThemeModePreference current() { return valueOr(kDefault); }

    // Writes the store, then publishes; a failed write throws and publishes nothing.
    void setPreference(AppThemeModePreference preference);

protected:
    AppThemeModePreference build() override;

private:
    PreferenceStore& m_store;
};

} // namespace quorvane
