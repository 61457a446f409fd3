#include "platform/platform_registry.h"

#include "platform/audio.h"
#include "platform/bluetooth_printer_channel.h"
#include "platform/camera_scanner.h"
#include "platform/file_chooser.h"
#include "platform/haptics.h"
#include "platform/platform_failure.h"
#include "platform/preference_store.h"
#include "platform/printing_service.h"
#include "platform/share_service.h"
#include "platform/ui_host.h"
#include "platform/usb_serial_channel.h"
#include "platform/window_manager.h"

#include <stdexcept>

namespace quorvane {

namespace {
// For plug-ins the host must register before use; a gap here is a programming error.
template <typename T>
T& required(const std::shared_ptr<T>& plugin, const char* name) {
    if (!plugin) throw std::logic_error(std::string("No platform plug-in registered for ") + name);
    return *plugin;
}
// The name ends up in the error text, so "printing" reads "No implementation for printing".
template <typename T>
T& offered(const std::shared_ptr<T>& plugin, const char* name) {
    if (!plugin) throw PlatformMissingError(QString::fromLatin1(name));
    return *plugin;
}

// Never runs and never detects anything; it lets scanning pages work unchanged and show its error
// text.
class NoCameraController : public CameraScannerController {
public:
    void start() override {}
    void stop() override {}
    bool isRunning() const override { return false; }
    TorchState torchState() const override { return TorchState::unavailable; }
    void toggleTorch() override {}
    QString errorText() const override { return QStringLiteral("No camera found"); }
};

class NoCamera : public CameraScanner {
public:
    std::unique_ptr<CameraScannerController> createController() override {
        return std::make_unique<NoCameraController>();
    }
};
} // namespace

PlatformRegistry& PlatformRegistry::instance() {
    static PlatformRegistry registry;
    return registry;
}

// Names are appended as they come, so a plug-in that asks twice is listed twice.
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

PrintingService& PlatformRegistry::printing() const {
    return offered(m_printing, "printing");
}
ShareService& PlatformRegistry::share() const {
    return offered(m_share, "share");
}

FileChooser& PlatformRegistry::fileChooser() const {
    return offered(m_fileChooser, "file chooser");
}
BluetoothPrinterChannel& PlatformRegistry::bluetoothPrinter() const {
    return offered(m_bluetoothPrinter, "bluetooth_printer");
}
// The static fallback has no state, so all callers can share it, and each createController() call
// still makes a new controller.
CameraScanner& PlatformRegistry::cameraScanner() const {
    static NoCamera none;
    return m_cameraScanner ? *m_cameraScanner : none;
}
UsbSerialChannel& PlatformRegistry::usbSerial() const {
    return offered(m_usbSerial, "usb_serial");
}

// Assigning an empty registry drops its shared pointers and the recorded names. References
// obtained earlier stay valid only if something else still holds the plug-in.
void PlatformRegistry::reset() {
    *this = PlatformRegistry();
}

} // namespace quorvane
