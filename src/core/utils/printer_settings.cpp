/*
 * Moves the printer settings between the preference store and a PrinterSettings record. Loading
 * turns each stored text into an enumeration or a field; saving runs the other way through
 * storageText(). The words known to the reading functions and to storageText() must therefore
 * agree, or a saved choice comes back as its default. Apart from that path, printerIpv4Address()
 * decides strictly whether a text is an address of four decimal parts.
 */
#include "core/utils/printer_settings.h"

#include "platform/platform_registry.h"
#include "platform/preference_store.h"

#include <QDebug>

#include <limits>

namespace quorvane {

namespace {

// An empty optional equals no text, so a missing key ends at network just as an unknown word does.
// The match is exact: "USB" also reads as network.
PrinterConnectionType connectionTypeFromStorage(const std::optional<QString>& text) {
    if (text == QLatin1String("bluetooth")) return PrinterConnectionType::bluetooth;
    if (text == QLatin1String("usb")) return PrinterConnectionType::usb;
    return PrinterConnectionType::network;
}

PrinterPaperSize paperSizeFromStorage(const std::optional<QString>& text) {
    return text == QLatin1String("80") ? PrinterPaperSize::mm80 : PrinterPaperSize::mm58;
}

// The saved word "auto" has no line of its own: it reaches the last return as unknown texts do.
UsbDriverType usbDriverTypeFromStorage(const std::optional<QString>& text) {
    if (text == QLatin1String("cdc")) return UsbDriverType::cdc;
    if (text == QLatin1String("ch34x")) return UsbDriverType::ch34x;
    if (text == QLatin1String("cp210x")) return UsbDriverType::cp210x;
    if (text == QLatin1String("ftdi")) return UsbDriverType::ftdi;
    return UsbDriverType::autoDetect;
}

ReceiptTemplate receiptTemplateFromStorage(const std::optional<QString>& text) {
    if (text == QLatin1String("modern")) return ReceiptTemplate::modern;
    if (text == QLatin1String("minimal")) return ReceiptTemplate::minimal;
    return ReceiptTemplate::classic;
}

QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

} // namespace

PrinterSettings PrinterSettings::copyWith(const PrinterSettingsChanges& changes) const {
    PrinterSettings copy = *this;
    if (changes.connectionType) copy.connectionType = *changes.connectionType;
    if (changes.paperSize) copy.paperSize = *changes.paperSize;
    // An empty optional means "no change" here, so removing the address needs its own flag; the
    // flag wins when a new address is given as well.
    if (changes.clearNetworkIpAddress)
        copy.networkIpAddress.reset();
    else if (changes.networkIpAddress)
        copy.networkIpAddress = changes.networkIpAddress;
    // These four texts cannot be made missing through a copy. An empty text replaces the old one,
    // and saving then removes the key of an empty address or id.
    if (changes.bluetoothAddress) copy.bluetoothAddress = changes.bluetoothAddress;
    if (changes.bluetoothName) copy.bluetoothName = changes.bluetoothName;
    if (changes.usbDeviceId) copy.usbDeviceId = changes.usbDeviceId;
    if (changes.usbDeviceName) copy.usbDeviceName = changes.usbDeviceName;
    if (changes.usbInterfaceNumber) copy.usbInterfaceNumber = *changes.usbInterfaceNumber;
    if (changes.receiptTemplate) copy.receiptTemplate = *changes.receiptTemplate;
    return copy;
}

std::optional<int> ipv4AddressPartValue(QStringView part) {
    if (part.isEmpty()) return std::nullopt;
    int value = 0;
    for (const QChar c : part) {
        // Compared with the ASCII digits because QChar::isDigit() would also accept the digits of
        // other scripts.
        if (c < u'0' || c > u'9') return std::nullopt;
        // For "256" the value runs 2, 25, 256 and is refused. It never exceeds 2559 before the
        // check, so the int cannot overflow.
        value = value * 10 + (c.unicode() - u'0');
        // Stops before a long part could wrap round to a small number.
        if (value > 255) return std::nullopt;
    }
    return value;
}

std::optional<quint32> printerIpv4Address(const QString& text) {
    // split() keeps empty parts, so "1.2.3." gives four parts and is refused at the empty last
    // one.
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4) return std::nullopt;
    quint32 address = 0;
    for (const QStringView part : parts) {
        const std::optional<int> value = ipv4AddressPartValue(part);
        if (!value) return std::nullopt;
        address = address << 8 | quint32(*value);
    }
    return address;
}

QString storageText(PrinterConnectionType value) {
    switch (value) {
    case PrinterConnectionType::bluetooth:
        return QStringLiteral("bluetooth");
    case PrinterConnectionType::usb:
        return QStringLiteral("usb");
    case PrinterConnectionType::network:
        break;
    }
    return QStringLiteral("network");
}

