#pragma once

#include "core/config/app_config.h"
#include "core/utils/printer_settings.h"
#include "core/widgets/app_snack_bar.h"
#include "features/business/domain/business_entity.h"
#include "features/sales/receipt/receipt_data.h"
#include "l10n/app_localizations.h"
#include "platform/bluetooth_printer_channel.h"
#include "platform/printing_service.h"

#include <QObject>

#include <functional>
#include <optional>

namespace quorvane {

class Clock;
class PreferenceStore;
class PrinterSettingsNotifier;

// Whether `text` is four dot-separated decimal numbers from 0 to 255
// (010 is 10): the address the printer is then dialled at.
bool isValidIpv4(const QString& text);
// Whether typing on could still make `text` such an address: digits and
// dots only, at most four parts, none above 255.
bool couldBecomeIpv4(const QString& text);

// Installed printers as the picker lists them: the default first, then by
// name without regard to case.
QList<InstalledPrinter> sortedInstalledPrinters(QList<InstalledPrinter> printers);

// The printer settings page without its widgets: a draft of the stored
// settings that nothing stores until Save, the checks shared by Save and
// Test print, and the two printer pickers. Outcomes come out as notices.
class PrinterSettingsController : public QObject {
    Q_OBJECT
public:
    using TestPrint = std::function<void(const ReceiptData& receipt, const PrinterSettings& settings,
                                         std::function<void()> done)>;
    using CurrentBusiness = std::function<std::optional<BusinessEntity>()>;

    struct Services {
        PrinterSettingsNotifier& notifier;
        const PreferenceStore& store;
        Clock& clock;
        CurrentBusiness currentBusiness;
        TestPrint testPrint;
        BluetoothPrinterChannel* bluetooth = nullptr; // the registered one when empty
        PrintingService* printing = nullptr;          // the registered one when empty
    };

    PrinterSettingsController(Services services, AppConfig config, AppLocalizations texts,
                              QObject* parent = nullptr);

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    bool hasTestPrint() const { return bool(m_services.testPrint); }
    void setTestPrint(TestPrint testPrint) { m_services.testPrint = std::move(testPrint); }
    const AppLocalizations& texts() const { return m_texts; }

    // Reads the stored settings into the draft.
    void load();

    const std::optional<PrinterSettings>& draft() const { return m_draft; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isPicking() const { return m_picking; }
    bool isTesting() const { return m_testing; }
    bool isBusy() const { return m_saving || m_picking || m_testing; }

    QString addressText() const { return m_addressText; }
    void setAddressText(const QString& text);
    // What the address field says: the address text when what is typed can
    // no longer become an address, or when Save or Test print refused it
    // and it was not edited since; else nothing.
    QString addressProblem() const;
    QString interfaceText() const { return m_interfaceText; }
    void setInterfaceText(const QString& text) { m_interfaceText = text; }

    // Draft edits; ignored while busy.
    void setConnectionType(PrinterConnectionType type);
    void setPaperSize(PrinterPaperSize size);
    void setReceiptTemplate(ReceiptTemplate receiptTemplate);

    // The draft as Save and Test print take it, or nothing after a warning.
    std::optional<PrinterSettings> validatedDraft();

    void save();
    void testPrint();
    ReceiptData buildTestReceipt() const;

    // Pickers: the controller fetches the list, the page lets the user pick
    // and hands the choice back (nothing for a dismissed list).
    void pickBluetoothPrinter();
    void chooseBluetoothDevice(const std::optional<BluetoothDeviceInfo>& device);
    void pickInstalledPrinter();
    void chooseInstalledPrinter(const std::optional<InstalledPrinter>& printer);

signals:
    void changed();
    void notice(AppSnackKind kind, const QString& message);
    void bluetoothDevicesReady(const QList<BluetoothDeviceInfo>& devices);
    void installedPrintersReady(const QList<InstalledPrinter>& printers);

private:
    void warn(const QString& message) { emit notice(AppSnackKind::warning, message); }
    void finishPicking();
    BluetoothPrinterChannel& bluetooth() const;
    PrintingService& printing() const;

    Services m_services;
    AppConfig m_config;
    AppLocalizations m_texts;
    std::optional<PrinterSettings> m_draft;
    QString m_addressText;
    bool m_addressRefused = false;
    QString m_interfaceText;
    bool m_loading = true;
    bool m_saving = false;
    bool m_picking = false;
    bool m_testing = false;
};

} // namespace quorvane
