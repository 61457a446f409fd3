/*
 * Loads two independent stored switches as one record and writes each back under its own key.
 */
#include "core/providers/pos_feedback_preferences_notifier.h"

#include "platform/preference_store.h"

namespace quorvane {

PosFeedbackPreferencesNotifier::PosFeedbackPreferencesNotifier(PreferenceStore& store, QObject* parent)
    : AsyncNotifier(parent)
    , m_store(store) {}

PosFeedbackPreferences PosFeedbackPreferencesNotifier::build() {
    // A switch with no stored value counts as on, independently of the other.
    return PosFeedbackPreferences{m_store.getBool(kSoundsKey).value_or(true),
                                  m_store.getBool(kHapticsKey).value_or(true)};
}

void PosFeedbackPreferencesNotifier::setSoundsEnabled(bool enabled) {
    m_store.setBool(kSoundsKey, enabled);
    // The nullopt keeps the other switch: from {true, true}, setSoundsEnabled(false) publishes
    // {false, true}.
    publish(current().copyWith(enabled, std::nullopt));
}

void PosFeedbackPreferencesNotifier::setHapticsEnabled(bool enabled) {
    m_store.setBool(kHapticsKey, enabled);
    publish(current().copyWith(std::nullopt, enabled));
}

} // namespace quorvane

#include "moc_pos_feedback_preferences_notifier.cpp"
