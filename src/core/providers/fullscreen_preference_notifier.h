#pragma once

#include "core/state/notifier.h"

#include <QString>

namespace quorvane {

class PreferenceStore;
class WindowManager;

class FullscreenPreferenceNotifier : public AsyncNotifier<bool> {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("quorvane_fullscreen_enabled");
    static constexpr bool kDefault = false;

    FullscreenPreferenceNotifier(PreferenceStore& store, WindowManager& windowManager,
                                 QObject* parent = nullptr);

    bool current() { return valueOr(kDefault); }

    // Stores and publishes the switch, then asks the window manager. When the
    // window manager fails the choice is kept (the next start applies it) and
    // the failure reaches the caller.
    void setEnabled(bool enabled);

protected:
    bool build() override;

private:
    PreferenceStore& m_store;
    WindowManager& m_windowManager;
};

} // namespace quorvane
