/*
 * Shows the first-run wizard and builds its whole widget tree again when the width class,
 * language, theme or direction changes. What was typed lives in the controller: fields are filled
 * from it when built and send edits back to it. The controller's changed() signal leads to sync(),
 * which copies state into the widgets, and pageChanged() then plays the fade and places the focus.
 * Button presses go the other way, to next(), back(), submit() or a code dialog. Messages come
 * back as signals and appear in a snack bar, or in the recovery dialog while a recovery runs.
 */
#include "features/business/presentation/first_business_onboarding_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/state/app_scope.h"
#include "core/sync/sync_service.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/business/business_providers.h"
#include "features/business/domain/currency_codes.h"
#include "features/business/presentation/onboarding_widgets.h"
#include "features/business/presentation/restore_code_dialogs.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

namespace quorvane {

namespace {

constexpr int kPrimaryButtonHeight = 54;
constexpr int kSecondaryButtonHeight = 48;
// Limits both the scrolling pages and the button column, so the two keep the same width on a large
// window.
constexpr int kContentMaxWidth = 560;
constexpr int kGap = 24;

// Shown in this wording in every language.
const QString kAdminPageSubtitle =
    QStringLiteral("You'll use this name and PIN to sign in. Add more staff later.");
const QString kPhoneHint = QStringLiteral("+1 555 000 1234");

// Opens a code dialog over the wizard; its answer (none when cancelled)
// goes to restore.
template <typename Dialog, typename Restore>
void askCode(QWidget* over, const AppLocalizations& texts, Restore restore) {
    // The dialog is opened without blocking, and its finished signal arrives for an accepted and a
    // cancelled dialog alike. So restore is called either way, with no code after a cancel, which
    // the controller ignores. The code is read inside the handler, while the dialog still exists;
    // it deletes itself after closing.
    auto* dialog = new Dialog(texts, over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, over, [dialog, restore](int result) {
        std::optional<QString> code;
        if (result == QDialog::Accepted) code = dialog->code();
        restore(std::move(code));
    });
    dialog->open();
}

AppScrollingPage* makeScrollingPage(QWidget* column, const QString& objectName) {
    auto* page = new AppScrollingPage(column, kContentMaxWidth);
    page->setObjectName(objectName);
    page->setPadding(QMargins(kGap, kGap, kGap, kGap));
    return page;
}

} // namespace

using namespace onboarding;

// Plain pointers into the tree under m_root, which owns the widgets. A rebuild deletes that tree
// and starts a new Parts, so a pointer taken from here must not be kept across a rebuild. Members
// that belong to the layout not in use stay null and need a check; those built for both layouts
// can be used directly once rebuild() has run.
struct FirstBusinessOnboardingScreen::Parts {
    QStackedWidget* pages = nullptr;
    FadeVeil* veil = nullptr;
    // Wide layout.
    OnboardingSidebar* sidebar = nullptr;
    // Created by the welcome page only in the wide layout; the narrow layout has its own pair in
    // the bottom bar.
    AppButton* welcomeJoin = nullptr;
    AppButton* welcomeRecover = nullptr;
    // Narrow layout.
    OnboardingHeader* header = nullptr;
    AppButton* barJoin = nullptr;
    AppButton* barRecover = nullptr;
    // Both.
    AppButton* primary = nullptr;
    AppTextField* businessName = nullptr;
    AppComboBox* currency = nullptr;
    AppTextField* phone = nullptr;
    AppSwitchRow* blockSale = nullptr;
    AppTextField* adminName = nullptr;
};

// The controller is a child of the screen, not of the page tree, so it and everything typed
// survive a rebuild. It receives references out of the scope, which therefore has to outlive this
// screen. The sync service is passed as a function instead, because looking it up here would
// already create the engine for users who never restore anything.
FirstBusinessOnboardingScreen::FirstBusinessOnboardingScreen(AppScope& scope, QWidget* parent)
    : AppScreen(parent)
    , m_config(scope.appConfigProvider())
    , m_controller(new FirstBusinessOnboardingController(
          {.businesses = scope[businessRepositoryProvider],
           .selection = scope[selectedBusinessIdProvider],
           .session = scope[authSessionProvider],
           .syncService = [s = &scope]() -> SyncService& { return (*s)[syncServiceProvider]; },
           .clock = scope.clock(),
           .flavor = scope.appConfigProvider().flavor},
          this))
    , m_texts(textsFor(this)) {
    setObjectName(QStringLiteral("firstBusinessOnboardingScreen"));
    // The controller begins with the catalogue for no widget; it gets this screen's own before any
    // message can be sent.
    m_controller->setTexts(m_texts);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    connect(m_controller, &FirstBusinessOnboardingController::changed, this,
            &FirstBusinessOnboardingScreen::sync);
    connect(m_controller, &FirstBusinessOnboardingController::pageChanged, this,
            &FirstBusinessOnboardingScreen::onPageChanged);
    // While a recovery runs in its open dialog, the message belongs beside the code being tried,
    // so the dialog is offered it first. The snack bar is used when the dialog does not take it,
    // and errors below follow the same rule.
    connect(m_controller, &FirstBusinessOnboardingController::warning, this, [this](const QString& message) {
        if (!showInRecoveryDialog(message)) AppSnackBar::warning(this, message);
    });
    connect(m_controller, &FirstBusinessOnboardingController::error, this, [this](const QString& message) {
        if (!showInRecoveryDialog(message)) AppSnackBar::error(this, message);
    });
    // The controller sends success while its recovering flag is still on, so this test tells a
    // finished recovery from a finished join. Only the recovery has a dialog left to close; the
    // snack bar shows the message for both.
    connect(m_controller, &FirstBusinessOnboardingController::success, this, [this](const QString& message) {
        if (m_recoveryDialog && m_controller->isRecovering()) m_recoveryDialog->accept();
        AppSnackBar::success(this, message);
    });

    // The width class has to be known before the pages are built, because the builders choose
    // their layout by it. The veil exists only after that build, so the opening fade comes last.
    m_wide = useWideLayout(this);
    screenReady(); // builds the pages
    m_parts->veil->play();
}

// Defined here because the unique pointer to Parts can only be destroyed where Parts is a complete
// type; in the header it is not.
FirstBusinessOnboardingScreen::~FirstBusinessOnboardingScreen() = default;

// Dragging a window edge sends many resize events. The tree is rebuilt only when the answer to
// "wide or not" flips, and otherwise the layouts simply stretch.
void FirstBusinessOnboardingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = useWideLayout(this);
    if (wide == m_wide) return;
    m_wide = wide;
    rebuild();
}

void FirstBusinessOnboardingScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    if (texts.appLanguage() == m_texts.appLanguage()) return; // the first pass: built in this language
    m_texts = texts;
    // Handed over before the rebuild, since sync() at its end asks the controller for the name
    // field's error, which must already be in the new language.
    m_controller->setTexts(m_texts);
    rebuild();
}

// The pages take their colours and arrows when built, so a new theme or
// direction builds them again; the state lives in the controller. The style
// sheet sets the screen's palette at its first show too: that is no new look.
void FirstBusinessOnboardingScreen::restyle() {
    // With no tree yet, the build goes ahead whatever the look. After that, only a difference from
    // the look recorded at the last build causes another one.
    if (m_root && currentLook() == m_builtLook) return;
    rebuild();
}

// The three values that decide whether the tree is out of date. A builder that bakes in some other
// theme value sees it refreshed only when one of these changes too, so a new dependency of that
// kind belongs in this comparison.
FirstBusinessOnboardingScreen::Look FirstBusinessOnboardingScreen::currentLook() const {
    return {appTheme().isDark(), appTheme().colors.primary, layoutDirection()};
}

// True while the fade is playing. Before the first build there is no veil, and the answer is
// false.
bool FirstBusinessOnboardingScreen::isSettling() const {
    return m_parts && m_parts->veil && m_parts->veil->isPlaying();
}

