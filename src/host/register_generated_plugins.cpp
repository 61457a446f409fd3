#include "register_generated_plugins.h"

#include "core/config/app_paths.h"
#include "main_window.h"
#include "platform/linux/file_chooser_dialog.h"
#include "platform/linux/file_share_service.h"
#include "platform/linux/json_preference_store.h"
#include "platform/linux/no_haptics.h"
#include "platform/linux/qt_audio.h"
#include "platform/linux/qt_bluetooth_printer_channel.h"
#include "platform/linux/qt_camera_scanner.h"
#include "platform/linux/qt_printing_service.h"
#include "platform/linux/qt_usb_serial_channel.h"
#include "platform/linux/widget_window_manager.h"
#include "platform/platform_registry.h"

#include <memory>

namespace quorvane {

void RegisterGeneratedPlugins(PlatformRegistry& registry, MainWindow& window) {
    registry.registrarFor(QStringLiteral("audio"));
    registry.setAudio(std::make_shared<QtAudio>());
    registry.registrarFor(QStringLiteral("file_chooser"));
    registry.setFileChooser(std::make_shared<FileChooserDialog>());
    registry.registrarFor(QStringLiteral("camera_scanner"));
    registry.setCameraScanner(std::make_shared<QtCameraScanner>());
    registry.registrarFor(QStringLiteral("bluetooth_printer"));
    registry.setBluetoothPrinterChannel(std::make_shared<QtBluetoothPrinterChannel>());
    // USB serial printers go with the Bluetooth ones: no plug-in name of its own.
    registry.setUsbSerialChannel(std::make_shared<QtUsbSerialChannel>());
    registry.registrarFor(QStringLiteral("printing"));
    registry.setPrintingService(std::make_shared<QtPrintingService>());
    registry.registrarFor(QStringLiteral("screen_info"));
    registry.registrarFor(QStringLiteral("share"));
    registry.setShareService(std::make_shared<FileShareService>());

    registry.registrarFor(QStringLiteral("preferences"));
    registry.setPreferenceStore(std::make_shared<JsonPreferenceStore>(preferencesFilePath()));

    registry.registrarFor(QStringLiteral("sqlite")); // registrar only: the library is linked directly
    registry.registrarFor(QStringLiteral("url_launcher"));

    // Haptics belong to the toolkit, not to a plug-in.
    registry.setHaptics(std::make_shared<NoHaptics>());

    registry.registrarFor(QStringLiteral("window_manager"));
    registry.setWindowManager(std::make_shared<WidgetWindowManager>(&window));
    // The window is owned by main(); the registry only borrows it.
    registry.setUiHost(std::shared_ptr<UiHost>(&window, [](UiHost*) {}));
}

} // namespace quorvane