QString storageText(PrinterPaperSize value) {
    return value == PrinterPaperSize::mm80 ? QStringLiteral("80") : QStringLiteral("58");
}

QString storageText(UsbDriverType value) {
    switch (value) {
    case UsbDriverType::cdc:
        return QStringLiteral("cdc");
    case UsbDriverType::ch34x:
        return QStringLiteral("ch34x");
    case UsbDriverType::cp210x:
        return QStringLiteral("cp210x");
    case UsbDriverType::ftdi:
        return QStringLiteral("ftdi");
    case UsbDriverType::autoDetect:
        break;
    }
    return QStringLiteral("auto");
}

QString storageText(ReceiptTemplate value) {
    switch (value) {
    case ReceiptTemplate::modern:
        return QStringLiteral("modern");
    case ReceiptTemplate::minimal:
        return QStringLiteral("minimal");
    case ReceiptTemplate::classic:
        break;
    }
    return QStringLiteral("classic");
}

PrinterSettings loadPrinterSettingsFromPrefs(const PreferenceStore& store, QStringList* wrongKindKeys) {
    using namespace printer_prefs;
    // A value of the wrong kind reads as missing, so one bad key cannot keep
    // the device from printing.
    const auto read = [&](const QString& key, auto getter) {
        try {
            return (store.*getter)(key);
        } catch (const PreferenceTypeError&) {
            qWarning().noquote() << "Printer setting" << key
                                 << "holds a value of another kind; using its default";
            if (wrongKindKeys) *wrongKindKeys << key;
            // An empty optional of the getter's own return type, so this one lambda serves both
            // texts and numbers.
            return decltype((store.*getter)(key))();
        }
    };
    const auto text = [&](const QString& key) { return read(key, &PreferenceStore::getString); };
    PrinterSettings settings;
    settings.connectionType = connectionTypeFromStorage(text(kConnectionType));
    settings.paperSize = paperSizeFromStorage(text(kPaperSize));
    // Addresses and names are taken as stored; nothing here checks that the printer's address can
    // be dialled.
    settings.networkIpAddress = text(kNetworkIp);
    settings.bluetoothAddress = text(kBluetoothAddress);
    settings.bluetoothName = text(kBluetoothName);
    settings.usbDeviceId = text(kUsbDeviceId);
    settings.usbDeviceName = text(kUsbDeviceName);
    settings.usbDriverType = usbDriverTypeFromStorage(text(kUsbDriverType));
    const qint64 interfaceNumber = read(kUsbInterfaceNumber, &PreferenceStore::getInt).value_or(-1);
    // The range is checked in 64 bits before narrowing: 4294967297 cast straight to int would come
    // out as interface 1.
    settings.usbInterfaceNumber =
        interfaceNumber < -1 || interfaceNumber > std::numeric_limits<int>::max() ? -1 : int(interfaceNumber);
    settings.receiptTemplate = receiptTemplateFromStorage(text(kReceiptTemplate));
    return settings;
}

PrinterSettings loadPrinterSettingsFromPrefs() {
    return loadPrinterSettingsFromPrefs(PlatformRegistry::instance().preferences());
}

void savePrinterSettingsToPrefs(PreferenceStore& store, const PrinterSettings& settings) {
    using namespace printer_prefs;
    store.setString(kConnectionType, storageText(settings.connectionType));
    store.setString(kPaperSize, storageText(settings.paperSize));

    // The address is trimmed but not parsed, so a text that printerIpv4Address() refuses is stored
    // as well.
    const QString ip = trimmedOrEmpty(settings.networkIpAddress);
    if (!ip.isEmpty())
        store.setString(kNetworkIp, ip);
    else
        store.remove(kNetworkIp);

    // The name follows its address: without an address both keys go, so no earlier device's name
    // stays behind. With one, a missing name is written as an empty text.
    const QString bluetooth = trimmedOrEmpty(settings.bluetoothAddress);
    if (!bluetooth.isEmpty()) {
        store.setString(kBluetoothAddress, bluetooth);
        store.setString(kBluetoothName, trimmedOrEmpty(settings.bluetoothName));
    } else {
        store.remove(kBluetoothAddress);
        store.remove(kBluetoothName);
    }

    // The same rule as for Bluetooth. The driver type and interface number below are written even
    // when no USB device is set.
    const QString usb = trimmedOrEmpty(settings.usbDeviceId);
    if (!usb.isEmpty()) {
        store.setString(kUsbDeviceId, usb);
        store.setString(kUsbDeviceName, trimmedOrEmpty(settings.usbDeviceName));
    } else {
        store.remove(kUsbDeviceId);
        store.remove(kUsbDeviceName);
    }

    store.setString(kUsbDriverType, storageText(settings.usbDriverType));
    store.setInt(kUsbInterfaceNumber, settings.usbInterfaceNumber);
    store.setString(kReceiptTemplate, storageText(settings.receiptTemplate));
}

} // namespace quorvane
