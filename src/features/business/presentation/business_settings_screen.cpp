/*
 * Builds the business settings page and keeps it in step with the session, the current business
 * and the form's controller. The screen shows either a notice or the form, and rebuild chooses
 * between them whenever the session or the business changes. In the form, widget signals call the
 * controller's setters, and the controller's changed signal leads to redraw, which copies state
 * back into the widgets without feeding it in again. Typed text flows one way, from widget to
 * controller. Saving, logo picking and the sync steps run as coroutines that may outlive the form,
 * so they hold it through QPointer.
 */
#include "features/business/presentation/business_settings_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/state/app_scope.h"
#include "core/sync/sync_server_url.h"
#include "core/utils/layout_helpers.h"
#include "core/utils/local_image_store.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/business/domain/currency_codes.h"
#include "features/business/presentation/business_settings_controller.h"
#include "features/business/presentation/filtered_input_validator.h"
#include "features/business/presentation/recovery_code_dialog.h"
#include "features/products/presentation/product_form_rules.h"
#include "features/shell/presentation/shell_session.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/product_image.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValidator>

#include <stdexcept>

namespace quorvane {

namespace {

// Widest the form column gets in each layout; arrange picks one of the two by the form's own
// width.
constexpr int kWideMaxWidth = 1080;
constexpr int kNarrowMaxWidth = 720;
constexpr int kLogoSide = 120;
constexpr int kWideSaveWidth = 260;

// Keeps the leading digits and one point of whatever is typed or pasted.
class DecimalPrefixValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        // Rewrites the text in place and accepts it, so unwanted characters vanish while the rest
        // of a paste stays. Returning Invalid would throw the whole edit away.
        input = decimalPrefix(input);
        // The rewritten text may be shorter than the place where the cursor stood.
        pos = std::min(pos, int(input.size()));
        return Acceptable;
    }
};

// A range of 0 to 0 makes the bar run without a percentage. It starts hidden, and redraw shows it
// while the matching operation runs.
QProgressBar* busyBar(QWidget* parent, int width) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, 4);
    bar->hide();
    return bar;
}

// Puts two fields in one row that can change direction. It starts stacked, and arrange turns it
// sideways when there is room. The equal stretch shares the width, and the top alignment keeps
// both fields level when one grows taller, for instance by an error text.
QBoxLayout* pairRow(QWidget* first, QWidget* second) {
    auto* row = new QBoxLayout(QBoxLayout::TopToBottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::lg);
    row->addWidget(first, 1, Qt::AlignTop);
    row->addWidget(second, 1, Qt::AlignTop);
    return row;
}

// Makes a card with an empty column inside and hands the column back through `column`. The layout
// belongs to the card, so callers must not delete it.
AppCard* cardOf(QWidget* parent, const char* name, QVBoxLayout** column) {
    auto* card = new AppCard(parent);
    card->setObjectName(QString::fromLatin1(name));
    *column = new QVBoxLayout(card);
    (*column)->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
    (*column)->setSpacing(0);
    return card;
}

// Brings a switch in line with the controller without reporting it as the user's action. The block
// goes on the inner button. Without it a redraw could call the controller's setters again, and for
// the sync switch that would start setOnlineSync.
void setCheckedQuietly(AppSwitchRow* row, bool checked) {
    if (row->isChecked() == checked) return;
    const QSignalBlocker quiet(row->switchButton());
    row->setChecked(checked);
}

} // namespace

// Lets the user choose an image file. A cancelled dialog gives an empty path, returned as nullopt,
// while the camera source throws, so callers must be ready for both outcomes.
std::optional<QString> pickBusinessLogoFile(QWidget* parent, LogoSource source) {
    if (source == LogoSource::camera) throw std::runtime_error("No camera image picker on this platform");
    const QString file = QFileDialog::getOpenFileName(
        parent, textsFor(parent).chooseFromGallery(), QString(),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif);;All files (*)"));
    if (file.isEmpty()) return std::nullopt;
    return file;
}

// --- the form -------------------------------------------------------------------------------

