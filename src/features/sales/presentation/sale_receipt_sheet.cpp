/*
 * Shows a receipt in a bottom sheet where it can be previewed, printed or shared as a PDF.
 * buildStoredSaleReceipt() gathers a stored sale, its items, payment splits, product names and
 * cashier into one ReceiptData; showSavedSaleReceipt() builds that and hands it to
 * showSaleReceiptSheet(), which opens the sheet and waits until it closes. Inside the sheet,
 * m_action holds the one print or share in progress and m_lastDirect the result of the last direct
 * print; syncActions() draws buttons and banner from these two. The preview is a separate widget
 * tree, made again when language, direction or theme change.
 */
#include "features/sales/presentation/sale_receipt_sheet.h"

#include "core/state/next_emission.h"
#include "core/state/watched_future.h"
#include "core/theme/app_theme_generation.h"
#include "core/utils/data_exceptions.h"
#include "core/utils/layout_helpers.h"
#include "core/utils/sale_number_display.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/products/domain/product_repository.h"
#include "features/sales/domain/sale_item_group.h"
#include "features/sales/domain/sales_read_repository.h"
#include "features/sales/receipt/receipt_formatter.h"
#include "features/staff/domain/staff_repository.h"
#include "l10n/widget_texts.h"
#include "platform/platform_registry.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// Makes a styled label for the preview. It has no parent yet, so the caller must put it in a
// layout, which then gives it one. The name becomes the object name, not visible text.
QLabel* plain(const QString& text, const QString& name, AppTextStyle style, const QColor& color) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText); // names come from the user
    label->setText(text);
    label->setObjectName(name);
    styleLabel(label, appTheme().text(style), color);
    // A Latin name in Arabic still starts on the right, as the rows around it.
    alignToReadingStart(label);
    return label;
}

