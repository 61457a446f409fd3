#pragma once

#include "core/widgets/app_screen.h"
#include "features/printer_settings/presentation/printer_settings_controller.h"

#include <memory>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace quorvane {

class AppButton;
class AppCard;
class AppComboBox;
class AppFieldFrame;
class AppTitleBar;
class AppScope;
class AppTextField;
class ReceiptTemplatePicker;

// The device's receipt printer: connection, paper, receipt layout, the
// printer itself and a test print, all on a draft saved only by Save.
class PrinterSettingsScreen : public AppScreen {
    Q_OBJECT
public:
    // Width from which the page shows its side card instead of a bottom bar.
    static constexpr int kWideLayoutWidth = 980;

    explicit PrinterSettingsScreen(AppScope& scope, QWidget* parent = nullptr);
    // Test print and the current business come from `services`; empty
    // channels are the registered ones.
    PrinterSettingsScreen(PrinterSettingsController::Services services, AppConfig config,
                          QWidget* parent = nullptr);
    ~PrinterSettingsScreen() override;

    PrinterSettingsController& controller() { return *m_controller; }

signals:
    void closeRequested();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void redraw();
    void applyWidth();
    void openBluetoothSheet(const QList<BluetoothDeviceInfo>& devices);
    void openPrinterSheet(const QList<InstalledPrinter>& printers);

    struct Holder;
    std::unique_ptr<Holder> m_holder; // keeps the business watch alive
    PrinterSettingsController* m_controller = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_formPage = nullptr;
    AppTitleBar* m_titleBar = nullptr;
    AppCard* m_sideCard = nullptr;
    QLabel* m_sideTitle = nullptr;
    QLabel* m_sideText = nullptr;
    AppButton* m_sideSave = nullptr;
    QLabel* m_intro = nullptr;
    AppComboBox* m_connection = nullptr;
    AppFieldFrame* m_connectionFrame = nullptr;
    AppComboBox* m_paper = nullptr;
    AppFieldFrame* m_paperFrame = nullptr;
    ReceiptTemplatePicker* m_templates = nullptr;
    AppTextField* m_address = nullptr;
    QWidget* m_bluetoothSection = nullptr;
    QLabel* m_bluetoothTitle = nullptr;
    QLabel* m_bluetoothValue = nullptr;
    AppButton* m_bluetoothSearch = nullptr;
    QWidget* m_usbSection = nullptr;
    QLabel* m_usbTitle = nullptr;
    QLabel* m_usbValue = nullptr;
    AppButton* m_usbShow = nullptr;
    QLabel* m_note = nullptr;
    AppButton* m_testPrint = nullptr;
    QWidget* m_bottomBar = nullptr;
    AppButton* m_bottomSave = nullptr;
};

} // namespace quorvane
