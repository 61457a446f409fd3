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
class PrintingService;
class ShareService;
class FileChooser;
class BluetoothPrinterChannel;
class CameraScanner;
class UsbSerialChannel;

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
    void setPrintingService(std::shared_ptr<PrintingService> service) { m_printing = std::move(service); }
    void setShareService(std::shared_ptr<ShareService> service) { m_share = std::move(service); }
    void setFileChooser(std::shared_ptr<FileChooser> chooser) { m_fileChooser = std::move(chooser); }
    void setBluetoothPrinterChannel(std::shared_ptr<BluetoothPrinterChannel> channel) {
        m_bluetoothPrinter = std::move(channel);
    }
    void setUsbSerialChannel(std::shared_ptr<UsbSerialChannel> channel) { m_usbSerial = std::move(channel); }
    void setCameraScanner(std::shared_ptr<CameraScanner> scanner) { m_cameraScanner = std::move(scanner); }

    // Throw std::logic_error when nothing is registered.
    PreferenceStore& preferences() const;
    WindowManager& windowManager() const;
    UiHost& uiHost() const;
    bool hasUiHost() const { return m_uiHost != nullptr; }
    // Optional: without them the program is silent and still.
    Audio* audio() const { return m_audio.get(); }
    Haptics* haptics() const { return m_haptics.get(); }

    // Throw PlatformMissingError when nothing is registered: printing and
    // sharing report that to the user instead of failing the program.
    PrintingService& printing() const;
    ShareService& share() const;
    // Where a platform has no save dialog, callers share the file instead.
    FileChooser& fileChooser() const;
    BluetoothPrinterChannel& bluetoothPrinter() const;
    UsbSerialChannel& usbSerial() const;
    // Without a registered camera the scanning pages get controllers that
    // report that none is there.
    CameraScanner& cameraScanner() const;

    // Forgets every plug-in (tests).
    void reset();

private:
    QStringList m_registered;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<WindowManager> m_windowManager;
    std::shared_ptr<UiHost> m_uiHost;
    std::shared_ptr<Audio> m_audio;
    std::shared_ptr<Haptics> m_haptics;
    std::shared_ptr<PrintingService> m_printing;
    std::shared_ptr<ShareService> m_share;
    std::shared_ptr<FileChooser> m_fileChooser;
    std::shared_ptr<BluetoothPrinterChannel> m_bluetoothPrinter;
    std::shared_ptr<UsbSerialChannel> m_usbSerial;
    std::shared_ptr<CameraScanner> m_cameraScanner;
};

} // namespace quorvane
