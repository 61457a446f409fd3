/*
 * Builds the form once and ties its inputs to an AddBusinessController, which holds the values.
 * Widget signals feed the setters of the controller, and its changed() comes back through
 * redraw(), which touches the combo box and the switch only where they differ. The constructor
 * leaves labels and button without text: retranslate() supplies the texts and also creates the
 * switch row, which redraw() relies on. The screen never closes itself but emits closeRequested().
 */
#include "features/business/presentation/add_business_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_scope.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/business/domain/currency_codes.h"
#include "features/business/presentation/add_business_controller.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int kMaxContentWidth = 640;
} // namespace

// The controller is a child of the screen and dies with it. A submit() still waiting at that
// moment notices this through its QPointer and ends without a signal.
AddBusinessScreen::AddBusinessScreen(AppScope& scope, QWidget* parent)
    : AppScreen(parent)
    , m_controller(new AddBusinessController(scope[businessRepositoryProvider],
                                             scope[selectedBusinessIdProvider], scope.clock(), this)) {
    setObjectName(QStringLiteral("addBusinessScreen"));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_titleBar = new AppTitleBar(QStringLiteral("addBusiness"), AppTitleBar::Back::shown, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, &AddBusinessScreen::closeRequested);
    page->addWidget(m_titleBar);

    m_column = new QWidget;
    auto* form = new QVBoxLayout(m_column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(AppSpacing::lg);
    m_scroll = new AppScrollingPage(m_column, kMaxContentWidth, this);
    m_scroll->setObjectName(QStringLiteral("addBusinessScroll"));
    page->addWidget(m_scroll, 1);

    m_description = new QLabel(m_column);
    m_description->setObjectName(QStringLiteral("addBusinessDescription"));
    m_description->setWordWrap(true);
    form->addWidget(m_description);

    m_name = new AppTextField(QString(), m_column);
    m_name->setObjectName(QStringLiteral("addBusinessName"));
    form->addWidget(m_name);

    m_currency = new AppComboBox;
    m_currency->setObjectName(QStringLiteral("addBusinessCurrency"));
    m_currency->setBare(true);
    // Filling an empty combo box selects its first entry, "USD", which is also the starting
    // currency of the controller. Both agree before the signal is connected further down.
    m_currency->addItems(supportedCurrencyCodes());
    m_currencyFrame = new AppFieldFrame(m_currency, true, m_column);
    m_currencyFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    form->addWidget(m_currencyFrame);

    m_phone = new AppTextField(QString(), m_column);
    m_phone->setObjectName(QStringLiteral("addBusinessPhone"));
    // The hint only steers on-screen keyboards. Pasted text or letters from a hardware keyboard
    // still reach the controller.
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    form->addWidget(m_phone);

    m_address = newFramedTextArea(QStringLiteral("addBusinessAddress"));
    m_addressFrame = new AppFieldFrame(m_address, false, m_column);
    m_addressFrame->setFixedHeight(AppFieldFrame::heightForTextLines(2));
    form->addWidget(m_addressFrame);

    auto* card = new AppCard(m_column);
    card->setObjectName(QStringLiteral("addBusinessBlockSaleCard"));
    card->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
    // The member is the layout inside the card, not the card. It stays empty until
    // buildBlockSaleRow() puts the switch in, as the row needs its texts when it is created.
    m_blockSaleCard = new QVBoxLayout(card);
    m_blockSaleCard->setContentsMargins(0, 0, 0, 0);
    form->addWidget(card);

    m_create = new AppButton(QString(), AppButton::Variant::filled, m_column);
    m_create->setObjectName(QStringLiteral("addBusinessCreate"));
    form->addSpacing(AppSpacing::sm);
    form->addWidget(m_create);
    // Takes up the spare height, so the fields stay together at the top on a tall window.
    form->addStretch(1);

    connect(m_name, &AppTextField::textChanged, m_controller, &AddBusinessController::setName);
    // Enter in the name moves on, as in every other form.
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_currency->setFocus(Qt::TabFocusReason); });
    connect(m_currency, &QComboBox::currentTextChanged, m_controller, &AddBusinessController::setCurrency);
    connect(m_phone, &AppTextField::textChanged, m_controller, &AddBusinessController::setPhone);
    connect(m_address, &QPlainTextEdit::textChanged, this, [this] {
        // The frame is told after each edit whether the area holds text. Spaces alone count as
        // content here, although submit() later stores such an address as missing.
        m_addressFrame->setHasContent(!m_address->document()->isEmpty());
        m_controller->setAddress(m_address->toPlainText());
    });
    // A slot cannot wait for the coroutine, so it is handed to spawnGuarded() and the outcome
    // arrives through the signals connected below.
    connect(m_create, &QPushButton::clicked, this, [this] { spawnGuarded(m_controller->submit()); });
    connect(m_controller, &AddBusinessController::changed, this, &AddBusinessScreen::redraw);
    connect(m_controller, &AddBusinessController::warning, this,
            [this](const QString& message) { AppSnackBar::warning(this, message); });
    connect(m_controller, &AddBusinessController::failed, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });
    // The receiver may delete this screen, and the controller with it, while the signal is still
    // being sent. That is why submit() tests its pointer again after emitting.
    connect(m_controller, &AddBusinessController::finished, this, &AddBusinessScreen::closeRequested);

    // Each call places its second widget after its first, so the calls have to follow the form
    // from top to bottom.
    setTabOrder(m_name, m_currency);
    setTabOrder(m_currency, m_phone);
    setTabOrder(m_phone, m_address);
    screenReady();
}