// Replaces the whole tree in a fixed order: remember the focus, delete the old widgets, build for
// the current width, copy the controller's state in, then give the focus back. Nothing typed is
// lost, because the builders fill the fields from the controller.
void FirstBusinessOnboardingScreen::rebuild() {
    // The field in use keeps the keyboard through the rebuild.
    const QWidget* focused = focusWidget();
    QString focusName;
    // The widget with the keyboard may be an unnamed inner editor, so the search climbs until it
    // meets a name. With the cursor inside the phone field, for example, an unnamed line edit
    // leads up to "onboardingPhoneField". The climb stops at the screen, whose own name would be
    // no use for finding a field.
    for (const QWidget* w = focused; w && w != this && focusName.isEmpty(); w = w->parentWidget())
        focusName = w->objectName();
    if (!focused || !isAncestorOf(focused)) focusName.clear();
    // Deleted at once and not later, so the old tree is out of the layout before the new one goes
    // in. Every pointer in the old Parts dangles from here until the next line replaces it with a
    // set of nulls.
    delete m_root;
    m_parts = std::make_unique<Parts>();
    const AppThemeData& theme = appTheme();
    m_builtLook = currentLook();

    m_root = new QWidget(this);
    m_root->setObjectName(m_wide ? QStringLiteral("onboardingWideLayout")
                                 : QStringLiteral("onboardingNarrowLayout"));
    layout()->addWidget(m_root);
    // The pages have no parent yet; adding them to a column below hands them to the new tree. Both
    // layouts use the same four pages and differ in what stands around them.
    QWidget* pages = buildPages();
    if (m_wide) {
        auto* row = new QHBoxLayout(m_root);
        row->setContentsMargins(kGap, kGap, kGap, kGap);
        row->setSpacing(kGap);
        row->addWidget(buildSidebar());
        auto* card = new AppCard;
        card->setObjectName(QStringLiteral("onboardingStepCard"));
        card->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(0, AppSpacing::sm, 0, 0);
        column->setSpacing(0);
        column->addWidget(pages, 1);
        // No restore buttons in this bar: in the wide layout the welcome page carries them, and a
        // second pair would repeat them.
        column->addWidget(buildBottomActions(false));
        row->addWidget(card, 1);
        // The veil gets the card alone, with the card's colour and corner radius, so the sidebar
        // stays outside the fade. In the narrow layout below it gets the whole root, on the page
        // background and with no radius.
        m_parts->veil = new FadeVeil(card, theme.card.color, theme.card.radius);
    } else {
        auto* column = new QVBoxLayout(m_root);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(buildHeader());
        column->addWidget(pages, 1);
        column->addWidget(buildBottomActions(true));
        m_parts->veil = new FadeVeil(m_root, theme.pageBackground, 0);
    }
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden field cannot take the keyboard.
    m_root->show();
    // A new stack starts at its first page. Someone on page 2 who resizes the window is brought
    // back there by this call, and only then is the phone field visible and ready for the focus
    // restored below.
    sync();
    if (!focusName.isEmpty()) {
        if (auto* again = m_root->findChild<QWidget*>(focusName)) again->setFocus(Qt::OtherFocusReason);
    }
}

// The order of these calls is the page numbering used elsewhere: 0 welcome, 1 business name, 2
// details, 3 administrator. The controller checks the name when leaving page 1, and
// onPageChanged() picks its field by the same numbers, so moving or adding a page means changing
// those places and kPageCount as well.
QWidget* FirstBusinessOnboardingScreen::buildPages() {
    auto* pages = new QStackedWidget;
    pages->setObjectName(QStringLiteral("onboardingPages"));
    pages->addWidget(buildWelcomePage());
    pages->addWidget(buildBusinessNamePage());
    pages->addWidget(buildDetailsPage());
    pages->addWidget(buildAdminPinPage());
    m_parts->pages = pages;
    return pages;
}