// Puts two widgets in one row: the start takes all spare width through its stretch of 1, while the
// end keeps its own width at the far edge. The row takes over both widgets. Callers that paint a
// box replace the thin margins set here through layout().
QWidget* twoColumns(QWidget* start, QWidget* end, const QString& name = {}) {
    auto* row = new QWidget;
    if (!name.isEmpty()) row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(start, 1);
    layout->addWidget(end, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// A plain HLine frame is drawn in the palette's WindowText colour, so the faded outline colour is
// set in that role.
QWidget* sheetDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    QColor color = appTheme().colors.outline;
    color.setAlphaF(0.3);
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

// The date keeps US English month names and a 24-hour clock in whatever language the labels are,
// and is shown in local time, for example "Mar 5, 2024 · 14:07".
QString previewDate(const QDateTime& date) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(date.toLocalTime(), QStringLiteral("MMM d, yyyy \u00B7 HH:mm"));
}

// Builds the whole preview once from the receipt, from top to bottom. Nothing in it updates later,
// so a new language or theme needs a new card, which rebuildPreview() arranges. Amounts go through
// the receipt's own formatCurrency() to keep one format throughout.
QWidget* receiptPreview(const ReceiptData& r, const AppLocalizations& texts) {
    const AppThemeData& theme = appTheme();
    const QColor onSurface = theme.colors.onSurface;
    const QColor muted = theme.colors.onSurfaceVariant;
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("receiptPreview"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::xs);

    column->addWidget(
        plain(r.business.name, QStringLiteral("receiptBusinessName"), AppTextStyle::titleMedium, onSurface),
        0, Qt::AlignHCenter);
    // A missing address and one of spaces alone both end as an empty string here, so neither
    // leaves a blank row. The phone below is handled the same way.
    const QString address = r.business.address.value_or(QString()).trimmed();
    if (!address.isEmpty())
        column->addWidget(plain(address, QStringLiteral("receiptAddress"), AppTextStyle::bodySmall, muted), 0,
                          Qt::AlignHCenter);
    const QString phone = r.business.phone.value_or(QString()).trimmed();
    if (!phone.isEmpty())
        column->addWidget(plain(phone, QStringLiteral("receiptPhone"), AppTextStyle::bodySmall, muted), 0,
                          Qt::AlignHCenter);
    column->addWidget(sheetDivider());
    column->addWidget(twoColumns(
        plain(texts.saleIdLabel(formatSaleIdForDisplay(r.saleNumber)), QStringLiteral("receiptSaleId"),
              AppTextStyle::labelLarge, theme.colors.primary),
        plain(previewDate(r.date), QStringLiteral("receiptDate"), AppTextStyle::bodySmall, muted)));
    if (r.cashierName && !r.cashierName->isEmpty())
        column->addWidget(plain(texts.cashierName(*r.cashierName), QStringLiteral("receiptCashier"),
                                AppTextStyle::bodySmall, muted));
    column->addWidget(sheetDivider());
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        const ReceiptLine& line = r.lines[i];
        auto* left = new QWidget;
        auto* stack = new QVBoxLayout(left);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(
            plain(line.name, QStringLiteral("receiptLineName"), AppTextStyle::bodyMedium, onSurface));
        stack->addWidget(plain(QString::number(line.quantity) + QStringLiteral(" \u00D7 ") +
                                   r.formatCurrency(line.unitPrice),
                               QStringLiteral("receiptLineQuantity"), AppTextStyle::bodySmall, muted));
        column->addWidget(
            twoColumns(left,
                       plain(r.formatCurrency(line.lineTotal), QStringLiteral("receiptLineTotal"),
                             AppTextStyle::titleSmall, onSurface),
                       QStringLiteral("receiptLine")));
    }
    column->addWidget(sheetDivider());
    // Adds one label and amount row. The object names of the row and its label come from the
    // value's name: "receiptTax" also gives "receiptTaxLabel" and "receiptTaxRow".
    auto summary = [&](const QString& label, const QString& value, const QString& name, QColor color) {
        column->addWidget(
            twoColumns(plain(label, name + QStringLiteral("Label"), AppTextStyle::bodyMedium, muted),
                       plain(value, name, AppTextStyle::titleSmall, color), name + QStringLiteral("Row")));
    };
    summary(texts.subtotal(), r.formatCurrency(r.subtotal), QStringLiteral("receiptSubtotal"), onSurface);
    // The discount is held as a positive amount and gets its minus sign here: a discount of 5
    // shows as "-" followed by the formatted 5. Discount, service charge and tax rows are left out
    // when they are zero.
    if (r.discount > 0)
        summary(texts.discount(), QStringLiteral("-") + r.formatCurrency(r.discount),
                QStringLiteral("receiptDiscount"), theme.colors.tertiary);
    if (r.serviceCharge > 0)
        summary(texts.serviceCharge(), r.formatCurrency(r.serviceCharge),
                QStringLiteral("receiptServiceCharge"), onSurface);
    if (r.tax > 0) summary(texts.tax(), r.formatCurrency(r.tax), QStringLiteral("receiptTax"), onSurface);

    auto* totalBox = twoColumns(plain(texts.total(), QStringLiteral("receiptTotalLabel"),
                                      AppTextStyle::titleMedium, theme.colors.onPrimary),
                                plain(r.formatCurrency(r.total), QStringLiteral("receiptTotal"),
                                      AppTextStyle::headlineSmall, theme.colors.onPrimary),
                                QStringLiteral("receiptTotalBox"));
    // A plain QWidget doesn't paint its palette's Window colour by itself; without auto fill the
    // onPrimary text would stand on the card's background instead of the primary colour.
    totalBox->setAutoFillBackground(true);
    QPalette palette = totalBox->palette();
    palette.setColor(QPalette::Window, theme.colors.primary);
    totalBox->setPalette(palette);
    totalBox->layout()->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    column->addWidget(totalBox);

    // Half a cent is the limit, so a tiny remainder of floating-point sums doesn't count as debt:
    // 0.004 shows nothing, while 0.01 adds the paid row and the balance box.
    if (r.balanceDue > 0.005) {
        summary(texts.paid(), r.formatCurrency(r.paidAmount), QStringLiteral("receiptPaid"), onSurface);
        const QColor orange(0xE6, 0x51, 0x00);
        auto* box = twoColumns(plain(texts.balanceDue(), QStringLiteral("receiptBalanceLabel"),
                                     AppTextStyle::titleSmall, orange),
                               plain(r.formatCurrency(r.balanceDue), QStringLiteral("receiptBalance"),
                                     AppTextStyle::titleLarge, orange),
                               QStringLiteral("receiptBalanceBox"));
        box->setAutoFillBackground(true);
        QPalette amber = box->palette();
        // The orange text and this pale background are fixed colours, chosen as a pair and not
        // taken from the theme, so the box looks the same in each theme.
        amber.setColor(QPalette::Window, QColor(0xFF, 0xF3, 0xE0));
        box->setPalette(amber);
        box->layout()->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
        column->addWidget(box);
    }

    column->addWidget(plain(texts.payment().toUpper(), QStringLiteral("receiptPaymentCaption"),
                            AppTextStyle::labelSmall, muted));
    auto payment = [&](const QString& label, double amount) {
        column->addWidget(twoColumns(plain(label, QStringLiteral("receiptPaymentLabel"),
                                           AppTextStyle::labelMedium, theme.colors.onSecondaryContainer),
                                     plain(r.formatCurrency(amount), QStringLiteral("receiptPaymentAmount"),
                                           AppTextStyle::titleSmall, onSurface),
                                     QStringLiteral("receiptPaymentRow")));
    };
    // With separate payment lines each gets its own row. Without them, whether unset or empty, a
    // single row pairs the payment method with the receipt's total.
    if (r.paymentLines && !r.paymentLines->isEmpty()) {
        for (const ReceiptPaymentLine& line : *r.paymentLines)
            payment(line.label, line.amount);
    } else {
        payment(r.paymentMethodLabel, r.total);
    }
    column->addWidget(sheetDivider());
    column->addWidget(
        plain(texts.thankYou(), QStringLiteral("receiptThankYou"), AppTextStyle::titleSmall, onSurface), 0,
        Qt::AlignHCenter);
    return card;
}

} // namespace

