/*
 * Loads one stored on/off choice as an async value and passes a change on to the store, the
 * listeners and the window manager.
 */
#include "core/providers/fullscreen_preference_notifier.h"

#include "platform/preference_store.h"
#include "platform/window_manager.h"

namespace quorvane {

FullscreenPreferenceNotifier::FullscreenPreferenceNotifier(PreferenceStore& store,
                                                           WindowManager& windowManager, QObject* parent)
    : AsyncNotifier(parent)
    , m_store(store)
    , m_windowManager(windowManager) {}

bool FullscreenPreferenceNotifier::build() {
    // With no stored value the result is kDefault, so loading gives false.
    return m_store.getBool(kKey).value_or(kDefault);
}

void FullscreenPreferenceNotifier::setEnabled(bool enabled) {
    m_store.setBool(kKey, enabled);
    publish(enabled);
    m_windowManager.setFullScreen(enabled);
}

} // namespace quorvane

#include "moc_fullscreen_preference_notifier.cpp"