// Builds the opening page, which has no input. The offline row is common to both flavours, and two
// more rows follow that depend on whether this is a restaurant.
QWidget* FirstBusinessOnboardingScreen::buildWelcomePage() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const bool restaurant = m_controller->isRestaurant();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);

    auto* logo = new LogoView(m_config.logoAsset(), m_config.appName, 96);
    logo->setObjectName(QStringLiteral("onboardingLogo"));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    QLabel* title =
        plainLabel(restaurant ? m_texts.welcomeToQuorvaneRestaurant() : m_texts.welcomeToQuorvane(),
                   AppTextStyle::headlineMedium, c.onSurface, nullptr, 800);
    title->setObjectName(QStringLiteral("onboardingWelcomeTitle"));
    QLabel* intro = plainLabel(restaurant ? m_texts.restaurantOnboardingIntro() : m_texts.onboardingIntro(),
                               AppTextStyle::bodyLarge, c.onSurfaceVariant);
    for (QLabel* label : {title, intro}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addSpacing(AppSpacing::sm);

    layout->addWidget(makeFeatureRow(AppIconKind::offline, c.secondary, m_texts.worksOffline(),
                                     m_texts.allDataIsStoredOnDeviceNoInternetRequired()));
    if (restaurant) {
        layout->addWidget(makeFeatureRow(AppIconKind::kitchenPot, c.tertiary,
                                         m_texts.restaurantKitchenWorkflow(),
                                         m_texts.restaurantKitchenWorkflowDescription()));
        layout->addWidget(makeFeatureRow(AppIconKind::table, AppStatusColors::success,
                                         m_texts.restaurantOpenOrderPayments(),
                                         m_texts.restaurantOpenOrderPaymentsDescription()));
    } else {
        layout->addWidget(makeFeatureRow(AppIconKind::inventory, c.tertiary, m_texts.inventoryTracking(),
                                         m_texts.addProductsAndCategoriesRightAfterThisStep()));
        layout->addWidget(makeFeatureRow(AppIconKind::receipt, AppStatusColors::success,
                                         m_texts.receiptPrinting(),
                                         m_texts.bluetoothThermalPrinterSupportedOutOfTheBox()));
    }

    // On wide windows the restore buttons live here; on narrow ones in the bar.
    if (m_wide) {
        layout->addSpacing(AppSpacing::sm);
        layout->addWidget(makeLabelledRule(m_texts.alreadyHaveABusiness()));

        // Stored in Parts so that sync() can change the caption, the busy state and whether it can
        // be pressed while a restore runs.
        m_parts->welcomeJoin =
            makeButton(m_texts.joinExistingBusiness(), AppButton::Variant::outlined, kSecondaryButtonHeight,
                       QStringLiteral("onboardingWelcomeJoinButton"));
        m_parts->welcomeJoin->setIcon(appIcon(AppIconKind::devices, c.primary));
        connect(m_parts->welcomeJoin, &QPushButton::clicked, this,
                &FirstBusinessOnboardingScreen::askSyncCode);
        layout->addWidget(m_parts->welcomeJoin);
        m_parts->welcomeRecover =
            makeButton(m_texts.recoverWithRecoveryCode(), AppButton::Variant::outlined,
                       kSecondaryButtonHeight, QStringLiteral("onboardingWelcomeRecoverButton"));
        m_parts->welcomeRecover->setIcon(appIcon(AppIconKind::key, c.primary));
        connect(m_parts->welcomeRecover, &QPushButton::clicked, this,
                &FirstBusinessOnboardingScreen::askRecoveryCode);
        layout->addWidget(m_parts->welcomeRecover);
    }
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingWelcomePage"));
}

QWidget* FirstBusinessOnboardingScreen::buildBusinessNamePage() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const bool restaurant = m_controller->isRestaurant();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    const AppIconKind icon = restaurant ? AppIconKind::restaurant : AppIconKind::storefront;
    layout->addWidget(makePageHeader(icon, c.secondary,
                                     restaurant ? m_texts.yourRestaurant() : m_texts.yourBusiness(),
                                     restaurant ? m_texts.restaurantNameAppearsOnOrdersAndReceipts()
                                                : m_texts.thisNameAppearsOnReceiptsAndTheAppHeader()));

    auto* name =
        makeTextField(restaurant ? m_texts.restaurantName() : m_texts.businessName(),
                      restaurant ? m_texts.restaurantNameExample() : m_texts.businessNameExampleSunriseCafe(),
                      QStringLiteral("onboardingBusinessNameField"));
    // The text goes in before the signal is connected, so filling the field during a rebuild does
    // not reach the controller as an edit. The other text fields of the wizard follow the same
    // order.
    name->setText(m_controller->businessName());
    connect(name, &AppTextField::textChanged, m_controller,
            &FirstBusinessOnboardingController::setBusinessName);
    // Enter moves on to the currency, like the keyboard's next action.
    connect(name->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_parts->currency->setFocus(); });
    layout->addWidget(name);
    m_parts->businessName = name;

    auto* currencyBlock = new QWidget;
    auto* currencyLayout = new QVBoxLayout(currencyBlock);
    currencyLayout->setContentsMargins(0, 0, 0, 0);
    currencyLayout->setSpacing(AppSpacing::xs);
    auto* caption = new QWidget;
    auto* captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(AppSpacing::xs, 0, 0, 0);
    captionRow->setSpacing(AppSpacing::sm);
    captionRow->addWidget(new AppIconView(AppIconKind::money, 18,
                                          [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }));
    QLabel* currencyCaption =
        plainLabel(m_texts.currency(), AppTextStyle::bodySmall, c.onSurfaceVariant, nullptr, 500);
    currencyCaption->setWordWrap(true);
    captionRow->addWidget(currencyCaption, 1);
    currencyLayout->addWidget(caption);
    auto* currency = new AppComboBox;
    currency->setObjectName(QStringLiteral("onboardingCurrencyPicker"));
    // Adding items to an empty combo box selects the first one and announces it. With the
    // connection already made, that would overwrite the stored currency on each rebuild, so the
    // items and the stored choice are set first and the signal is connected last.
    currency->addItems(supportedCurrencyCodes());
    currency->setCurrentText(m_controller->currency());
    connect(currency, &QComboBox::currentTextChanged, m_controller,
            &FirstBusinessOnboardingController::setCurrency);
    currencyLayout->addWidget(currency);
    layout->addWidget(currencyBlock);
    // The Enter handler of the name field looks this pointer up when the key is pressed, which is
    // why it can be set after that handler was connected.
    m_parts->currency = currency;

    layout->addWidget(
        new NoticeBox(AppIconKind::info, c.primary, m_texts.youCanChangeYourBusinessNameAndCurrencyIn()));
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingBusinessNamePage"));
}