// Names the chosen printer for the banner. For USB and Bluetooth the stored name comes first and
// the device id or address stands in when no name is set; a network printer goes by its IP
// address. If the result is empty after trimming, the general word for a printer is used, so the
// banner text has no gap.
QString selectedPrinterLabel(const AppLocalizations& texts, const PrinterSettings& settings) {
    std::optional<QString> chosen;
    switch (settings.connectionType) {
    case PrinterConnectionType::usb:
        chosen = settings.usbDeviceName ? settings.usbDeviceName : settings.usbDeviceId;
        break;
    case PrinterConnectionType::bluetooth:
        chosen = settings.bluetoothName ? settings.bluetoothName : settings.bluetoothAddress;
        break;
    case PrinterConnectionType::network:
        chosen = settings.networkIpAddress;
        break;
    }
    const QString text = chosen.value_or(QString()).trimmed();
    return text.isEmpty() ? texts.printer() : text;
}

// Uses the sale number as it is given, without the display formatting of the subject: "1042" gives
// "receipt_sale_1042.pdf".
QString receiptShareFileName(const QString& saleNumber) {
    return QStringLiteral("receipt_sale_") + saleNumber + QStringLiteral(".pdf");
}

// The fixed words stay English in each language; the sale number goes through the same display
// formatting as in the sheet's header.
QString receiptShareSubject(const QString& businessName, const QString& saleNumber) {
    return QStringLiteral("Receipt \u00B7 ") + businessName + QStringLiteral(" \u00B7 Sale #") +
           formatSaleIdForDisplay(saleNumber);
}

