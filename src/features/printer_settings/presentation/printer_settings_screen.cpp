/*
 * Builds the printer form from widgets and keeps it in step with a PrinterSettingsController that
 * it owns. User actions go to the controller, which answers with changed(), and redraw() then
 * copies the state back into the widgets; the text of the address field is the exception and is
 * filled once after loading. The two pickers come back as signals that open a bottom sheet, and
 * closing the sheet returns the choice. Both constructors must create the controller before
 * build(), and build() connects the signals before it loads.
 */
#include "features/printer_settings/presentation/printer_settings_screen.h"

#include "core/providers/preference_providers.h"
#include "core/state/app_scope.h"
#include "core/utils/printer_settings_notifier.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/printer_settings/presentation/receipt_template_picker.h"
#include "features/sales/receipt/receipt_print_actions.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Room for the side card and the form together: 320 + 760 is 1080, which leaves 100 for margins
// and the gap between them.
constexpr int kMaxWideWidth = 1180;
constexpr int kSettingsCardWidth = 320;
constexpr int kMaxFormWidth = 760;

QLabel* wrappedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // Printer and device names come from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Keeps the business watch alive along with the screen. The constructor that takes ready services
// leaves m_holder null, as its caller may bring a business reader of its own.
struct PrinterSettingsScreen::Holder {
    Watch<std::optional<BusinessEntity>> business;
};

PrinterSettingsScreen::PrinterSettingsScreen(AppScope& scope, QWidget* parent)
    : AppScreen(parent)
    , m_holder(std::make_unique<Holder>()) {
    m_holder->business = scope[effectiveBusinessProvider].watch();
    // The lambda below takes this plain pointer, so the business is read when a test receipt is
    // built and not fixed now; the Holder must outlive such a call.
    Holder* holder = m_holder.get();
    // The order follows the fields of Services. The empty testPrint makes build() supply one, and
    // the two channel pointers left out stay null, which sends the controller to the registry.
    PrinterSettingsController::Services services{
        scope[printerSettingsProvider],
        scope.preferenceStore(),
        scope.clock(),
        [holder] { return holder->business.value().valueOr(std::nullopt); },
        {},
    };
    m_controller =
        new PrinterSettingsController(std::move(services), scope.appConfigProvider(), textsFor(this), this);
    build();
}

// Takes ready services, so that the page can be run without an AppScope; a testPrint given here is
// kept by build().
PrinterSettingsScreen::PrinterSettingsScreen(PrinterSettingsController::Services services, AppConfig config,
                                             QWidget* parent)
    : AppScreen(parent) {
    m_controller =
        new PrinterSettingsController(std::move(services), std::move(config), textsFor(this), this);
    build();
}

// Defined here because unique_ptr needs the complete Holder to delete it, and the type is complete
// in this source file.
PrinterSettingsScreen::~PrinterSettingsScreen() = default;