QWidget* FirstBusinessOnboardingScreen::buildDetailsPage() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const bool restaurant = m_controller->isRestaurant();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    layout->addWidget(makePageHeader(restaurant ? AppIconKind::restaurant : AppIconKind::contactPhone,
                                     c.tertiary,
                                     restaurant ? m_texts.restaurantDetails() : m_texts.contactInventory(),
                                     restaurant ? m_texts.restaurantDetailsDescription()
                                                : m_texts.optionalTheseAppearOnReceiptsEditAnytime()));

    auto* phone = makeTextField(m_texts.phone(), kPhoneHint, QStringLiteral("onboardingPhoneField"));
    // This is a hint to on-screen keyboards and not a filter: setPhone() stores the text as the
    // field holds it, and submit() trims it.
    phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone->setText(m_controller->phone());
    connect(phone, &AppTextField::textChanged, m_controller, &FirstBusinessOnboardingController::setPhone);
    layout->addWidget(phone);
    m_parts->phone = phone;

    // Two lines, as an address is written on a receipt; Tab still moves on.
    // The input-method hints are left alone so on-screen keyboards start
    // each sentence with a capital.
    auto* address = newFramedTextArea(QStringLiteral("onboardingAddressField"), m_controller->address());
    auto* addressFrame = new AppFieldFrame(address, false);
    addressFrame->setFixedHeight(AppFieldFrame::heightForTextLines(2));
    addressFrame->setLabel(m_texts.address());
    addressFrame->setHint(m_texts.addressExample());
    // The stored address is already in the editor, and its change signal is not connected yet, so
    // the frame has to be told once whether there is content. From then on the handler below
    // reports it with each edit.
    addressFrame->setHasContent(!address->document()->isEmpty());
    connect(address, &QPlainTextEdit::textChanged, this, [this, address, addressFrame] {
        addressFrame->setHasContent(!address->document()->isEmpty());
        m_controller->setAddress(address->toPlainText());
    });
    layout->addWidget(addressFrame);

    auto* box = new AppCard;
    box->setContentsMargins(0, 0, 0, 0);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* blockSale = new AppSwitchRow(restaurant ? m_texts.blockTrackedItemsWhenOutOfStock()
                                                  : m_texts.blockSaleWhenOutOfStock(),
                                       restaurant ? m_texts.blockTrackedItemsWhenOutOfStockDescription()
                                                  : m_texts.checkoutStopsIfALineItemExceedsAvailableStock());
    blockSale->setObjectName(QStringLiteral("onboardingBlockSaleSwitch"));
    // For a new wizard this is off for a restaurant and on otherwise, as the controller decides.
    // After a rebuild it is whatever the user last chose.
    blockSale->setChecked(m_controller->blockSaleWhenOutOfStock());
    connect(blockSale, &AppSwitchRow::toggled, m_controller,
            &FirstBusinessOnboardingController::setBlockSaleWhenOutOfStock);
    boxLayout->addWidget(blockSale);
    layout->addWidget(box);
    m_parts->blockSale = blockSale;
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingDetailsPage"));
}

