/*
 * Runs the printer form as a small state machine around one draft. load() fills the draft, the
 * setters and the two pickers change it, and validatedDraft() merges it with the typed text before
 * save() or testPrint() hands it on. The saving, picking and testing flags together make the
 * controller busy, which locks out a second action until the first one ends. A listener is
 * expected to read the state again on changed(); messages for the user travel separately through
 * notice().
 */
#include "features/printer_settings/presentation/printer_settings_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/clock.h"
#include "core/utils/printer_settings_notifier.h"
#include "core/utils/sale_number_display.h"
#include "features/sales/receipt/receipt_formatter.h"
#include "features/sales/receipt/receipt_print_actions.h"
#include "platform/platform_registry.h"

#include <QPointer>

#include <algorithm>

namespace quorvane {

namespace {

bool blank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

} // namespace

bool isValidIpv4(const QString& text) {
    return printerIpv4Address(text).has_value();
}

bool couldBecomeIpv4(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() > 4) return false;
    // Empty parts pass because split() keeps them: "192.168." gives 192, 168 and an empty part
    // that may still be typed, and empty text gives one empty part.
    for (const QString& part : parts)
        if (!part.isEmpty() && !ipv4AddressPartValue(part)) return false;
    return true;
}

QString PrinterSettingsController::addressProblem() const {
    const QString address = m_addressText.trimmed();
    if (m_addressRefused || !couldBecomeIpv4(address)) return m_texts.enterValidIpv4();
    return QString();
}

// Editing withdraws an earlier refusal. No changed() is sent, so the caller has to ask
// addressProblem() again itself.
void PrinterSettingsController::setAddressText(const QString& text) {
    m_addressText = text;
    m_addressRefused = false;
}

QList<InstalledPrinter> sortedInstalledPrinters(QList<InstalledPrinter> printers) {
    // Stable, so printers whose names differ by case alone keep the order they arrived in.
    std::stable_sort(printers.begin(), printers.end(),
                     [](const InstalledPrinter& a, const InstalledPrinter& b) {
                         // Decides alone when just one of the two is the default: a default
                         // "Zebra" goes before "alpha", which goes before "Beta".
                         if (a.isDefault != b.isDefault) return a.isDefault;
                         return a.name.toLower() < b.name.toLower();
                     });
    return printers;
}