// Runs once, from either constructor, with m_controller already set. It lays out two stacked
// pages, wires the controller, and loads last.
void PrinterSettingsScreen::build() {
    setObjectName(QStringLiteral("printerSettingsScreen"));
    if (!m_controller->hasTestPrint()) {
        // The print may outlast the page, so the receipt function gets a QPointer that turns null
        // when the screen is deleted. done is called whatever the reported result, which ends the
        // controller's testing state.
        const QPointer<PrinterSettingsScreen> self(this);
        m_controller->setTestPrint(
            [self](const ReceiptData& receipt, const PrinterSettings& settings, std::function<void()> done) {
                printReceiptWithSelectedPrinterOrNotify(self, receipt, settings,
                                                        [done](ReceiptPrintResult) { done(); });
            });
    }

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_titleBar = new AppTitleBar(QStringLiteral("printerSettings"), AppTitleBar::Back::shown, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, &PrinterSettingsScreen::closeRequested);
    page->addWidget(m_titleBar);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    page->addWidget(body, 1);

    m_loadingPage = new QWidget(body);
    m_loadingPage->setObjectName(QStringLiteral("printerSettingsLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loadingPage);
    auto* spinner = new QProgressBar(m_loadingPage);
    // Equal limits of 0 put QProgressBar into its moving busy state, as there is no progress to
    // report.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loadingLayout->addStretch();
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    m_stack->addWidget(m_loadingPage);

    m_formPage = new QWidget(body);
    auto* formPageLayout = new QVBoxLayout(m_formPage);
    formPageLayout->setContentsMargins(0, 0, 0, 0);
    formPageLayout->setSpacing(0);
    m_stack->addWidget(m_formPage);

    auto* wide = new QWidget(m_formPage);
    auto* wideRow = new QHBoxLayout(wide);
    wideRow->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, 0);
    wideRow->setSpacing(AppSpacing::xl);
    wide->setMaximumWidth(kMaxWideWidth);
    wide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The row has stretch 1 and takes the width up to its maximum of 1180. Beyond that the two
    // zero stretches share the rest: at 1400 they get 110 each, which centres the row.
    auto* centred = new QHBoxLayout;
    centred->addStretch(0);
    centred->addWidget(wide, 1);
    centred->addStretch(0);
    formPageLayout->addLayout(centred, 1);

    m_sideCard = new AppCard(wide);
    m_sideCard->setObjectName(QStringLiteral("printerSettingsSideCard"));
    m_sideCard->setFixedWidth(kSettingsCardWidth);
    auto* side = new QVBoxLayout(m_sideCard);
    side->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
    side->setSpacing(AppSpacing::md);
    side->addWidget(new AppIconView(
        AppIconKind::printer, 40, [](const AppThemeData& t) { return t.colors.primary; }, m_sideCard));
    m_sideTitle = wrappedLabel(m_sideCard, "printerSettingsSideTitle");
    side->addWidget(m_sideTitle);
    m_sideText = wrappedLabel(m_sideCard, "printerSettingsSideText");
    side->addWidget(m_sideText);
    m_sideSave = new AppButton(QString(), AppButton::Variant::filled, m_sideCard);
    m_sideSave->setObjectName(QStringLiteral("printerSettingsSideSave"));
    side->addWidget(m_sideSave);
    side->addStretch();
    wideRow->addWidget(m_sideCard, 0, Qt::AlignTop);

    auto* column = new QWidget;
    auto* form = new QVBoxLayout(column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(AppSpacing::lg);
    auto* scroll = new AppScrollingPage(column, kMaxFormWidth, wide);
    scroll->setObjectName(QStringLiteral("printerSettingsScroll"));
    wideRow->addWidget(scroll, 1);

    m_intro = wrappedLabel(column, "printerSettingsIntro");
    form->addWidget(m_intro);

    auto* card = new AppCard(column);
    card->setObjectName(QStringLiteral("printerSettingsForm"));
    auto* fields = new QVBoxLayout(card);
    fields->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    fields->setSpacing(AppSpacing::lg);
    form->addWidget(card);
    form->addStretch(1);

    // The enum value is stored as item data and read back from there, so the rows may be reordered
    // freely. A new connection type needs a row here, or findData() in redraw() finds none and the
    // box goes blank.
    m_connection = new AppComboBox;
    m_connection->setObjectName(QStringLiteral("printerConnectionType"));
    m_connection->setBare(true);
    m_connection->addItem(QStringLiteral("IP (Network)"), int(PrinterConnectionType::network));
    m_connection->addItem(QStringLiteral("Bluetooth"), int(PrinterConnectionType::bluetooth));
    m_connection->addItem(QStringLiteral("USB"), int(PrinterConnectionType::usb));
    m_connectionFrame = new AppFieldFrame(m_connection, true, card);
    m_connectionFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    fields->addWidget(m_connectionFrame);

    m_paper = new AppComboBox;
    m_paper->setObjectName(QStringLiteral("printerPaperSize"));
    m_paper->setBare(true);
    // Marked left-to-right so a right-to-left page does not show "mm 58".
    m_paper->addItem(QStringLiteral("\u200E58 mm\u200E"), int(PrinterPaperSize::mm58));
    m_paper->addItem(QStringLiteral("\u200E80 mm\u200E"), int(PrinterPaperSize::mm80));
    m_paperFrame = new AppFieldFrame(m_paper, true, card);
    m_paperFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    fields->addWidget(m_paperFrame);

    m_templates = new ReceiptTemplatePicker(card);
    fields->addWidget(m_templates);

    m_address = new AppTextField(QString(), card);
    m_address->setObjectName(QStringLiteral("printerIpAddress"));
    m_address->setHint(QStringLiteral("e.g. 192.168.1.120"));
    // Merely a hint for on-screen keyboards; it does not limit what can be typed or pasted.
    m_address->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // No filter: one that dropped a ":" made 127.0.0.1:9101 into another
    // address without a word. What is typed stays, and is refused aloud.
    fields->addWidget(m_address);

    // Makes the matching Bluetooth and USB blocks. The label and button pointers come in by
    // reference, so the members are set by the call. Labels get the same object names in both
    // blocks, while the buttons are named after the call.
    const auto section = [&](const char* name, QLabel*& title, QLabel*& value, AppButton*& button) {
        auto* box = new QWidget(card);
        box->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(AppSpacing::sm);
        title = wrappedLabel(box, "printerSectionTitle");
        value = wrappedLabel(box, "printerSectionValue");
        button = new AppButton(QString(), AppButton::Variant::filled, box);
        layout->addWidget(title);
        layout->addWidget(value);
        layout->addWidget(button, 0, Qt::AlignLeading);
        fields->addWidget(box);
        return box;
    };
    m_bluetoothSection =
        section("printerBluetoothSection", m_bluetoothTitle, m_bluetoothValue, m_bluetoothSearch);
    m_bluetoothSearch->setObjectName(QStringLiteral("printerBluetoothSearch"));
    m_usbSection = section("printerUsbSection", m_usbTitle, m_usbValue, m_usbShow);
    m_usbShow->setObjectName(QStringLiteral("printerUsbShow"));

    m_note = wrappedLabel(card, "printerSettingsNote");
    fields->addWidget(m_note);
    m_testPrint = new AppButton(QString(), AppButton::Variant::outlined, card);
    m_testPrint->setObjectName(QStringLiteral("printerTestPrint"));
    fields->addWidget(m_testPrint);

    // Sits under the scrolling row and not inside it, so Save stays in view on a narrow page
    // however long the form is.
    m_bottomBar = new QWidget(m_formPage);
    m_bottomBar->setObjectName(QStringLiteral("printerSettingsBottomBar"));
    auto* bottom = new QHBoxLayout(m_bottomBar);
    bottom->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::lg);
    m_bottomSave = new AppButton(QString(), AppButton::Variant::filled, m_bottomBar);
    m_bottomSave->setObjectName(QStringLiteral("printerSettingsBottomSave"));
    bottom->addWidget(m_bottomSave);
    formPageLayout->addWidget(m_bottomBar);

    PrinterSettingsController* c = m_controller;
    // activated fires for a choice by the user and not for setCurrentIndex(), so redraw() can set
    // the box without calling back into the controller. The paper box relies on the same.
    connect(m_connection, &QComboBox::activated, this, [this, c](int index) {
        c->setConnectionType(PrinterConnectionType(m_connection->itemData(index).toInt()));
    });
    connect(m_paper, &QComboBox::activated, this,
            [this, c](int index) { c->setPaperSize(PrinterPaperSize(m_paper->itemData(index).toInt())); });
    connect(m_templates, &ReceiptTemplatePicker::templateChosen, c,
            &PrinterSettingsController::setReceiptTemplate);
    // setAddressText() sends no changed(), so the error is refreshed here. The order matters:
    // addressProblem() judges the text the controller has just been given.
    connect(m_address, &AppTextField::textChanged, this, [this, c](const QString& text) {
        c->setAddressText(text);
        m_address->setErrorText(c->addressProblem());
    });
    connect(m_sideSave, &QAbstractButton::clicked, c, &PrinterSettingsController::save);
    connect(m_bottomSave, &QAbstractButton::clicked, c, &PrinterSettingsController::save);
    connect(m_testPrint, &QAbstractButton::clicked, c, &PrinterSettingsController::testPrint);
    connect(m_bluetoothSearch, &QAbstractButton::clicked, c,
            &PrinterSettingsController::pickBluetoothPrinter);
    connect(m_usbShow, &QAbstractButton::clicked, c, &PrinterSettingsController::pickInstalledPrinter);
    connect(c, &PrinterSettingsController::changed, this, &PrinterSettingsScreen::redraw);
    connect(c, &PrinterSettingsController::notice, this, [this](AppSnackKind kind, const QString& message) {
        AppSnackBar::show(this, message, std::nullopt, kind);
    });
    connect(c, &PrinterSettingsController::bluetoothDevicesReady, this,
            &PrinterSettingsScreen::openBluetoothSheet);
    connect(c, &PrinterSettingsController::installedPrintersReady, this,
            &PrinterSettingsScreen::openPrinterSheet);

    screenReady();
    redraw();
    applyWidth();
    m_controller->load();
    // load() put the stored address into the controller alone, and redraw() leaves the field's
    // text untouched, so typing is not disturbed. This one copy fills it.
    m_address->setText(m_controller->addressText());
}

void PrinterSettingsScreen::redraw() {
    const PrinterSettingsController& c = *m_controller;
    const bool ready = !c.isLoading() && c.draft().has_value();
    m_stack->setCurrentWidget(ready ? m_formPage : m_loadingPage);
    if (!ready) return;
    const AppLocalizations& texts = c.texts();
    const PrinterSettings& draft = *c.draft();
    const bool busy = c.isBusy();

    m_connection->setCurrentIndex(m_connection->findData(int(draft.connectionType)));
    m_paper->setCurrentIndex(m_paper->findData(int(draft.paperSize)));
    m_connection->setEnabled(!busy);
    m_paper->setEnabled(!busy);
    m_templates->setSelected(draft.receiptTemplate);
    m_templates->setInert(busy);

    // The three connection types share one place in the form: just the part for the chosen one is
    // visible. Hidden entries are kept, so switching back shows them again.
    m_address->setVisible(draft.connectionType == PrinterConnectionType::network);
    // Needed here too, as a refusal by Save or Test print arrives through changed() and not
    // through typing.
    m_address->setErrorText(c.addressProblem());
    m_bluetoothSection->setVisible(draft.connectionType == PrinterConnectionType::bluetooth);
    m_usbSection->setVisible(draft.connectionType == PrinterConnectionType::usb);

    // An address is what counts as a selection; a missing name is replaced by a general word. The
    // result is two lines, such as "Kitchen" above the device address.
    const bool hasBluetooth = draft.bluetoothAddress && !draft.bluetoothAddress->isEmpty();
    m_bluetoothValue->setText(hasBluetooth ? draft.bluetoothName.value_or(texts.printer()) + u'\n' +
                                                 *draft.bluetoothAddress
                                           : texts.noPrinterSelectedYet());
    // The stored id is turned back into the printer's url for display, or shown as it is when that
    // yields nothing.
    const bool hasUsb = draft.usbDeviceId && !draft.usbDeviceId->isEmpty();
    m_usbValue->setText(hasUsb ? draft.usbDeviceName.value_or(texts.usbPrinter()) + u'\n' +
                                     systemUsbPrinterUrl(draft.usbDeviceId).value_or(*draft.usbDeviceId)
                               : texts.noPrinterSelectedYet());
    m_bluetoothSearch->setEnabled(!busy);
    m_usbShow->setEnabled(!busy);

    m_testPrint->setText(c.isTesting() ? texts.printing() : texts.testPrintSelectedPrinter());
    // Busy marks the action that is running, while enabled follows all three: during a save this
    // button is disabled but not marked busy.
    m_testPrint->setBusy(c.isTesting());
    m_testPrint->setEnabled(!busy);
    // Both are updated though one is hidden, so a resize during a save reveals a button in the
    // right state.
    for (AppButton* save : {m_sideSave, m_bottomSave}) {
        save->setBusy(c.isSaving());
        save->setEnabled(!busy);
    }
    m_sideSave->setText(c.isSaving() ? texts.saving() : texts.saveSettings());
    m_bottomSave->setText(c.isSaving() ? texts.saving() : texts.savePrinterSettings());
}

// Keeps one Save in view: the side card from kWideLayoutWidth up, the bottom bar below that width.
void PrinterSettingsScreen::applyWidth() {
    const bool wide = width() >= kWideLayoutWidth;
    m_sideCard->setVisible(wide);
    m_bottomBar->setVisible(!wide);
}

void PrinterSettingsScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // width() already gives the new size while a resize event is handled.
    applyWidth();
}

void PrinterSettingsScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // Goes first, because redraw() at the end takes its words from the controller, as do later
    // notices.
    m_controller->setTexts(texts);
    m_titleBar->setTitle(texts.printerSettings());
    m_sideTitle->setText(texts.printerSetup());
    m_sideText->setText(texts.configureNetworkBluetoothOrUsbReceiptPrinterAndSave());
    m_intro->setText(texts.configureYourReceiptPrinterChangesAreNotAppliedUntil());
    m_connectionFrame->setLabel(texts.connectionType());
    m_paperFrame->setLabel(texts.paperSize());
    m_address->setLabel(texts.printerIpAddress());
    m_bluetoothTitle->setText(texts.selectedBluetoothPrinter());
    m_bluetoothSearch->setText(texts.searchPairedPrinters());
    m_usbTitle->setText(texts.selectedUsbPrinter());
    m_usbShow->setText(texts.showInstalledPrinters());
    m_note->setText(texts.testPrintsUseTheLastSavedSettings());
    redraw();
}

void PrinterSettingsScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_sideTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_sideText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_intro, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_bluetoothTitle, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    styleLabel(m_usbTitle, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    styleLabel(m_bluetoothValue, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_usbValue, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_note, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    const QColor onFilled = theme.filledButton.foreground;
    // Icons are drawn in the colour passed here, so a theme change has to make them anew.
    m_bluetoothSearch->setIcon(appIcon(AppIconKind::search, onFilled));
    m_usbShow->setIcon(appIcon(AppIconKind::printer, onFilled));
    m_testPrint->setIcon(appIcon(AppIconKind::receipt, theme.outlinedButton.foreground));
    for (AppButton* save : {m_sideSave, m_bottomSave})
        save->setIcon(appIcon(AppIconKind::check, onFilled));
}

void PrinterSettingsScreen::openBluetoothSheet(const QList<BluetoothDeviceInfo>& devices) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("bluetoothPrinterSheet"));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(AppSpacing::lg, AppSpacing::xxl, AppSpacing::lg, AppSpacing::lg);
    // Shared by the rows and the closed handler, because both run after this method has returned.
    // It stays empty unless a row is clicked.
    auto chosen = std::make_shared<std::optional<BluetoothDeviceInfo>>();
    AppBottomSheet* sheet = nullptr;
    for (const BluetoothDeviceInfo& device : devices) {
        const QString title = device.name.trimmed().isEmpty() ? device.address : device.name;
        auto* row = new AppButton(title + u'\n' + device.address, AppButton::Variant::text, content);
        row->setObjectName(QStringLiteral("bluetoothPrinterRow"));
        row->setIcon(appIcon(AppIconKind::printer, appTheme().colors.onSurfaceVariant));
        list->addWidget(row);
        // The sheet does not exist yet when the rows are wired, so the click looks it up as the
        // parent of content. The choice is stored before dismiss(), as the closed handler reads
        // it.
        connect(row, &QAbstractButton::clicked, content, [chosen, device, content] {
            *chosen = device;
            if (auto* s = qobject_cast<AppBottomSheet*>(content->parentWidget())) s->dismiss();
        });
    }
    list->addStretch();
    // 96 pixels plus 64 a row, up to 480: three devices give 288, six reach 480, and more rows add
    // no height.
    sheet = AppBottomSheet::open(this, content, std::min(480, 96 + int(devices.size()) * 64));
    const QPointer<PrinterSettingsController> controller(m_controller);
    // Runs for a dismissed sheet as well and then passes an empty choice. Without it the
    // controller would stay busy and the form disabled.
    connect(sheet, &AppBottomSheet::closed, this, [controller, chosen] {
        if (controller) controller->chooseBluetoothDevice(*chosen);
    });
}