BusinessSettingsForm::BusinessSettingsForm(AppScope& scope, ShellSession& session,
                                           const BusinessEntity& business, LogoPicker pick,
                                           std::function<void()> close, QWidget* parent)
    : AppScreen(parent)
    , m_pick(std::move(pick))
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("businessSettingsForm"));
    // The lambdas below keep references to this provider handle, the scope and the session, so
    // those must outlive the controller. The repository, sync service and staff member are looked
    // up at each call, so a later change of them is seen.
    auto& repository = scope[businessRepositoryProvider];
    BusinessSettingsController::Dependencies deps;
    deps.repository = [&repository] { return repository.read(); };
    deps.sync = [&scope]() -> SyncService& { return scope[syncServiceProvider]; };
    deps.currentStaff = [&session] { return session.currentStaff(); };
    deps.serverUrl = [] { return readSyncServerUrl(); };
    // The controller may ask for the code dialog at the end of a longer operation, so the form is
    // held weakly and checked before it becomes the dialog's parent.
    QPointer<BusinessSettingsForm> self = this;
    deps.showRecoveryCode = [self](QString code) -> QCoro::Task<void> {
        if (!self) co_return;
        // The code parameter lives in the coroutine's frame, but the captured self lives in the
        // closure that the controller keeps. Nothing after the wait may read self, since the
        // closure can be gone by then.
        QCoro::Task<void> showing = showRecoveryCodeDialog(self, std::move(code));
        co_await showing;
    };
    // Captures nothing, because it runs off the interface thread, where the form and its widgets
    // must not be touched.
    deps.storeLogo = [](const QString& file) { return persistBusinessLogo(file); };
    deps.clock = &scope.clock();
    // A child of the form, so it is destroyed with it. Code that can run later needs its own
    // QPointer to the controller.
    m_controller = new BusinessSettingsController(std::move(deps), business, textsFor(this), this);
    connect(m_controller, &BusinessSettingsController::changed, this, &BusinessSettingsForm::redraw);
    connect(
        m_controller, &BusinessSettingsController::notice, this,
        [this](AppSnackKind kind, const QString& message) { AppSnackBar::show(this, message, {}, kind); });
    build();
    // Comes after build because restyle calls redraw once isScreenReady holds, and redraw uses the
    // widgets made there.
    screenReady();
}

// Taken from the controller's stored record. The screen compares it with the current business to
// decide whether this form can stay.
QString BusinessSettingsForm::businessId() const {
    return m_controller->storedBusiness().id;
}

void BusinessSettingsForm::setStoredBusiness(const BusinessEntity& business) {
    m_controller->setStoredBusiness(business);
}