PrinterSettingsController::PrinterSettingsController(Services services, AppConfig config,
                                                     AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_config(std::move(config))
    , m_texts(texts) {}

BluetoothPrinterChannel& PrinterSettingsController::bluetooth() const {
    return m_services.bluetooth ? *m_services.bluetooth : PlatformRegistry::instance().bluetoothPrinter();
}

PrintingService& PrinterSettingsController::printing() const {
    return m_services.printing ? *m_services.printing : PlatformRegistry::instance().printing();
}

void PrinterSettingsController::load() {
    QStringList wrongKind;
    const PrinterSettings settings = loadPrinterSettingsFromPrefs(m_services.store, &wrongKind);
    m_draft = settings;
    m_addressText = settings.networkIpAddress.value_or(QString());
    m_interfaceText = QString::number(settings.usbInterfaceNumber);
    m_loading = false;
    emit changed();
    // The page still opens, on the defaults of the unreadable keys.
    if (!wrongKind.isEmpty())
        emit notice(AppSnackKind::error,
                    m_texts.unexpectedError(QStringLiteral("Stored printer settings could not be read (%1); "
                                                           "their defaults are shown.")
                                                .arg(wrongKind.join(QStringLiteral(", ")))));
}

// Leaves the draft alone while an action runs, and before load() has made one.
void PrinterSettingsController::setConnectionType(PrinterConnectionType type) {
    if (!m_draft || isBusy()) return;
    m_draft = m_draft->copyWith({.connectionType = type});
    emit changed();
}

void PrinterSettingsController::setPaperSize(PrinterPaperSize size) {
    if (!m_draft || isBusy()) return;
    m_draft = m_draft->copyWith({.paperSize = size});
    emit changed();
}

void PrinterSettingsController::setReceiptTemplate(ReceiptTemplate receiptTemplate) {
    if (!m_draft || isBusy()) return;
    m_draft = m_draft->copyWith({.receiptTemplate = receiptTemplate});
    emit changed();
}

// Merges the typed address and interface number into a copy and leaves m_draft as it is. The first
// failed check ends it, so one attempt gives one warning.
std::optional<PrinterSettings> PrinterSettingsController::validatedDraft() {
    const PrinterSettings draft = m_draft.value_or(PrinterSettings{});
    const QString address = m_addressText.trimmed();
    // Checked whatever the connection type, so a half-typed address also stops a Bluetooth or USB
    // draft; an empty one passes here.
    if (!address.isEmpty() && !isValidIpv4(address)) {
        // A short address such as 127.1 could still grow into one while
        // typed; once refused, the field says so as well as the warning.
        m_addressRefused = true;
        emit changed();
        warn(m_texts.enterValidIpv4());
        return std::nullopt;
    }
    bool ok = false;
    // toInt() reports failure for empty text, stray letters and numbers beyond int. Of the rest,
    // -1 and up pass and -2 is refused.
    const int interfaceNumber = m_interfaceText.trimmed().toInt(&ok);
    if (!ok || interfaceNumber < -1) {
        warn(m_texts.usbInterfaceValidation());
        return std::nullopt;
    }
    if (draft.connectionType == PrinterConnectionType::network && address.isEmpty()) {
        warn(m_texts.enterValidPrinterIp());
        return std::nullopt;
    }
    if (draft.connectionType == PrinterConnectionType::bluetooth && blank(draft.bluetoothAddress)) {
        warn(m_texts.selectBluetoothPrinterBeforeSaving());
        return std::nullopt;
    }
    if (draft.connectionType == PrinterConnectionType::usb && blank(draft.usbDeviceId)) {
        warn(m_texts.selectUsbPrinterBeforeSaving());
        return std::nullopt;
    }
    // An emptied field has to be stated as a clear, because the draft may still carry the address
    // it was loaded with.
    PrinterSettingsChanges changes;
    if (address.isEmpty())
        changes.clearNetworkIpAddress = true;
    else
        changes.networkIpAddress = address;
    changes.usbInterfaceNumber = interfaceNumber;
    return draft.copyWith(changes);
}

void PrinterSettingsController::save() {
    if (isBusy()) return;
    const std::optional<PrinterSettings> settings = validatedDraft();
    if (!settings) return;
    // The flag goes up after validation, so a refused draft does not leave the form locked.
    m_saving = true;
    emit changed();
    try {
        m_services.notifier.applyPrinterSettings(*settings);
        // Reached when the call above did not throw; after a failure the draft keeps its earlier
        // values and the typed text stays for another try.
        m_draft = *settings;
        emit notice(AppSnackKind::success, m_texts.printerSettingsSaved());
    } catch (const std::exception& e) {
        emit notice(AppSnackKind::error, m_texts.couldNotSavePrinterSettings(QString::fromUtf8(e.what())));
    }
    m_saving = false;
    emit changed();
}

ReceiptData PrinterSettingsController::buildTestReceipt() const {
    const QDateTime now = m_services.clock.now();
    ReceiptData receipt;
    std::optional<BusinessEntity> business =
        m_services.currentBusiness ? m_services.currentBusiness() : std::nullopt;
    if (!business) {
        business = BusinessEntity{};
        business->id = QStringLiteral("test-business");
        business->name = m_config.brandText(m_texts.printerTestStore());
        business->currency = QStringLiteral("USD");
        business->minStockQuantityAlert = 10;
        business->createdAt = now;
    }
    receipt.business = *business;
    receipt.saleNumber = testPrintSaleNumber();
    receipt.date = now;
    receipt.lines = {ReceiptLine{m_texts.printerTestItem(), 1, 1, 1}};
    receipt.subtotal = 1;
    receipt.total = 1;
    receipt.paymentMethodLabel = m_texts.cash();
    receipt.labels = ReceiptFormatter::localizedLabels(m_texts, m_config);
    return receipt;
}

void PrinterSettingsController::testPrint() {
    if (isBusy()) return;
    const std::optional<PrinterSettings> settings = validatedDraft();
    if (!settings) return;
    m_testing = true;
    emit changed();
    // The print may finish after the controller is gone; the QPointer is then null and the
    // callback does nothing. While the controller lives, done must be called, or m_testing keeps
    // it busy.
    const QPointer<PrinterSettingsController> self(this);
    m_services.testPrint(buildTestReceipt(), *settings, [self] {
        if (!self) return;
        self->m_testing = false;
        emit self->changed();
    });
}

// Ends a pick started by either picker. Each way out of a pick has to come through here, or the
// controller stays busy.
void PrinterSettingsController::finishPicking() {
    m_picking = false;
    emit changed();
}

// m_picking stays up from here until the page answers through chooseBluetoothDevice(), so a second
// list cannot be opened over the first. Failures, an empty list and missing permission end the
// pick early.
void PrinterSettingsController::pickBluetoothPrinter() {
    if (isBusy() || !m_draft) return;
    m_picking = true;
    emit changed();
    try {
        BluetoothPrinterChannel& channel = bluetooth();
        // Failures reach this callback as an exception_ptr, while a throw from the channel itself
        // lands in the catch below.
        const auto listed = [self = QPointer<PrinterSettingsController>(this)](
                                QList<BluetoothDeviceInfo> devices, std::exception_ptr error) {
            if (!self) return;
            if (error) {
                emit self->notice(AppSnackKind::error,
                                  self->m_texts.couldNotLoadBluetoothPrinters(errorText(error)));
                self->finishPicking();
                return;
            }
            if (devices.isEmpty()) {
                self->warn(self->m_texts.noPairedBluetoothDevices());
                self->finishPicking();
                return;
            }
            emit self->bluetoothDevicesReady(devices);
        };
        if (!channel.isPermissionGranted()) {
            // Asking for the list lets the system ask for the permission.
            channel.pairedDevices([](QList<BluetoothDeviceInfo>, std::exception_ptr) {});
            // Asked again at once: if the permission is still lacking, this attempt ends and the
            // user has to start another.
            if (!channel.isPermissionGranted()) {
                warn(m_texts.bluetoothPermissionRequired());
                finishPicking();
                return;
            }
        }
        if (!channel.isBluetoothOn()) {
            warn(m_texts.enableBluetoothFirst());
            finishPicking();
            return;
        }
        channel.pairedDevices(listed);
    } catch (const std::exception& e) {
        emit notice(AppSnackKind::error, m_texts.couldNotLoadBluetoothPrinters(QString::fromUtf8(e.what())));
        finishPicking();
    }
}

// An empty device means the list was dismissed: the draft stays, but the pick still has to be
// closed.
void PrinterSettingsController::chooseBluetoothDevice(const std::optional<BluetoothDeviceInfo>& device) {
    if (device && m_draft) {
        const QString name = device->name.trimmed().isEmpty() ? device->address : device->name;
        m_draft = m_draft->copyWith({.bluetoothAddress = device->address, .bluetoothName = name});
        emit notice(AppSnackKind::success, m_texts.bluetoothPrinterSelectedSaveToApply());
    }
    finishPicking();
}

void PrinterSettingsController::pickInstalledPrinter() {
    if (isBusy() || !m_draft) return;
    m_picking = true;
    emit changed();
    try {
        PrintingService& service = printing();
        bool canList = false;
        // A throw from the query counts as not being able to list, so the user gets the plain
        // warning and not the error from the outer catch.
        try {
            canList = service.canListPrinters();
        } catch (...) {
            canList = false;
        }
        if (!canList) {
            warn(m_texts.usbPrintersSupportedPlatforms());
            finishPicking();
            return;
        }
        const QList<InstalledPrinter> printers = sortedInstalledPrinters(service.listPrinters());
        if (printers.isEmpty()) {
            warn(m_texts.noUsbPrintersDetected());
            finishPicking();
            return;
        }
        emit installedPrintersReady(printers);
    } catch (const std::exception& e) {
        emit notice(AppSnackKind::error, m_texts.couldNotLoadUsbPrinters(QString::fromUtf8(e.what())));
        finishPicking();
    }
}

// An unavailable printer is passed over like a dismissed list.
void PrinterSettingsController::chooseInstalledPrinter(const std::optional<InstalledPrinter>& printer) {
    if (printer && m_draft && printer->isAvailable) {
        // The draft takes an id made from the url, with the name kept beside it for display;
        // nothing is stored until save().
        m_draft = m_draft->copyWith(
            {.usbDeviceId = systemUsbPrinterId(printer->url), .usbDeviceName = printer->name});
        emit notice(AppSnackKind::success, m_texts.usbPrinterSelectedSaveToApply());
    }
    finishPicking();
}

} // namespace quorvane

#include "moc_printer_settings_controller.cpp"