// Follows the same path as the Bluetooth sheet, with the choice returned when the sheet closes.
void PrinterSettingsScreen::openPrinterSheet(const QList<InstalledPrinter>& printers) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("installedPrinterSheet"));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(AppSpacing::lg, AppSpacing::xxl, AppSpacing::lg, AppSpacing::lg);
    auto chosen = std::make_shared<std::optional<InstalledPrinter>>();
    for (const InstalledPrinter& printer : printers) {
        // Blank details are left out, so no bare separator or empty line appears. A default
        // printer "Desk" with model "A" and location "Hall" reads "Desk" and a tick, then "A ·
        // Hall" below.
        QStringList details;
        if (printer.model && !printer.model->trimmed().isEmpty()) details << printer.model->trimmed();
        if (printer.location && !printer.location->trimmed().isEmpty())
            details << printer.location->trimmed();
        QString text = printer.name;
        if (printer.isDefault) text += QStringLiteral("  \u2713");
        if (!details.isEmpty()) text += u'\n' + details.join(QStringLiteral(" \u00B7 "));
        auto* row = new AppButton(text, AppButton::Variant::text, content);
        row->setObjectName(QStringLiteral("installedPrinterRow"));
        row->setIcon(
            appIcon(AppIconKind::printer,
                    printer.isDefault ? appTheme().colors.primary : appTheme().colors.onSurfaceVariant,
                    Qt::LeftToRight, printer.isDefault));
        // An unavailable printer stays listed but cannot be clicked; chooseInstalledPrinter() also
        // passes it over.
        row->setEnabled(printer.isAvailable);
        list->addWidget(row);
        connect(row, &QAbstractButton::clicked, content, [chosen, printer, content] {
            *chosen = printer;
            if (auto* s = qobject_cast<AppBottomSheet*>(content->parentWidget())) s->dismiss();
        });
    }
    list->addStretch();
    // Same sum with a limit of 520: six rows give 480, and seven would give 544 and are held at
    // 520.
    AppBottomSheet* sheet =
        AppBottomSheet::open(this, content, std::min(520, 96 + int(printers.size()) * 64));
    const QPointer<PrinterSettingsController> controller(m_controller);
    connect(sheet, &AppBottomSheet::closed, this, [controller, chosen] {
        if (controller) controller->chooseInstalledPrinter(*chosen);
    });
}

} // namespace quorvane

#include "moc_printer_settings_screen.cpp"