QWidget* FirstBusinessOnboardingScreen::buildAdminPinPage() {
    const AppColorScheme& c = appTheme().colors;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    // The subtitle is English in every language, so the loop below fixes the side of the header's
    // labels itself. The absolute flag matters: without it Qt mirrors left and right in a
    // right-to-left layout, and the right alignment asked for there would come out on the left.
    QWidget* header =
        makePageHeader(AppIconKind::adminBadge, c.primary, m_texts.administrator(), kAdminPageSubtitle);
    // The English line still starts on the reading side of the page.
    for (QLabel* label : header->findChildren<QLabel*>())
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignTop |
                            (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    layout->addWidget(header);

    auto* name =
        makeTextField(m_texts.yourName(), m_texts.eGJohnSmith(), QStringLiteral("onboardingAdminNameField"));
    name->setText(m_controller->adminName());
    connect(name, &AppTextField::textChanged, m_controller, &FirstBusinessOnboardingController::setAdminName);
    layout->addWidget(name);
    m_parts->adminName = name;

    // Both PIN fields are given the same limit that submit() checks, so changing the constant
    // changes the fields and the check together.
    constexpr int maxPin = FirstBusinessOnboardingController::kMaxPinLength;
    auto* pin = makePinField(m_texts.pin4To8Digits(), m_texts.pinLengthHint(),
                             QStringLiteral("onboardingPinField"), maxPin);
    pin->setText(m_controller->pin());
    connect(pin, &AppTextField::textChanged, m_controller, &FirstBusinessOnboardingController::setPin);
    layout->addWidget(pin);
    auto* confirm = makePinField(m_texts.confirmPin(), m_texts.reEnterPin(),
                                 QStringLiteral("onboardingConfirmPinField"), maxPin);
    confirm->setText(m_controller->confirmPin());
    connect(confirm, &AppTextField::textChanged, m_controller,
            &FirstBusinessOnboardingController::setConfirmPin);
    layout->addWidget(confirm);
    // Enter moves on like the keyboard's next action, then submits.
    connect(name->lineEdit(), &QLineEdit::returnPressed, pin, [pin] { pin->setFocus(); });
    connect(pin->lineEdit(), &QLineEdit::returnPressed, confirm, [confirm] { confirm->setFocus(); });
    // Goes through pressPrimary() and not straight to submit(), so Enter is held back during a
    // fade just as a click is.
    connect(confirm->lineEdit(), &QLineEdit::returnPressed, this, [this] { pressPrimary(); });

    layout->addWidget(new NoticeBox(AppIconKind::shield, AppStatusColors::warning,
                                    m_texts.rememberYourPinItCannotBeRecoveredWithoutYour()));
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingAdminPinPage"));
}

QWidget* FirstBusinessOnboardingScreen::buildSidebar() {
    auto* sidebar = new OnboardingSidebar(m_config, m_texts, m_controller->isRestaurant(), kSidebarWidth);
    connect(sidebar->backButton(), &QPushButton::clicked, this, &FirstBusinessOnboardingScreen::pressBack);
    m_parts->sidebar = sidebar;
    return sidebar;
}

QWidget* FirstBusinessOnboardingScreen::buildHeader() {
    auto* header = new OnboardingHeader(m_texts, FirstBusinessOnboardingController::kPageCount);
    connect(header->backButton(), &QAbstractButton::clicked, this, &FirstBusinessOnboardingScreen::pressBack);
    m_parts->header = header;
    return header;
}

// Builds the bar under the pages. The argument is true for the narrow layout, where the bar also
// holds the join and recover buttons, and false for the wide one, where it holds the primary
// button alone.
QWidget* FirstBusinessOnboardingScreen::buildBottomActions(bool withRestoreActions) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("onboardingBottomActions"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QVBoxLayout(buttons);
    // The narrow bar sits tighter to the window's edge.
    const int bottom = withRestoreActions ? AppSpacing::md : kGap;
    buttonsLayout->setContentsMargins(kGap, AppSpacing::lg, kGap, bottom);
    buttonsLayout->setSpacing(AppSpacing::sm);
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(AppSpacing::sm);
    inner->setMaximumWidth(kContentMaxWidth);
    // The stretch factors 1, 1000 and 1 give the buttons nearly the full width until they reach
    // their maximum, and the rest is then split between the sides. With 760 pixels available the
    // column stops at 560 and each side gets 100; with 400 it takes almost all of them.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(inner, 1000);
    centred->addStretch(1);
    buttonsLayout->addLayout(centred);

    // Created without a caption: the text, icon and state depend on the page, and sync() sets
    // them. A build therefore has to be followed by sync() before the button makes sense.
    m_parts->primary = makeButton(QString(), AppButton::Variant::filled, kPrimaryButtonHeight,
                                  QStringLiteral("onboardingPrimaryButton"));
    connect(m_parts->primary, &QPushButton::clicked, this, &FirstBusinessOnboardingScreen::pressPrimary);
    innerLayout->addWidget(m_parts->primary);

    if (withRestoreActions) {
        const AppColorScheme& c = appTheme().colors;
        m_parts->barJoin = makeButton(m_texts.joinExistingBusiness(), AppButton::Variant::outlined,
                                      kSecondaryButtonHeight, QStringLiteral("onboardingJoinButton"));
        m_parts->barJoin->setIcon(appIcon(AppIconKind::devices, c.primary));
        connect(m_parts->barJoin, &QPushButton::clicked, this, &FirstBusinessOnboardingScreen::askSyncCode);
        innerLayout->addWidget(m_parts->barJoin);
        m_parts->barRecover = makeButton(m_texts.recoverWithRecoveryCode(), AppButton::Variant::text,
                                         kSecondaryButtonHeight, QStringLiteral("onboardingRecoverButton"));
        m_parts->barRecover->setIcon(appIcon(AppIconKind::key, c.primary));
        connect(m_parts->barRecover, &QPushButton::clicked, this,
                &FirstBusinessOnboardingScreen::askRecoveryCode);
        innerLayout->addWidget(m_parts->barRecover);
    }
    column->addWidget(buttons);
    return bar;
}

// Copies the controller's state into the widgets, both after each changed() signal and at the end
// of a rebuild. It can run at any moment and repeatedly, so it sets values outright and depends on
// nothing from the previous run.
void FirstBusinessOnboardingScreen::sync() {
    // Done before the check for Parts because the dialog is a child of the screen and not of the
    // page tree; it stays open through a rebuild.
    if (m_recoveryDialog) m_recoveryDialog->setBusy(m_controller->isRecovering());
    if (!m_parts) return;
    const FirstBusinessOnboardingController& c = *m_controller;
    const AppColorScheme& colors = appTheme().colors;
    const int page = c.pageIndex();
    // With four pages the index runs from 0 to 3, so page 3 is the last.
    const bool lastPage = page == FirstBusinessOnboardingController::kPageCount - 1;
    Parts& parts = *m_parts;
    parts.pages->setCurrentIndex(page);

    if (parts.sidebar) parts.sidebar->setPage(page);
    if (parts.header) parts.header->setPage(page);

    // One button serves the four pages. Whatever one branch sets, the other has to set as well, or
    // going back from the last page would leave its icon, icon side or busy state on an earlier
    // page.
    if (lastPage) {
        parts.primary->setText(c.isSubmitting() ? m_texts.creating() : m_texts.createBusinessAndSignIn());
        parts.primary->setBusy(c.isSubmitting());
        parts.primary->setIcon(appIcon(AppIconKind::storefront, colors.onPrimary));
        parts.primary->setIconAfterText(false);
        parts.primary->setEnabled(!c.isSubmitting());
    } else {
        parts.primary->setText(page == 0 ? m_texts.getStarted() : m_texts.continueAction());
        parts.primary->setBusy(false);
        parts.primary->setIcon(appIcon(AppIconKind::arrowForward, colors.onPrimary, layoutDirection()));
        parts.primary->setIconAfterText(true);
        // Only the narrow bar carries the restore buttons, so only it waits for them.
        parts.primary->setEnabled(m_wide || !c.isRestoring());
    }

    // A running restore locks both restore buttons, but only its own looks busy. While joining,
    // the join button reads as connecting and the recover button keeps its usual caption, though
    // neither can be pressed.
    const QString joinText = c.isJoining() ? m_texts.connecting() : m_texts.joinExistingBusiness();
    const QString recoverText = c.isRecovering() ? m_texts.restoring() : m_texts.recoverWithRecoveryCode();
    // Lists the buttons of both layouts; the one belonging to the layout not in use is null and is
    // skipped.
    for (AppButton* join : {parts.welcomeJoin, parts.barJoin}) {
        if (!join) continue;
        join->setText(joinText);
        join->setBusy(c.isJoining());
        join->setEnabled(!c.isRestoring());
    }
    for (AppButton* recover : {parts.welcomeRecover, parts.barRecover}) {
        if (!recover) continue;
        recover->setText(recoverText);
        recover->setBusy(c.isRecovering());
        recover->setEnabled(!c.isRestoring());
    }
    // The narrow bar stays under each page, so its restore buttons are hidden after the welcome
    // page and come back with it.
    if (parts.barJoin) parts.barJoin->setVisible(page == 0);
    if (parts.barRecover) parts.barRecover->setVisible(page == 0);

    // An empty text means the name has no error, so this line both shows the message and takes it
    // away.
    parts.businessName->setErrorText(c.businessNameError());
    // Written only when it differs. Setting the picker sends its change signal back to the
    // controller, which would announce again if the value were new; comparing here, and again in
    // the controller's setter, keeps the two from calling each other in circles.
    if (parts.currency->currentText() != c.currency()) parts.currency->setCurrentText(c.currency());
    if (parts.blockSale->isChecked() != c.blockSaleWhenOutOfStock())
        parts.blockSale->setChecked(c.blockSaleWhenOutOfStock());
}

// A second press of a double click lands on the next page: presses wait
// until the page change has settled.
void FirstBusinessOnboardingScreen::pressPrimary() {
    // Serves both the primary button and Enter in the confirm field. On the last page it submits,
    // and on the others it asks for the next page, which the controller may refuse on page 1.
    if (isSettling()) return;
    // A repeated press during a running submit does no harm: submit() returns at once when its
    // flag is already set.
    if (m_controller->pageIndex() == FirstBusinessOnboardingController::kPageCount - 1)
        spawnGuarded(m_controller->submit());
    else if (!m_controller->next() && m_controller->pageIndex() == 1)
        // The name is missing: the keys go where it is typed, beside its error.
        m_parts->businessName->setFocus(Qt::OtherFocusReason);
}

void FirstBusinessOnboardingScreen::pressBack() {
    // Waits for the fade like the primary button, so a double click goes back one page and not
    // two. On the first page the controller ignores the call.
    if (!isSettling()) m_controller->back();
}

// Runs after sync() has already made the new page current, because the controller sends changed()
// before pageChanged(). In the opposite order the focus would be asked for on a page that is still
// hidden.
void FirstBusinessOnboardingScreen::onPageChanged(int pageIndex) {
    playFade();
    // The new page's first field takes the keyboard.
    QWidget* first = nullptr;
    switch (pageIndex) {
    case 1:
        first = m_parts->businessName;
        break;
    case 2:
        first = m_parts->phone;
        break;
    case 3:
        first = m_parts->adminName;
        break;
    // The welcome page has no field to type in, so the focus is left where it is.
    default:
        break;
    }
    if (first) first->setFocus(Qt::OtherFocusReason);
}

void FirstBusinessOnboardingScreen::playFade() {
    if (m_parts && m_parts->veil) m_parts->veil->play();
}

void FirstBusinessOnboardingScreen::askSyncCode() {
    // Checked before the dialog opens, so nobody types a code that would then be ignored; the
    // controller checks again when the answer comes.
    if (m_controller->isRestoring()) return;
    // This dialog has closed by the time its code is tried, so the outcome appears in the snack
    // bar, unlike that of a recovery.
    askCode<SyncCodeDialog>(this, m_texts, [this](std::optional<QString> code) {
        spawnGuarded(m_controller->restoreFromSyncCode(std::move(code)));
    });
}

void FirstBusinessOnboardingScreen::askRecoveryCode() {
    // Besides a running restore, a recovery dialog that is already open also stops this, so at
    // most one is up at a time.
    if (m_controller->isRestoring() || m_recoveryDialog) return;
    auto* dialog = new RecoveryCodeInputDialog(m_texts, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Remembered so that the rest of the screen can reach it: sync() sets its busy state,
    // showInRecoveryDialog() puts failures in it, and the success handler closes it.
    m_recoveryDialog = dialog;
    // The dialog stays open while the code is tried; only a restore that
    // brought the business in closes it.
    connect(dialog, &RecoveryCodeInputDialog::submitted, this,
            [this](const QString& code) { spawnGuarded(m_controller->restoreFromRecoveryCode(code)); });
    dialog->open();
}

// Returns true when the dialog took the message, which tells the caller to leave out the snack
// bar. An open dialog is not enough: unless a recovery is running, the message comes from
// something else, such as a submit, and does not belong in it.
bool FirstBusinessOnboardingScreen::showInRecoveryDialog(const QString& message) {
    if (!m_recoveryDialog || !m_controller->isRecovering()) return false;
    m_recoveryDialog->showFailure(message);
    return true;
}

} // namespace quorvane

#include "moc_first_business_onboarding_screen.cpp"
