#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace quorvane {

class Audio;
class Haptics;
class PreferenceStore;
class WindowManager;
class UiHost;

// Where the host program registers the platform plug-ins and the application
// finds them. One per process; tests install fakes.
class PlatformRegistry {
public:
    static PlatformRegistry& instance();

    // Order in which plug-ins asked for their registrar, for diagnostics.
    void registrarFor(const QString& pluginName);
    QStringList registeredPlugins() const { return m_registered; }

    void setPreferenceStore(std::shared_ptr<PreferenceStore> store) { m_preferences = std::move(store); }
    void setWindowManager(std::shared_ptr<WindowManager> manager) { m_windowManager = std::move(manager); }
    void setUiHost(std::shared_ptr<UiHost> host) { m_uiHost = std::move(host); }
    void setAudio(std::shared_ptr<Audio> audio) { m_audio = std::move(audio); }
    void setHaptics(std::shared_ptr<Haptics> haptics) { m_haptics = std::move(haptics); }

    // Throw std::logic_error when nothing is registered.
    PreferenceStore& preferences() const;
    WindowManager& windowManager() const;
    UiHost& uiHost() const;
    bool hasUiHost() const { return m_uiHost != nullptr; }
    // Optional: without them the program is silent and still.
    Audio* audio() const { return m_audio.get(); }
    Haptics* haptics() const { return m_haptics.get(); }

    // Forgets every plug-in (tests).
    void reset();

private:
    QStringList m_registered;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<WindowManager> m_windowManager;
    std::shared_ptr<UiHost> m_uiHost;
    std::shared_ptr<Audio> m_audio;
    std::shared_ptr<Haptics> m_haptics;
};

} // namespace quorvane