// Builds the fixed frame of the sheet: header, scrolling preview holder, banner and buttons.
// Texts, colours and the preview itself are still missing here; retranslate(), restyle() and
// syncActions() fill them in. The receipt is kept for the sheet's whole life, since printing and
// sharing read it again.
SaleReceiptSheet::SaleReceiptSheet(ReceiptData receipt, QString saleNumber, PrinterSettings settings,
                                   ReceiptPrintServices services, QWidget* parent)
    : AppScreen(parent)
    , m_receipt(std::move(receipt))
    , m_saleNumber(std::move(saleNumber))
    , m_settings(std::move(settings))
    , m_services(services) {
    setObjectName(QStringLiteral("saleReceiptSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, AppSpacing::md);
    column->setSpacing(AppSpacing::md);

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("receiptSheetHeader"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(AppSpacing::xxl, AppSpacing::lg, AppSpacing::md, AppSpacing::lg);
    headerRow->addWidget(new AppIconView(
        AppIconKind::checkCircle, 46, [](const AppThemeData& t) { return t.colors.primary; }, m_header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new QLabel;
    m_subtitle = new QLabel;
    // The subtitle contains the business name, so characters that look like markup must appear as
    // typed.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setObjectName(QStringLiteral("receiptSheetSubtitle"));
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("receiptSheetTotal"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addWidget(m_total);
    headerRow->addLayout(titles, 1);
    m_close = new AppIconButton(AppIconKind::close);
    m_close->setObjectName(QStringLiteral("receiptSheetClose"));
    // The sheet doesn't close itself. This button and the done button both emit closeRequested,
    // and showSaleReceiptSheet() connects that to the host's dismiss().
    connect(m_close, &QAbstractButton::clicked, this, &SaleReceiptSheet::closeRequested);
    headerRow->addWidget(m_close, 0, Qt::AlignTop);
    column->addWidget(m_header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Stays empty until rebuildPreview() puts a card into its layout. The holder itself remains in
    // the scroll area when the card is replaced.
    m_previewHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(m_previewHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_previewHolder);
    scroll->setMinimumHeight(240);
    scroll->setMaximumHeight(400);
    column->addWidget(scroll, 1);

    auto* actions = new QVBoxLayout;
    actions->setContentsMargins(screenPadding(this));
    actions->setSpacing(AppSpacing::sm);
    m_banner = new QLabel;
    m_banner->setObjectName(QStringLiteral("printerStatusBanner"));
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setWordWrap(true);
    m_banner->setAccessibleName(QStringLiteral("printerStatusBanner"));
    actions->addWidget(m_banner);
    m_print = new AppButton(QString(), AppButton::Variant::filled);
    m_print->setObjectName(QStringLiteral("receiptPrint"));
    connect(m_print, &QAbstractButton::clicked, this, [this] { printSelectedPrinter(); });
    actions->addWidget(m_print);
    m_systemPrint = new AppButton(QString(), AppButton::Variant::outlined);
    m_systemPrint->setObjectName(QStringLiteral("receiptSystemPrint"));
    connect(m_systemPrint, &QAbstractButton::clicked, this, [this] { printWithDialog(); });
    actions->addWidget(m_systemPrint);
    auto* pair = new QHBoxLayout;
    m_share = new AppButton(QString(), AppButton::Variant::text);
    m_share->setObjectName(QStringLiteral("receiptShare"));
    connect(m_share, &QAbstractButton::clicked, this, [this] { share(); });
    m_done = new AppButton(QString(), AppButton::Variant::text);
    m_done->setObjectName(QStringLiteral("receiptDone"));
    connect(m_done, &QAbstractButton::clicked, this, &SaleReceiptSheet::closeRequested);
    pair->addWidget(m_share, 1);
    pair->addWidget(m_done, 1);
    actions->addLayout(pair);
    column->addLayout(actions);
    // Has to stay last: retranslate() and restyle() use the header, labels, buttons and preview
    // holder without null checks, so all of them must exist first.
    screenReady();
}

// Works out the banner's state from m_action and m_lastDirect. A running direct print wins over an
// earlier result; with neither there is no status and no banner. System printing and sharing don't
// touch m_lastDirect, so after a failed direct print the failure stays visible while a PDF is
// shared.
std::optional<SaleReceiptSheet::PrinterStatus> SaleReceiptSheet::printerStatus() const {
    if (m_action == Action::directPrint) return PrinterStatus::printing;
    if (!m_lastDirect) return std::nullopt;
    return *m_lastDirect ? PrinterStatus::succeeded : PrinterStatus::failed;
}

QString SaleReceiptSheet::bannerText() const {
    const AppLocalizations texts = textsFor(this);
    const QString printer = selectedPrinterLabel(texts, m_settings);
    // No status is folded into the printing case to keep the switch over plain enum values; that
    // case then asks printerStatus() again and returns an empty text if there was none.
    switch (printerStatus().value_or(PrinterStatus::printing)) {
    case PrinterStatus::printing:
        return printerStatus() ? texts.printingReceiptToPrinter(printer) : QString();
    case PrinterStatus::succeeded:
        return texts.receiptSentToNamedPrinter(printer);
    case PrinterStatus::failed:
        return texts.couldNotPrintToNamedPrinter(printer);
    }
    return {};
}

// Prints to the printer from the settings. While any action is running the call does nothing, so a
// second click can't start another job.
void SaleReceiptSheet::printSelectedPrinter() {
    if (m_action) return;
    m_action = Action::directPrint;
    // Drops the earlier result, so the banner goes straight to printing. The state is set and
    // drawn before the print call, so that even a callback arriving at once finds an action to
    // finish.
    m_lastDirect.reset();
    syncActions();
    // The sheet may be destroyed before printing ends. The pointer then becomes null and the
    // callback leaves without touching the sheet.
    QPointer<SaleReceiptSheet> self = this;
    printReceiptWithSelectedPrinterOrNotify(
        this, m_receipt, m_settings,
        [self](ReceiptPrintResult result) {
            if (!self) return;
            // Must be stored before finishAction(), whose syncActions() reads it to choose between
            // the success and failure banner.
            self->m_lastDirect = result.success;
            self->finishAction();
        },
        m_services);
}

// Prints through the system dialog. The callback carries no result, so just the busy state is
// cleared and the banner keeps what the last direct print reported.
void SaleReceiptSheet::printWithDialog() {
    if (m_action) return;
    m_action = Action::systemPrint;
    syncActions();
    QPointer<SaleReceiptSheet> self = this;
    printReceiptPdfOrNotify(
        this, m_receipt,
        [self] {
            if (self) self->finishAction();
        },
        m_services);
}

// Shares the receipt as a PDF under the same one-action rule as printing. The file name and
// subject use m_saleNumber, the number passed to the constructor, not the one inside the receipt.
void SaleReceiptSheet::share() {
    if (m_action) return;
    m_action = Action::share;
    syncActions();
    QPointer<SaleReceiptSheet> self = this;
    shareReceiptPdfOrNotify(
        this, receiptShareFileName(m_saleNumber), m_receipt,
        receiptShareSubject(m_receipt.business.name, m_saleNumber),
        [self] {
            if (self) self->finishAction();
        },
        m_services);
}

// Common end of all three actions. m_action is cleared first, because syncActions() would
// otherwise draw the buttons as still busy.
void SaleReceiptSheet::finishAction() {
    m_action.reset();
    syncActions();
}

// Redraws buttons and banner from the current state, so it can be called at any time and as often
// as needed. Call it after each change of m_action or m_lastDirect; nothing else updates these
// widgets.
void SaleReceiptSheet::syncActions() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const bool busy = m_action.has_value();
    // Comparing an empty optional with a value gives false, so an idle sheet needs no check of its
    // own here.
    m_print->setBusy(m_action == Action::directPrint);
    m_print->setText(m_action == Action::directPrint ? texts.printing() : texts.printReceipt());
    m_systemPrint->setBusy(m_action == Action::systemPrint);
    m_systemPrint->setText(m_action == Action::systemPrint ? texts.printing()
                                                           : texts.printReceiptDevicePrint());
    m_share->setBusy(m_action == Action::share);
    m_share->setText(m_action == Action::share ? texts.preparingPdf() : texts.sharePdf());
    m_done->setText(texts.done());
    // All four buttons are locked during an action. The close button in the header is not among
    // them, so the sheet can be closed while a job runs, which is why the callbacks check their
    // pointer.
    for (AppButton* button : {m_print, m_systemPrint, m_share, m_done})
        button->setEnabled(!busy);

    const auto status = printerStatus();
    m_banner->setVisible(status.has_value());
    m_banner->setText(bannerText());
    // False also when there is no status; the banner is hidden then, so its colours don't matter.
    const bool failed = status == PrinterStatus::failed;
    m_banner->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 10px; }")
            .arg((failed ? theme.colors.errorContainer : theme.colors.primaryContainer).name(),
                 (failed ? theme.colors.onErrorContainer : theme.colors.onPrimaryContainer).name()));
}

void SaleReceiptSheet::rebuildPreview() {
    // Done before the early return below, so the padding follows the sheet even when the card
    // itself can stay.
    m_previewHolder->layout()->setContentsMargins(screenPadding(this));
    // Moved into its sheet over the window, the page hears of a locale and a
    // style that may be the ones it was made in: only a real change makes the
    // preview again.
    const AppLocalizations texts = textsFor(this);
    // Holds what the card's appearance depends on besides the receipt. The receipt is left out
    // because m_receipt is not replaced after construction; code that changes it would have to
    // force a new card.
    const PreviewLook look{texts.localeName(), layoutDirection(), appThemeGeneration()};
    if (m_preview && look == m_previewLook) return;
    m_previewLook = look;
    if (m_preview) {
        // deleteLater() waits for the event loop, so without hiding it the old card would share
        // the layout with the new one until then.
        m_preview->hide();
        m_preview->deleteLater();
    }
    m_preview = receiptPreview(m_receipt, texts);
    m_previewHolder->layout()->addWidget(m_preview);
}

// Sets the header texts, then lets syncActions() and rebuildPreview() renew the rest that depends
// on language.
void SaleReceiptSheet::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(texts.saleComplete());
    m_subtitle->setText(QStringLiteral("#") + formatSaleIdForDisplay(m_saleNumber) +
                        QStringLiteral(" \u00B7 ") + m_receipt.business.name);
    m_total->setText(m_receipt.formatCurrency(m_receipt.total));
    // Aligned again after each change of language, since the reading direction may have changed
    // with it.
    for (QLabel* label : {m_title, m_subtitle, m_total})
        alignToReadingStart(label);
    m_close->setLabel(texts.close());
    syncActions();
    rebuildPreview();
}

// Colours the header, and once a preview exists also renews the banner, whose style sheet has
// theme colours written into it, and the card, whose labels were coloured when they were made.
void SaleReceiptSheet::restyle() {
    const AppThemeData& theme = appTheme();
    m_header->setAutoFillBackground(true);
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::Window, theme.colors.primaryContainer);
    m_header->setPalette(palette);
    styleLabel(m_title, theme.text(AppTextStyle::titleLarge), theme.colors.onPrimaryContainer);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodyMedium), theme.colors.onPrimaryContainer);
    styleLabel(m_total, theme.text(AppTextStyle::headlineMedium), theme.colors.onPrimaryContainer);
    // The first pass is built by retranslate(), which follows at once.
    if (m_preview) {
        syncActions();
        rebuildPreview();
    }
}