// Creates the widgets once, top to bottom, and connects them to the controller. Labels stay empty
// here because retranslate fills them, and the switches get their positions from redraw. The text
// fields are filled before their change signals are connected near the end, so the opening values
// are not reported back as typing.
void BusinessSettingsForm::build() {
    const BusinessSettingsFields& fields = m_controller->fields();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget;
    auto* form = new QVBoxLayout(m_column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(AppSpacing::lg);
    m_scroll = new AppScrollingPage(m_column, kNarrowMaxWidth, this);
    m_scroll->setObjectName(QStringLiteral("businessSettingsScroll"));
    page->addWidget(m_scroll);

    // Logo: the preview and its three buttons.
    QVBoxLayout* logoColumn = nullptr;
    AppCard* logoCard = cardOf(m_column, "businessLogoCard", &logoColumn);
    logoColumn->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
    logoColumn->setSpacing(AppSpacing::md);
    m_logoLabel = plainLabel(QString(), logoCard);
    logoColumn->addWidget(m_logoLabel);
    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(AppSpacing::lg);
    m_logoHolder = new QWidget(logoCard);
    m_logoHolder->setObjectName(QStringLiteral("businessLogoPreview"));
    // The fixed size keeps the card from moving when showLogo swaps the placeholder for a picture.
    m_logoHolder->setFixedSize(kLogoSide, kLogoSide);
    auto* holderLayout = new QVBoxLayout(m_logoHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    logoRow->addWidget(m_logoHolder, 0, Qt::AlignTop);
    auto* logoButtons = new QVBoxLayout;
    logoButtons->setSpacing(AppSpacing::sm);
    m_gallery = new AppButton(QString(), AppButton::Variant::outlined, logoCard);
    m_gallery->setObjectName(QStringLiteral("businessLogoGallery"));
    m_camera = new AppButton(QString(), AppButton::Variant::outlined, logoCard);
    m_camera->setObjectName(QStringLiteral("businessLogoCamera"));
    m_removeLogo = new AppButton(QString(), AppButton::Variant::text, logoCard);
    m_removeLogo->setObjectName(QStringLiteral("businessLogoRemove"));
    m_logoBusy = busyBar(logoCard, 120);
    // The list's type is spelled out because the buttons and the progress bar have different
    // pointer types, from which no common one can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_gallery, m_camera, m_removeLogo, m_logoBusy})
        logoButtons->addWidget(w, 0, Qt::AlignLeading);
    logoButtons->addStretch(1);
    logoRow->addLayout(logoButtons, 1);
    logoColumn->addLayout(logoRow);
    form->addWidget(logoCard);
    connect(m_gallery, &QAbstractButton::clicked, this, [this] { pickLogo(LogoSource::gallery); });
    connect(m_camera, &QAbstractButton::clicked, this, [this] { pickLogo(LogoSource::camera); });
    connect(m_removeLogo, &QAbstractButton::clicked, m_controller, &BusinessSettingsController::removeLogo);

    m_name = new AppTextField(QString(), m_column);
    m_name->setObjectName(QStringLiteral("businessSettingsName"));
    m_name->setText(fields.name);
    m_phone = new AppTextField(QString(), m_column);
    m_phone->setObjectName(QStringLiteral("businessSettingsPhone"));
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setText(fields.phone);
    // m_pairs remembers the rows that arrange switches between side by side and stacked.
    m_pairs << pairRow(m_name, m_phone);
    form->addLayout(m_pairs.last());

    m_address = newFramedTextArea(QStringLiteral("businessSettingsAddress"), fields.address);
    m_addressFrame = new AppFieldFrame(m_address, false, m_column);
    m_addressFrame->setFixedHeight(AppFieldFrame::heightForTextLines(2));
    // The frame has to be told whether the text area holds something. This covers the opening
    // text; the textChanged handler below covers later edits.
    m_addressFrame->setHasContent(!fields.address.isEmpty());
    form->addWidget(m_addressFrame);

    auto* currencyBlock = new QWidget(m_column);
    auto* currencyColumn = new QVBoxLayout(currencyBlock);
    currencyColumn->setContentsMargins(0, 0, 0, 0);
    currencyColumn->setSpacing(AppSpacing::xs);
    m_currency = new AppComboBox;
    m_currency->setObjectName(QStringLiteral("businessSettingsCurrency"));
    m_currency->setBare(true);
    m_currency->addItems(supportedCurrencyCodes());
    // A code from elsewhere that is not in the list is shown and kept as it is.
    const QString currency = fields.currency.trimmed().toUpper();
    // The lookup uses the same trimming and upper-casing as settingsRecord, so "eur " is searched
    // for as "EUR".
    if (!supportedCurrencyCodes().contains(currency)) m_currency->insertItem(0, currency);
    m_currency->setCurrentText(currency);
    m_controller->setCurrency(currency);
    m_currencyFrame = new AppFieldFrame(m_currency, true, currencyBlock);
    m_currencyFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    currencyColumn->addWidget(m_currencyFrame);
    m_currencyError = plainLabel(QString(), currencyBlock);
    m_currencyError->setObjectName(QStringLiteral("businessSettingsCurrencyError"));
    m_currencyError->hide();
    currencyColumn->addWidget(m_currencyError);
    m_tax = new AppTextField(QString(), m_column);
    m_tax->setObjectName(QStringLiteral("businessSettingsTax"));
    m_tax->setHint(QStringLiteral("0"));
    m_tax->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A line edit does not take ownership of its validator, so the field is made its parent. The
    // validator and the controller's setter both reduce the text to a decimal prefix, which keeps
    // what is shown and what is held alike.
    m_tax->lineEdit()->setValidator(new DecimalPrefixValidator(m_tax));
    m_tax->setText(fields.taxPercent);
    m_pairs << pairRow(currencyBlock, m_tax);
    form->addLayout(m_pairs.last());

    m_service = new AppTextField(QString(), m_column);
    m_service->setObjectName(QStringLiteral("businessSettingsService"));
    m_service->setHint(QStringLiteral("0"));
    m_service->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_service->lineEdit()->setValidator(new DecimalPrefixValidator(m_service));
    m_service->setText(fields.serviceChargePercent);
    m_threshold = new AppTextField(QString(), m_column);
    m_threshold->setObjectName(QStringLiteral("businessSettingsThreshold"));
    // A hint, not a default: validateSettings refuses an empty threshold as required.
    m_threshold->setHint(QStringLiteral("10"));
    m_threshold->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Six digits reach exactly 999999, the same as kMaxMinStockQuantityAlert, so the clamp in
    // settingsRecord does not cut a number entered here.
    m_threshold->lineEdit()->setValidator(new FilteredInputValidator(
        FilteredInputValidator::Allowed::digits, kMinStockQuantityAlertDigits, m_threshold));
    m_threshold->setText(fields.minStockQuantityAlert);
    m_pairs << pairRow(m_service, m_threshold);
    form->addLayout(m_pairs.last());

    QVBoxLayout* switches = nullptr;
    AppCard* switchCard = cardOf(m_column, "businessSettingsSwitches", &switches);
    m_blockSale = new AppSwitchRow(QString(), QString(), switchCard);
    m_blockSale->setObjectName(QStringLiteral("businessSettingsBlockSale"));
    m_credit = new AppSwitchRow(QString(), QString(), switchCard);
    m_credit->setObjectName(QStringLiteral("businessSettingsCredit"));
    m_discount = new AppSwitchRow(QString(), QString(), switchCard);
    m_discount->setObjectName(QStringLiteral("businessSettingsDiscount"));
    for (AppSwitchRow* row : {m_blockSale, m_credit, m_discount})
        switches->addWidget(row);
    form->addWidget(switchCard);
    // The controller is told directly and answers through redraw, which also shows or hides the
    // discount block.
    connect(m_blockSale, &AppSwitchRow::toggled, m_controller,
            &BusinessSettingsController::setBlockOutOfStock);
    connect(m_credit, &AppSwitchRow::toggled, m_controller, &BusinessSettingsController::setAllowCreditSales);
    connect(m_discount, &AppSwitchRow::toggled, m_controller,
            &BusinessSettingsController::setDiscountEnabled);

    m_discountBlock = new QWidget(m_column);
    auto* discountColumn = new QVBoxLayout(m_discountBlock);
    discountColumn->setContentsMargins(0, 0, 0, 0);
    discountColumn->setSpacing(AppSpacing::lg);
    m_mode = new AppComboBox;
    m_mode->setObjectName(QStringLiteral("businessSettingsDiscountMode"));
    m_mode->setBare(true);
    // The item data is the text kept in discountMode. The order counts too, because retranslate
    // names the items by the positions 0, 1 and 2.
    for (const char* mode : {"seller", "fixed", "percent"})
        m_mode->addItem(QString(), QString::fromLatin1(mode));
    // findData gives -1 for a mode that is not in the list, and the first item is shown then. The
    // controller's field is not changed by this.
    m_mode->setCurrentIndex(std::max(0, m_mode->findData(fields.discountMode)));
    m_modeFrame = new AppFieldFrame(m_mode, true, m_discountBlock);
    m_modeFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    discountColumn->addWidget(m_modeFrame);
    m_discountValue = new AppTextField(QString(), m_discountBlock);
    m_discountValue->setObjectName(QStringLiteral("businessSettingsDiscountValue"));
    m_discountValue->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_discountValue->lineEdit()->setValidator(new DecimalPrefixValidator(m_discountValue));
    m_discountValue->setText(fields.discountValue);
    discountColumn->addWidget(m_discountValue);
    form->addWidget(m_discountBlock);
    // activated comes from the user's choice alone, so setCurrentIndex in redraw does not return
    // here as a new choice.
    connect(m_mode, &QComboBox::activated, this,
            [this](int index) { m_controller->setDiscountMode(m_mode->itemData(index).toString()); });

    // Online sync: the switch, then the pairing code or the note that it comes.
    QVBoxLayout* syncColumn = nullptr;
    AppCard* syncCard = cardOf(m_column, "businessSettingsSyncCard", &syncColumn);
    m_sync = new AppSwitchRow(QString(), QString(), syncCard);
    m_sync->setObjectName(QStringLiteral("businessSettingsSync"));
    syncColumn->addWidget(m_sync);
    m_syncBusy = busyBar(syncCard, 160);
    m_syncBusy->setObjectName(QStringLiteral("businessSettingsSyncBusy"));
    syncColumn->addWidget(m_syncBusy, 0, Qt::AlignHCenter);
    // Makes one hidden-or-shown block of the sync card with a title and a wrapped note. The labels
    // go out through the pointers, and the returned column lets the caller add more below them, as
    // the pairing code does.
    auto lines = [syncCard, syncColumn](const char* name, QLabel** title, QLabel** note) {
        auto* block = new QWidget(syncCard);
        block->setObjectName(QString::fromLatin1(name));
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
        column->setSpacing(AppSpacing::xs);
        *title = plainLabel(QString(), block);
        *note = plainLabel(QString(), block);
        (*note)->setWordWrap(true);
        column->addWidget(*title);
        column->addWidget(*note);
        syncColumn->addWidget(block);
        return column;
    };
    lines("businessSettingsPreparingCode", &m_preparingTitle, &m_preparingNote);
    // The block is the label's parent, and redraw shows or hides that block as a whole.
    m_preparing = m_preparingTitle->parentWidget();
    QVBoxLayout* codeColumn = lines("businessSettingsCodeBlock", &m_codeTitle, &m_codeNote);
    m_codeBlock = m_codeTitle->parentWidget();
    m_code = plainLabel(QString(), m_codeBlock);
    m_code->setObjectName(QStringLiteral("businessSettingsPairingCode"));
    // Lets the user select and copy the code with mouse or keyboard.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Keeps the code's characters in their own order on a right-to-left page.
    m_code->setLayoutDirection(Qt::LeftToRight);
    // Placed by a row of the page's direction: an alignment on the label itself
    // would follow its own left-to-right direction and send it to the far side.
    auto* codeRow = new QHBoxLayout;
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->addWidget(m_code);
    codeRow->addStretch(1);
    codeColumn->addLayout(codeRow);
    m_regenerate = new AppButton(QString(), AppButton::Variant::text, m_codeBlock);
    m_regenerate->setObjectName(QStringLiteral("businessSettingsRegenerate"));
    m_regenerate->setIconSize(QSize(18, 18));
    codeColumn->addWidget(m_regenerate, 0, Qt::AlignLeading);
    form->addWidget(syncCard);
    // Only the user's own toggles should arrive here, since redraw moves this switch through
    // setCheckedQuietly.
    connect(m_sync, &AppSwitchRow::toggled, this,
            [this](bool on) { spawnGuarded(m_controller->setOnlineSync(on)); });
    // Goes through a confirmation first; the controller is not called straight from the button.
    connect(m_regenerate, &QAbstractButton::clicked, this, &BusinessSettingsForm::askRegenerate);

    m_save = new AppButton(QString(), AppButton::Variant::filled, m_column);
    m_save->setObjectName(QStringLiteral("businessSettingsSave"));
    m_saveRow = new QHBoxLayout;
    // The row holds just the button at first. arrange reads the item count, 1 without and 2 with
    // the leading stretch, so adding something else here would break that test.
    m_saveRow->addWidget(m_save);
    form->addSpacing(AppSpacing::sm);
    form->addLayout(m_saveRow);
    form->addStretch(1);
    connect(m_save, &QAbstractButton::clicked, this, &BusinessSettingsForm::save);

    // Connected after the fields were filled. redraw does not write text into these fields, so
    // typing is not overwritten and the cursor stays where it was.
    connect(m_name, &AppTextField::textChanged, m_controller, &BusinessSettingsController::setName);
    connect(m_phone, &AppTextField::textChanged, m_controller, &BusinessSettingsController::setPhone);
    // This signal carries no text, so the handler reads it from the widget.
    connect(m_address, &QPlainTextEdit::textChanged, this, [this] {
        m_addressFrame->setHasContent(!m_address->document()->isEmpty());
        m_controller->setAddress(m_address->toPlainText());
    });
    // Unlike the discount mode, this can follow the current text, because redraw leaves the
    // currency box alone and no loop can form.
    connect(m_currency, &QComboBox::currentTextChanged, m_controller,
            &BusinessSettingsController::setCurrency);
    connect(m_tax, &AppTextField::textChanged, m_controller, &BusinessSettingsController::setTaxPercent);
    connect(m_service, &AppTextField::textChanged, m_controller,
            &BusinessSettingsController::setServiceChargePercent);
    connect(m_threshold, &AppTextField::textChanged, m_controller,
            &BusinessSettingsController::setMinStockQuantityAlert);
    connect(m_discountValue, &AppTextField::textChanged, m_controller,
            &BusinessSettingsController::setDiscountValue);

    // Each call places its second widget right behind its first, so the calls must follow the
    // chain from name to threshold. The order stays the same whether the pairs are stacked or side
    // by side.
    setTabOrder(m_name, m_phone);
    setTabOrder(m_phone, m_address);
    setTabOrder(m_address, m_currency);
    setTabOrder(m_currency, m_tax->lineEdit());
    setTabOrder(m_tax->lineEdit(), m_service->lineEdit());
    setTabOrder(m_service->lineEdit(), m_threshold->lineEdit());
}

// Fits the form to its present width and can be repeated freely: each branch checks what is
// already in place before changing the rows.
void BusinessSettingsForm::arrange() {
    m_wide = width() >= kWideWidth;
    for (QBoxLayout* pair : m_pairs) {
        const auto direction = m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Setting the direction again would invalidate the layout for nothing on each resize.
        if (pair->direction() != direction) pair->setDirection(direction);
    }
    m_column->setMaximumWidth(m_wide ? kWideMaxWidth : kNarrowMaxWidth);
    m_scroll->setPadding(screenPadding(this));
    // Wide: at the trailing end, at least 260 across; narrow: the whole width.
    m_saveRow->setStretch(0, 0);
    if (m_wide) {
        // A stretch before the button pushes it to the trailing end. Without the count test each
        // wide resize would add one more.
        if (m_saveRow->count() == 1) m_saveRow->insertStretch(0, 1);
        m_save->setMinimumWidth(kWideSaveWidth);
    } else {
        // takeAt hands the item over to the caller, so the stretch has to be deleted here. The
        // test for 2 makes sure it is the stretch that goes and not the button.
        if (m_saveRow->count() == 2) delete m_saveRow->takeAt(0);
        m_save->setMinimumWidth(0);
    }
}

// The layout choice depends on the width, so it is made again with each new size.
void BusinessSettingsForm::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    arrange();
}

// Replaces the logo preview when the path has changed. redraw calls it for each change in the
// form, so an unchanged path returns early and the picture is not built again for a keystroke
// elsewhere.
void BusinessSettingsForm::showLogo() {
    const std::optional<QString>& path = m_controller->fields().logoPath;
    // m_logoShown tells "nothing drawn yet" from "drawn without a logo", as m_shownLogo is empty
    // in both cases. Without it the first placeholder would not appear.
    if (m_logoShown && path == m_shownLogo) return;
    m_logoShown = true;
    m_shownLogo = path;
    // Deleting the widget also takes it out of the holder's layout, and both branches below set
    // the pointer anew.
    delete m_logoPreview;
    if (path) {
        m_logoPreview = productImagePreview(path, kLogoSide, m_logoHolder);
    } else {
        m_logoPreview = new AppIconView(
            AppIconKind::storefront, 56, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; },
            m_logoHolder);
    }
    m_logoHolder->layout()->addWidget(m_logoPreview);
    // The picture has no preferred width: centring it would shrink it to nothing.
    if (!path) m_logoHolder->layout()->setAlignment(m_logoPreview, Qt::AlignCenter);
    // The holder may already be on screen, and a child created then does not appear by itself.
    m_logoPreview->show();
}

