#pragma once

#include "core/state/notifier.h"

#include <QString>

#include <optional>

namespace quorvane {

class PreferenceStore;

// Whether the sale screen plays its tones and haptic taps.
struct PosFeedbackPreferences {
    bool soundsEnabled = true;
    bool hapticsEnabled = true;

    PosFeedbackPreferences copyWith(std::optional<bool> sounds = std::nullopt,
                                    std::optional<bool> haptics = std::nullopt) const {
        return {sounds.value_or(soundsEnabled), haptics.value_or(hapticsEnabled)};
    }
    bool operator==(const PosFeedbackPreferences&) const = default;
};

class PosFeedbackPreferencesNotifier : public AsyncNotifier<PosFeedbackPreferences> {
    Q_OBJECT
public:
    static inline const QString kSoundsKey = QStringLiteral("quorvane_pos_sounds_enabled");
    static inline const QString kHapticsKey = QStringLiteral("quorvane_pos_haptics_enabled");

    explicit PosFeedbackPreferencesNotifier(PreferenceStore& store, QObject* parent = nullptr);

    PosFeedbackPreferences current() { return valueOr(PosFeedbackPreferences{}); }

    // Each stores its one switch, then publishes the current record with that
    // switch changed (the default record when the load failed).
    void setSoundsEnabled(bool enabled);
    void setHapticsEnabled(bool enabled);

protected:
    PosFeedbackPreferences build() override;

private:
    PreferenceStore& m_store;
};

} // namespace quorvane
