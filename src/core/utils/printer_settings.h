#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

class PreferenceStore;

enum class PrinterConnectionType { network, bluetooth, usb };
enum class PrinterPaperSize { mm58, mm80 };
enum class UsbDriverType { autoDetect, cdc, ch34x, cp210x, ftdi };
enum class ReceiptTemplate { classic, modern, minimal };

// Changes for PrinterSettings::copyWith; a field left empty keeps its value.
struct PrinterSettingsChanges {
    std::optional<PrinterConnectionType> connectionType = std::nullopt;
    std::optional<PrinterPaperSize> paperSize = std::nullopt;
    std::optional<QString> networkIpAddress = std::nullopt;
    bool clearNetworkIpAddress = false;
    std::optional<QString> bluetoothAddress = std::nullopt;
    std::optional<QString> bluetoothName = std::nullopt;
    std::optional<QString> usbDeviceId = std::nullopt;
    std::optional<QString> usbDeviceName = std::nullopt;
    std::optional<int> usbInterfaceNumber = std::nullopt;
    std::optional<ReceiptTemplate> receiptTemplate = std::nullopt;
};

// The device's one receipt printer setup, shared by every business. The
// addresses of all three connection kinds are kept side by side, so switching
// the kind back and forth loses nothing.
struct PrinterSettings {
    PrinterConnectionType connectionType = PrinterConnectionType::network;
    PrinterPaperSize paperSize = PrinterPaperSize::mm58;
    std::optional<QString> networkIpAddress;
    std::optional<QString> bluetoothAddress;
    std::optional<QString> bluetoothName;
    std::optional<QString> usbDeviceId; // "system-printer:" + URL for an installed printer
    std::optional<QString> usbDeviceName;
    UsbDriverType usbDriverType = UsbDriverType::autoDetect;
    int usbInterfaceNumber = -1; // -1: automatic
    ReceiptTemplate receiptTemplate = ReceiptTemplate::classic;

    // The driver type is never changed by a copy.
    PrinterSettings copyWith(const PrinterSettingsChanges& changes) const;

    bool operator==(const PrinterSettings&) const = default;
};

namespace printer_prefs {
inline const QString kConnectionType = QStringLiteral("quorvane_printer_connection_type");
inline const QString kPaperSize = QStringLiteral("quorvane_printer_paper_size");
inline const QString kNetworkIp = QStringLiteral("quorvane_printer_network_ip");
inline const QString kBluetoothAddress = QStringLiteral("quorvane_printer_bluetooth_address");
inline const QString kBluetoothName = QStringLiteral("quorvane_printer_bluetooth_name");
inline const QString kUsbDeviceId = QStringLiteral("quorvane_printer_usb_device_id");
inline const QString kUsbDeviceName = QStringLiteral("quorvane_printer_usb_device_name");
inline const QString kUsbDriverType = QStringLiteral("quorvane_printer_usb_driver_type");
inline const QString kUsbInterfaceNumber = QStringLiteral("quorvane_printer_usb_interface_number");
inline const QString kReceiptTemplate = QStringLiteral("quorvane_receipt_template");
} // namespace printer_prefs

// Stored texts of the enumerations.
QString storageText(PrinterConnectionType value);
QString storageText(PrinterPaperSize value);
QString storageText(UsbDriverType value);
QString storageText(ReceiptTemplate value);

// One part of a network printer's address read as a decimal number from 0
// to 255; leading zeros are allowed and change nothing ("010" is 10).
std::optional<int> ipv4AddressPartValue(QStringView part);
// The address a network printer is dialled at: four such parts joined by
// dots, nothing else. Other readers take "010" for octal 8 or "127.1" for
// 127.0.0.1, so a printer is only ever dialled at what this gives.
std::optional<quint32> printerIpv4Address(const QString& text);

// Unknown or missing stored values fall back to the defaults. A value of the
// wrong kind under a key reads as that key's default too, is logged, and its
// key is added to `wrongKindKeys` when given.
PrinterSettings loadPrinterSettingsFromPrefs(const PreferenceStore& store,
                                             QStringList* wrongKindKeys = nullptr);
PrinterSettings loadPrinterSettingsFromPrefs(); // the registered store

// Writes the ten keys in a fixed order, trimming texts and removing empty
// ones. A failed write throws and leaves the later keys as they were.
void savePrinterSettingsToPrefs(PreferenceStore& store, const PrinterSettings& settings);

} // namespace quorvane