// Copies the controller's state into the widgets: previews, errors, switches, visibility and busy
// marks. It must not start anything of its own, so switches are set quietly and the mode box is
// connected to activated. It leaves the text fields' contents alone.
void BusinessSettingsForm::redraw() {
    const BusinessSettingsController& c = *m_controller;
    const BusinessSettingsFields& fields = c.fields();
    const BusinessSettingsErrors& errors = c.errors();
    const AppLocalizations texts = textsFor(this);

    showLogo();
    const bool picking = c.isPickingLogo();
    // The three buttons are locked together while a logo is picked and stored, so the logo is not
    // removed or picked again halfway.
    for (AppButton* button : {m_gallery, m_camera, m_removeLogo})
        button->setEnabled(!picking);
    m_gallery->setBusy(picking);
    m_removeLogo->setVisible(fields.logoPath.has_value());
    m_logoBusy->setVisible(picking);

    // An empty text clears the message, so errors disappear here once the controller drops them.
    m_name->setErrorText(errors.name);
    m_threshold->setErrorText(errors.minStockQuantityAlert);
    m_discountValue->setErrorText(errors.discountValue);
    m_currencyError->setText(errors.currency);
    m_currencyError->setVisible(!errors.currency.isEmpty());

    setCheckedQuietly(m_blockSale, fields.blockOutOfStock);
    setCheckedQuietly(m_credit, fields.allowCreditSales);
    setCheckedQuietly(m_discount, fields.discountEnabled);
    m_discountBlock->setVisible(fields.discountEnabled);
    const int mode = m_mode->findData(fields.discountMode);
    // A mode that is not in the list leaves the box as it is instead of blanking it with index -1.
    if (mode >= 0 && m_mode->currentIndex() != mode) m_mode->setCurrentIndex(mode);
    const bool percent = fields.discountMode == QLatin1String("percent");
    // In seller mode the field is hidden but keeps its text, which settingsRecord still stores, so
    // the value is there when the mode changes back.
    m_discountValue->setVisible(fields.discountMode != QLatin1String("seller"));
    m_discountValue->setLabel(percent ? texts.discountPercent() : texts.fixedDiscountAmount());
    m_discountValue->setHelperText(percent ? texts.percentDiscountHelp() : texts.fixedDiscountHelp());
    m_discountValue->setHint(percent ? QStringLiteral("10") : QStringLiteral("0"));

    setCheckedQuietly(m_sync, fields.syncEnabled);
    // Locked while enabling runs, so the switch cannot be turned again before the pairing code is
    // settled.
    m_sync->setEnabled(!c.isEnablingSync());
    m_syncBusy->setVisible(c.isEnablingSync());
    // With sync on, exactly one of the two blocks shows: the note while there is no pairing code,
    // the code block once there is one. With sync off both are hidden.
    m_preparing->setVisible(fields.syncEnabled && !c.hasPairingCode());
    m_codeBlock->setVisible(fields.syncEnabled && c.hasPairingCode());
    m_code->setText(fields.pairingCode.value_or(QString()));
    m_regenerate->setEnabled(!c.isRegenerating());
    m_regenerate->setBusy(c.isRegenerating());

    m_save->setEnabled(!c.isSaving());
    m_save->setBusy(c.isSaving());
}

