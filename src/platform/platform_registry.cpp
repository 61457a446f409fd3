#include "platform/platform_registry.h"

#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/preference_store.h"
#include "platform/ui_host.h"
#include "platform/window_manager.h"

#include <stdexcept>

namespace quorvane {

namespace {
template <typename T>
T& required(const std::shared_ptr<T>& plugin, const char* name) {
    if (!plugin) throw std::logic_error(std::string("No platform plug-in registered for ") + name);
    return *plugin;
}
} // namespace

PlatformRegistry& PlatformRegistry::instance() {
    static PlatformRegistry registry;
    return registry;
}

void PlatformRegistry::registrarFor(const QString& pluginName) {
    m_registered << pluginName;
}

PreferenceStore& PlatformRegistry::preferences() const {
    return required(m_preferences, "preferences");
}
WindowManager& PlatformRegistry::windowManager() const {
    return required(m_windowManager, "window manager");
}
UiHost& PlatformRegistry::uiHost() const {
    return required(m_uiHost, "user interface host");
}

void PlatformRegistry::reset() {
    *this = PlatformRegistry();
}

} // namespace quorvane