// Opens the sheet and finishes when it has closed, so a caller that awaits it resumes after that.
// The receipt and number are taken by value because they must live on in the coroutine. Without a
// context it returns at once and shows nothing.
QCoro::Task<void> showSaleReceiptSheet(QWidget* context, ReceiptData receipt, QString saleNumber,
                                       ReceiptPrintServices services) {
    if (!context) co_return;
    QPointer<QWidget> caller = context;
    // A setting of the wrong kind reads as its default; the sheet opens anyway.
    const PrinterSettings settings = services.preferences
                                         ? loadPrinterSettingsFromPrefs(*services.preferences)
                                         : loadPrinterSettingsFromPrefs();
    if (!caller) co_return;
    auto* sheet = new SaleReceiptSheet(std::move(receipt), std::move(saleNumber), settings, services);
    // Leaves 24 pixels of the window free, within limits: a window of 700 gives 676, one of 400
    // gives 420 and one of 1200 gives 900.
    const int height = std::clamp(caller->window()->height() - 24, 420, 900);
    QPointer<AppBottomSheet> host = AppBottomSheet::open(caller, sheet, height);
    // The host is also the connection's context object, so the connection ends with it.
    QObject::connect(sheet, &SaleReceiptSheet::closeRequested, host, [host] {
        if (host) host->dismiss();
    });
    co_await nextEmission(host.data(), &AppBottomSheet::closed);
}