// Sets the texts in the current language, also for the first time, as build leaves them empty. The
// controller gets its texts too, since it words the errors and notices itself.
void BusinessSettingsForm::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_controller->setTexts(texts);
    m_logoLabel->setText(texts.logo());
    m_gallery->setText(texts.chooseFromGallery());
    m_camera->setText(texts.takePhoto());
    m_removeLogo->setText(texts.removeLogo());
    m_name->setLabel(texts.businessName());
    m_phone->setLabel(texts.phone());
    m_addressFrame->setLabel(texts.address());
    m_currencyFrame->setLabel(texts.currencyCode());
    m_currencyFrame->setHint(texts.currencyCodeHint());
    m_tax->setLabel(texts.taxPercent());
    m_tax->setHelperText(texts.appliedToNetAfterDiscountAndServiceChargeLeave());
    m_service->setLabel(texts.serviceChargePercent());
    m_service->setHelperText(texts.appliedToNetAfterDiscountBeforeTaxLeaveEmpty());
    m_threshold->setLabel(texts.minStockQuantityAlert());
    m_threshold->setHelperText(texts.minStockQuantityAlertHelp());
    m_blockSale->setTexts(texts.blockSaleWhenOutOfStock(), QString());
    m_credit->setTexts(texts.allowCreditSales(), texts.letCashiersMarkASaleAsCreditDeferredPayment());
    m_discount->setTexts(texts.enableDiscount(), texts.allowApplyingOrderDiscountAtCheckoutCart());
    m_modeFrame->setLabel(texts.discountMode());
    // The positions must match the order in which build adds seller, fixed and percent.
    m_mode->setItemText(0, texts.sellerDetermine());
    m_mode->setItemText(1, texts.fixedAmount());
    m_mode->setItemText(2, texts.percentage());
    m_sync->setTexts(texts.enableOnlineSync(), texts.enableBackupAndSyncDescription());
    m_preparingTitle->setText(texts.preparingPairingCode());
    m_preparingNote->setText(texts.saveToUseCodeOnAnotherDevice());
    m_codeTitle->setText(texts.pairingCode());
    m_codeNote->setText(texts.useThisOnAnotherDeviceToJoin());
    m_regenerate->setText(texts.regeneratePairingCode());
    m_save->setText(texts.save());
    redraw(); // the discount field's texts follow its mode
}