void AddBusinessScreen::buildBlockSaleRow() {
    const AppLocalizations texts = textsFor(this);
    // The shared row takes its texts once; a new language gets a new row.
    auto* row = new AppSwitchRow(texts.blockSaleWhenOutOfStock(), texts.blockSaleWhenOutOfStockDescription(),
                                 m_blockSaleCard->parentWidget());
    row->setObjectName(QStringLiteral("addBusinessBlockSale"));
    // The state comes from the controller, not from the old row, so a language change keeps the
    // choice of the user. It is set before the connection, so it is not reported back as a user
    // action.
    row->setChecked(m_controller->blockSaleWhenOutOfStock());
    connect(row, &AppSwitchRow::toggled, m_controller, &AddBusinessController::setBlockSaleWhenOutOfStock);
    if (m_blockSale) {
        // replaceWidget() hands back the layout item of the old row and leaves the old widget
        // alive, so both have to be deleted here.
        delete m_blockSaleCard->replaceWidget(m_blockSale, row);
        delete m_blockSale;
    } else {
        m_blockSaleCard->addWidget(row);
    }
    m_blockSale = row;
}

void AddBusinessScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setTitle(texts.newBusiness());
    m_description->setText(texts.addAnotherStoreDescription());
    m_name->setLabel(texts.businessName());
    m_name->setHint(texts.businessNameExample());
    m_currencyFrame->setLabel(texts.currency());
    m_phone->setLabel(texts.phoneOptional());
    m_addressFrame->setLabel(texts.addressOptional());
    // Has to come before setTexts(): that call emits changed(), and redraw() then uses
    // m_blockSale, which is null until the first row is built.
    buildBlockSaleRow();
    m_controller->setTexts(texts); // redraws
}

void AddBusinessScreen::restyle() {
    const AppThemeData& theme = appTheme();
    // Font and colours are copied from the theme at this moment, so they have to be set again
    // whenever the theme changes.
    styleLabel(m_description, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_address->setFont(theme.text(AppTextStyle::bodyLarge).font());
    update();
}

// Name, phone and address are not written back, as their widgets are the source of the text. A
// value set on the controller from elsewhere would therefore not show in those three fields.
void AddBusinessScreen::redraw() {
    const AddBusinessController& c = *m_controller;
    m_name->setErrorText(c.nameError());
    if (m_currency->currentText() != c.currency()) m_currency->setCurrentText(c.currency());
    if (m_blockSale->isChecked() != c.blockSaleWhenOutOfStock())
        m_blockSale->setChecked(c.blockSaleWhenOutOfStock());
    m_create->setEnabled(!c.busy());
    // The text is fetched anew each time, which is also how a new language reaches the button:
    // setTexts() emits changed() and that ends here.
    m_create->setText(c.busy() ? QString() : textsFor(this).createBusiness());
    m_create->setBusy(c.busy());
}

void AddBusinessScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // The padding is worked out from the screen, so it is renewed with each change of size.
    m_scroll->setPadding(screenPadding(this));
}

} // namespace quorvane

#include "moc_add_business_screen.cpp"