// Reads the stored sale step by step and turns it into a receipt. The sales and products
// repositories are used without a check and must be set; staff may be null. All texts are resolved
// here in the language passed in, so the finished receipt keeps that language.
QCoro::Task<ReceiptData> buildStoredSaleReceipt(StoredReceiptSources sources, BusinessEntity business,
                                                QString saleId, AppLocalizations texts) {
    auto saleRead = watched(sources.sales->getSaleById(saleId));
    const std::optional<SaleEntity> sale = co_await std::move(saleRead);
    // A sale of another business is treated just like a missing one, with the same message, so its
    // data never reaches a receipt.
    if (!sale || sale->businessId != business.id) throw StateException(texts.saleNotFound());
    auto itemsRead = watched(sources.sales->getItemsForSale(saleId));
    const QList<SaleItemEntity> items = co_await std::move(itemsRead);
    auto splitsRead = watched(sources.sales->getPaymentSplitsForSale(saleId));
    const QList<SalePaymentSplitEntity> splits = co_await std::move(splitsRead);

    // Product names by id, so each product is read once: items for P1, P2 and P1 need two reads. A
    // product that can't be found is entered too, with a label made from its id.
    QHash<QString, QString> names;
    for (const SaleItemEntity& item : items) {
        if (names.contains(item.productId)) continue;
        auto productRead = watched(sources.products->getById(item.productId));
        const std::optional<ProductEntity> product = co_await std::move(productRead);
        names.insert(item.productId, product ? product->name : texts.productIdLabel(item.productId));
    }
    // Stays empty if the sale has no user, no staff repository was given or the staff member isn't
    // found. The receipt is still built, and the preview leaves out the cashier row.
    std::optional<QString> cashier;
    if (sale->userId && sources.staff) {
        auto staffRead = watched(sources.staff->getById(*sale->userId));
        const std::optional<StaffEntity> staff = co_await std::move(staffRead);
        if (staff) cashier = staff->displayName;
    }

    ReceiptFormatter::Sale input;
    input.business = business;
    // A sale without a number is shown under its id, so the receipt can still be identified.
    input.saleNumber = sale->saleNumber.isEmpty() ? sale->id : sale->saleNumber;
    input.date = sale->createdAt;
    // One receipt line per display group, not per stored item, with the group's quantity, price
    // and total.
    for (const SaleItemGroup& group : groupSaleItemsForDisplay(items))
        input.lines.append({names.value(group.productId(), texts.productIdLabel(group.productId())),
                            group.quantity(), group.price(), group.total()});
    input.paymentMethodLabel = localizedPaymentMethodName(texts, sale->paymentMethod);
    // Without splits paymentLines stays unset and the sale's own payment method label describes
    // the payment.
    if (!splits.isEmpty()) {
        QList<ReceiptPaymentLine> lines;
        for (const SalePaymentSplitEntity& split : splits)
            lines.append({localizedPaymentMethodName(texts, split.methodName), split.amount});
        input.paymentLines = lines;
    }
    input.cashierName = cashier;
    // These amounts are copied from the stored sale and not worked out again from the lines above.
    input.balanceDue = sale->balanceAmount;
    input.discount = sale->discountAmount;
    input.paidAmount = sale->paidAmount;
    input.serviceCharge = sale->serviceChargeAmount;
    input.tax = sale->taxAmount;
    input.labels = ReceiptFormatter::localizedLabels(texts, sources.config);
    input.refundedAt = sale->refundedAt;
    co_return ReceiptFormatter::fromSale(input);
}

// Builds the receipt first and opens the sheet afterwards. If the sale isn't found, the exception
// passes to whoever awaits this task and no sheet appears.
QCoro::Task<void> showSavedSaleReceipt(BusinessEntity business, QWidget* context,
                                       StoredReceiptSources sources, QString saleId,
                                       ReceiptPrintServices services) {
    // The reads take time and the widget may be gone when they finish. After the first wait only
    // this guarded pointer is used, and a lost caller ends the task quietly.
    QPointer<QWidget> caller = context;
    const AppLocalizations texts = textsFor(context);
    auto build = buildStoredSaleReceipt(sources, business, saleId, texts);
    ReceiptData receipt = co_await std::move(build);
    if (!caller) co_return;
    // Copied out beforehand, because the receipt is moved away in the same call that needs the
    // number.
    const QString saleNumber = receipt.saleNumber;
    auto sheet = showSaleReceiptSheet(caller, std::move(receipt), saleNumber, services);
    co_await std::move(sheet);
}

} // namespace quorvane

#include "moc_sale_receipt_sheet.cpp"