// Applies the theme's fonts and colours, which labels and icons hold as fixed values and so need
// again after a theme change.
void BusinessSettingsForm::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_logoLabel, theme.text(AppTextStyle::titleSmall), theme.colors.onSurfaceVariant);
    styleLabel(m_currencyError, theme.text(AppTextStyle::bodySmall), theme.colors.error);
    for (QLabel* title : {m_preparingTitle, m_codeTitle})
        styleLabel(title, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    for (QLabel* note : {m_preparingNote, m_codeNote})
        styleLabel(note, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    styleLabel(m_code, theme.text(AppTextStyle::titleLarge), theme.colors.primary);
    // Starts from the font styleLabel has just set, so the bold and the wider spacing must come
    // after it.
    QFont code = m_code->font();
    code.setBold(true);
    code.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_code->setFont(code);
    m_regenerate->setIcon(appIcon(AppIconKind::refresh, theme.colors.primary));
    m_address->setFont(theme.text(AppTextStyle::bodyLarge).font());
    m_logoShown = false; // the placeholder takes the new colours
    // Before the screen is ready there is nothing to refresh yet; afterwards redraw makes showLogo
    // rebuild the preview.
    if (isScreenReady()) redraw();
    update();
}

// Runs the controller's save and closes the page once the record is stored. A refused save returns
// false, and the form stays open with its error texts.
void BusinessSettingsForm::save() {
    if (m_controller->isSaving()) return;
    QPointer<BusinessSettingsForm> self = this;
    // The form is passed as a parameter, not captured: the lambda object is gone after this
    // statement, while parameters are kept in the coroutine's frame.
    spawnGuarded([](QPointer<BusinessSettingsForm> self) -> QCoro::Task<void> {
        // Read without a check because a QCoro task starts running at once, while the form is
        // certainly still there.
        QCoro::Task<bool> saving = self->m_controller->save();
        const bool stored = co_await saving;
        // The form may have been deleted during the wait, hence the new check. The close callback
        // may remove the form, so it has to stay the last step.
        if (self && stored && self->m_close) self->m_close();
    }(self));
}

// Hands the controller a function that opens the picker, so the controller decides when it runs
// and stores the result. Without a picker the buttons do nothing.
void BusinessSettingsForm::pickLogo(LogoSource source) {
    if (!m_pick) return;
    QPointer<BusinessSettingsForm> self = this;
    spawnGuarded(m_controller->pickLogo([self, source]() -> std::optional<QString> {
        // A form that is gone counts as a cancelled choice.
        if (!self) return std::nullopt;
        return self->m_pick(self, source);
    }));
}

// Asks before the pairing code is replaced. Nothing happens when sync is off or a new code is
// already on its way.
void BusinessSettingsForm::askRegenerate() {
    if (m_controller->isRegenerating() || !m_controller->fields().syncEnabled) return;
    const AppLocalizations texts = textsFor(this);
    auto* dialog = new AppDialog(texts.regeneratePairingCodeQuestion(), this);
    dialog->setObjectName(QStringLiteral("regeneratePairingCodeDialog"));
    // The dialog frees itself when it closes, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLabel* message = plainLabel(texts.regeneratePairingCodeDescription(), dialog);
    styleLabel(message, appTheme().text(AppTextStyle::bodyMedium), appTheme().colors.onSurface);
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    dialog->setContent(message);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("regeneratePairingCodeCancel"));
    dialog->addAction(texts.regenerate(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("regeneratePairingCodeConfirm"));
    QPointer<BusinessSettingsController> controller = m_controller;
    // With the form as context the connection ends when the form does. Cancelling or closing the
    // dialog gives a result other than Accepted and leaves the code as it is.
    connect(dialog, &QDialog::finished, this, [controller](int result) {
        if (result != QDialog::Accepted || !controller) return;
        spawnGuarded(controller->regeneratePairingCode());
    });
    // open returns at once, and the answer arrives through finished, so that connection must be
    // made before.
    dialog->open();
}

// --- the page -------------------------------------------------------------------------------

BusinessSettingsScreen::BusinessSettingsScreen(AppScope& scope, ShellSession& session,
                                               std::function<void()> close, LogoPicker pick, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_close(std::move(close))
    , m_pick(std::move(pick)) {
    setObjectName(QStringLiteral("businessSettingsScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Tests the member because the constructor's `close` argument has been moved from. Without a
    // close callback no back button is shown.
    m_titleBar = new AppTitleBar(QStringLiteral("businessSettings"),
                                 m_close ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] {
        if (m_close) m_close();
    });
    m_root->addWidget(m_titleBar);
    // The callback ignores its argument: rebuild reads the business and the staff member afresh,
    // so both sources of change can share it. The direct call below draws the first state.
    m_business = scope[effectiveBusinessProvider].watch([this](const auto&) { rebuild(); });
    connect(&m_session, &ShellSession::changed, this, [this] { rebuild(); });
    rebuild();
    screenReady();
}

// Empty while the form is shown, since the notice label does not exist then.
QString BusinessSettingsScreen::noticeText() const {
    return m_notice ? m_notice->text() : QString();
}

// Decides between the notice and the form, and can be called at any time. The notice and the form
// do not exist together: making one deletes the other, and whatever was typed in a deleted form is
// lost.
void BusinessSettingsScreen::rebuild() {
    const AppLocalizations texts = textsFor(this);
    const std::optional<StaffEntity> staff = m_session.currentStaff();
    // A provider that has no value to give is treated like having no business.
    const std::optional<BusinessEntity> business = m_business.value().valueOr(std::nullopt);
    QString notice;
    // The role is tested first, so someone who is not an administrator gets the refusal whether or
    // not a business is selected.
    if (!staff || staff->role != StaffRole::admin)
        notice = texts.onlyAdministratorsCanManageStoreSettings();
    else if (!business)
        notice = texts.noBusinessSelected();
    // An administrator of another business (a stale session) gets the refusal too.
    else if (staff->businessId != business->id)
        notice = texts.onlyAdministratorsCanManageStoreSettings();

    if (!notice.isEmpty()) {
        delete m_form;
        m_form = nullptr;
        if (!m_notice) {
            m_notice = plainLabel(QString(), this);
            m_notice->setObjectName(QStringLiteral("businessSettingsNotice"));
            m_notice->setAlignment(Qt::AlignCenter);
            m_notice->setWordWrap(true);
            m_notice->setContentsMargins(24, 24, 24, 24);
            styleLabel(m_notice, appTheme().text(AppTextStyle::bodyLarge),
                       appTheme().colors.onSurfaceVariant);
            m_root->addWidget(m_notice, 1);
        }
        // The label is reused, so a change of reason or language only replaces its text.
        m_notice->setText(notice);
        return;
    }
    delete m_notice;
    m_notice = nullptr;
    // The same business keeps its form and what was typed; only the stored record behind it is
    // renewed. A new form for each update would throw away unsaved input.
    if (m_form && m_form->businessId() == business->id) {
        m_form->setStoredBusiness(*business);
        return;
    }
    delete m_form;
    // The callbacks are copied, not moved, because the screen needs them again for the next form.
    m_form = new BusinessSettingsForm(m_scope, m_session, *business, m_pick, m_close, this);
    m_root->addWidget(m_form, 1);
    m_form->show(); // the record may come after the page was shown
}

// The notice is worded in rebuild, so it is called to get the new language. An existing form for
// the same business stays in place.
void BusinessSettingsScreen::retranslate() {
    m_titleBar->setTitle(textsFor(this).businessSettings());
    rebuild();
}

// Fills the page with the theme's surface colour; the window colour of the palette is painted only
// with autoFillBackground on. The notice gets its style on creation and again here, because the
// theme can change while it is shown.
void BusinessSettingsScreen::restyle() {
    const AppThemeData& theme = appTheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.colors.surface);
    setPalette(palette);
    setAutoFillBackground(true);
    if (m_notice) styleLabel(m_notice, theme.text(AppTextStyle::bodyLarge), theme.colors.onSurfaceVariant);
}

} // namespace quorvane

#include "moc_business_settings_screen.cpp"
