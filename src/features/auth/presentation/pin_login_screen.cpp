/*
 * Builds the PIN sign-in screen and keeps its widgets in step with a PinLoginController. The
 * constructor makes the widget tree once; later, steps are switched by showing and hiding its
 * parts. Clicks and keys go to the controller, and its changed() signal comes back through sync(),
 * which rereads the whole state, and showCountdown(), which shows the waiting time after wrong
 * PINs. retranslate() and restyle() supply words and looks, applyWidth() switches between brand
 * panel plus card and the card alone. Two flags remember what the last sync() showed, so the
 * keyboard focus moves when a step appears and not at each typed digit.
 */
#include "features/auth/presentation/pin_login_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/state/app_scope.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/auth/presentation/pin_login_widgets.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kWideMaxWidth = 1100;
constexpr int kWideCardMaxWidth = 480;
constexpr int kNarrowCardMaxWidth = 420;
constexpr int kWideMargin = 32;
constexpr int kNarrowMargin = 20;

// Each arg() call fills every place of the lowest marker left, so the size goes into both %1 and
// the colour into both %2. HexRgb writes the colour without its alpha.
QString wordMarkHtml(int pixelSize, const QColor& color) {
    // "POS" heavy right after the light product word, one Latin run in every language.
    return QStringLiteral("<span style=\"font-size:%1px; font-weight:300; color:%2;\">Quorvane</span>"
                          "<span style=\"font-size:%1px; font-weight:800; color:%2;\">POS</span>")
        .arg(pixelSize)
        .arg(color.name(QColor::HexRgb));
}

} // namespace

using namespace pin_login;

// The order matters here: the countdown joins the layout made by buildPinStep(), and the
// controller's signals are connected once the widgets their slots touch exist. applyWidth() needs
// the brand panel, the card and the scrolling page, and screenReady() comes last, on a complete
// tree. The controller is a child of the screen and goes with it.
PinLoginScreen::PinLoginScreen(AppScope& scope, QList<BusinessEntity> businesses, QWidget* parent)
    : AppScreen(parent)
    , m_controller(new PinLoginController(scope[staffRepositoryProvider], scope[staffForBusinessProvider],
                                          scope[selectedBusinessIdProvider], scope[authSessionProvider],
                                          std::move(businesses), this))
    , m_config(scope.appConfigProvider()) {
    setObjectName(QStringLiteral("pinLoginScreen"));
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("pinLoginPage"));
    auto* pageRow = new QHBoxLayout(m_page);
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(0);
    m_scroll = new AppScrollingPage(m_page, kWideMaxWidth, this);
    m_scroll->setObjectName(QStringLiteral("pinLoginScroll"));
    m_scroll->setCentredVertically(true);
    outer->addWidget(m_scroll);

    m_brand = buildBrandPanel();
    m_card = new AppCard(m_page);
    m_card->setObjectName(QStringLiteral("pinLoginCard"));
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The layout owns the spacer; the pointer is kept because applyWidth() changes its width
    // between 0 and the wide margin.
    m_brandGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The stretches at both ends have factor 0, so a visible brand panel, with factor 1, takes the
    // spare width. With the panel hidden they share what is left beside the card and so centre it.
    pageRow->addStretch(0);
    pageRow->addWidget(m_brand, 1);
    pageRow->addSpacerItem(m_brandGap);
    pageRow->addWidget(m_card, 0);
    pageRow->addStretch(0);

    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xl);
    card->setSpacing(AppSpacing::lg);
    card->addWidget(buildHeader());
    card->addWidget(buildPinStepHeader());
    card->addWidget(buildBusinessPicker());

    m_staffLoading = new QProgressBar(m_card);
    m_staffLoading->setObjectName(QStringLiteral("pinLoginStaffLoading"));
    // An empty range makes the bar run without a percentage, as there is no measure of how far the
    // list has loaded.
    m_staffLoading->setRange(0, 0);
    m_staffLoading->setTextVisible(false);
    m_staffLoading->setFixedHeight(4);
    card->addWidget(m_staffLoading);

    m_staffError = new AppInlineErrorText(QString(), m_card);
    m_staffError->setObjectName(QStringLiteral("pinLoginStaffError"));
    card->addWidget(m_staffError);

    m_noActiveStaff = new QLabel(m_card);
    m_noActiveStaff->setObjectName(QStringLiteral("pinLoginNoActiveStaff"));
    m_noActiveStaff->setWordWrap(true);
    card->addWidget(m_noActiveStaff);

    m_staffPicker = new QWidget(m_card);
    auto* picker = new QVBoxLayout(m_staffPicker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(AppSpacing::md);
    m_whoIsSigningIn = new QLabel(m_staffPicker);
    m_whoIsSigningIn->setObjectName(QStringLiteral("pinLoginWhoIsSigningIn"));
    m_staffGrid = new StaffGrid(m_staffPicker);
    // The grid only reports the id; whether the choice counts is up to the controller, which
    // refuses it during a check.
    m_staffGrid->onChoose = [this](const QString& id) { m_controller->chooseStaff(id); };
    picker->addWidget(m_whoIsSigningIn);
    picker->addWidget(m_staffGrid);
    card->addWidget(m_staffPicker);

    card->addWidget(buildPinStep());

    m_footer = new QLabel(m_card);
    m_footer->setObjectName(QStringLiteral("pinLoginFooter"));
    m_footer->setWordWrap(true);
    m_footer->setAlignment(Qt::AlignCenter);
    card->addSpacing(AppSpacing::xs);
    card->addWidget(m_footer);

    // Taken from the scope rather than made here, so the count of wrong PINs is not bound to the
    // life of one screen.
    m_controller->setThrottle(&scope[pinAttemptThrottleProvider]);
    // As a child of the PIN step the countdown disappears together with it, whatever its own
    // visibility says.
    m_countdown = new QLabel(m_pinStep);
    m_countdown->setObjectName(QStringLiteral("pinLoginCountdown"));
    m_countdown->setAlignment(Qt::AlignCenter);
    m_countdown->setWordWrap(true);
    m_countdown->hide();
    m_pinStep->layout()->addWidget(m_countdown);
    m_countdownTick = new QTimer(this);
    // Four ticks a second keep the displayed seconds at most about a quarter of a second behind; a
    // tick of a whole second could lag by nearly one.
    m_countdownTick->setInterval(250);
    connect(m_countdownTick, &QTimer::timeout, this, &PinLoginScreen::showCountdown);

    connect(m_controller, &PinLoginController::changed, this, &PinLoginScreen::sync);
    // The timer does not run before a wait has begun, so the first sight of a new wait has to come
    // from the controller's signal.
    connect(m_controller, &PinLoginController::changed, this, &PinLoginScreen::showCountdown);
    connect(m_controller, &PinLoginController::warned, this, [this](const QString& message) {
        AppSnackBar::warning(this, message);
        // Remembered so that a successful unlock can take down this very message.
        m_toast = AppSnackBar::current();
    });
    connect(m_controller, &PinLoginController::failed, this, [this](const QString& message) {
        AppSnackBar::error(this, message);
        m_toast = AppSnackBar::current();
    });
    // A message about a failed try must not hang over the signed-in screen.
    connect(m_controller, &PinLoginController::unlocked, this, [this] { AppSnackBar::dismiss(m_toast); });

    applyWidth();
    screenReady();
}

// Runs on each controller change and on each tick. It starts the timer when a wait begins and
// stops it when the seconds reach 0, which also happens when the user goes back to the grid, since
// no member is chosen then.
void PinLoginScreen::showCountdown() {
    const int seconds = m_controller->waitSeconds();
    m_countdown->setVisible(seconds > 0);
    if (seconds > 0) {
        // restyle() and retranslate() leave this label out, so its look and words are set here.
        // During a wait, a new theme or language therefore shows at the next tick.
        styleLabel(m_countdown, appTheme().text(AppTextStyle::bodyMedium), appTheme().colors.error);
        m_countdown->setText(textsFor(this).tooManyPinAttemptsWait(seconds));
        if (!m_countdownTick->isActive()) m_countdownTick->start();
    } else {
        m_countdownTick->stop();
    }
}

// Lays out the panel without its words and icons: retranslate() fills in the tagline and feature
// texts, restyle() the word mark and the icons.
QWidget* PinLoginScreen::buildBrandPanel() {
    auto* panel = new BrandPanel(m_page);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(AppSpacing::md);
    column->addStretch(1);

    // No logo image ships with the application; the word mark stands for it.
    m_brandWordMark = new QLabel(panel);
    m_brandWordMark->setObjectName(QStringLiteral("pinLoginBrandWordMark"));
    m_brandWordMark->setTextFormat(Qt::RichText);
    column->addWidget(m_brandWordMark);
    // Made for the restaurant flavour alone; in other flavours m_brandEdition stays null and has
    // to be tested before use, as restyle() does.
    if (m_config.flavor == AppFlavor::restaurant) {
        m_brandEdition = new QLabel(QStringLiteral("Restaurant"), panel);
        m_brandEdition->setObjectName(QStringLiteral("pinLoginBrandEdition"));
        column->addWidget(m_brandEdition);
    }
    column->addSpacing(AppSpacing::sm);
    m_brandTagline = new QLabel(panel);
    m_brandTagline->setObjectName(QStringLiteral("pinLoginBrandTagline"));
    m_brandTagline->setWordWrap(true);
    column->addWidget(m_brandTagline);
    column->addSpacing(AppSpacing::xl);

    // Row i gets its text from features[i] in retranslate() and its icon from icons[i] in
    // restyle(). Adding or moving a row means changing this count, both arrays and their loops
    // together.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(AppSpacing::md);
        auto* icon = new QLabel(panel);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(panel);
        text->setObjectName(QStringLiteral("pinLoginFeature%1").arg(i));
        text->setWordWrap(true);
        row->addWidget(icon);
        row->addWidget(text, 1);
        column->addLayout(row);
        m_featureIcons << icon;
        m_featureTexts << text;
    }
    // With the stretch at the top, this centres the column in the height of the panel.
    column->addStretch(1);
    return panel;
}

// The heading of the choosing steps; sync() swaps it for the PIN step's header once a member is
// chosen.
QWidget* PinLoginScreen::buildHeader() {
    m_header = new QWidget(m_card);
    m_header->setObjectName(QStringLiteral("pinLoginHeader"));
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::xs);
    m_headerWordMark = new QLabel(m_header);
    m_headerWordMark->setObjectName(QStringLiteral("pinLoginHeaderWordMark"));
    m_headerWordMark->setTextFormat(Qt::RichText);
    m_headerWordMark->setAlignment(Qt::AlignCenter);
    column->addWidget(m_headerWordMark);
    // As with the brand edition, m_headerAppName stays null in other flavours.
    if (m_config.flavor == AppFlavor::restaurant) {
        m_headerAppName = new QLabel(m_config.appName, m_header);
        m_headerAppName->setObjectName(QStringLiteral("pinLoginAppName"));
        m_headerAppName->setAlignment(Qt::AlignCenter);
        column->addWidget(m_headerAppName);
    }
    column->addSpacing(AppSpacing::md);
    m_welcome = new QLabel(m_header);
    m_welcome->setObjectName(QStringLiteral("pinLoginWelcome"));
    m_welcome->setAlignment(Qt::AlignCenter);
    m_welcome->setWordWrap(true);
    column->addWidget(m_welcome);
    m_instructions = new QLabel(m_header);
    m_instructions->setObjectName(QStringLiteral("pinLoginInstructions"));
    m_instructions->setAlignment(Qt::AlignCenter);
    m_instructions->setWordWrap(true);
    column->addWidget(m_instructions);
    return m_header;
}

// Names the chosen member above the keypad. It depends on the choice alone, so it stays visible
// with its way back even when the staff list fails and the keypad is hidden.
QWidget* PinLoginScreen::buildPinStepHeader() {
    m_pinHeader = new QWidget(m_card);
    m_pinHeader->setObjectName(QStringLiteral("pinLoginStepHeader"));
    auto* row = new QHBoxLayout(m_pinHeader);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::md);
    m_back = new AppIconButton(AppIconKind::arrowBack, m_pinHeader);
    m_back->setObjectName(QStringLiteral("pinLoginBack"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_controller->clearStaff(); });
    row->addWidget(m_back);
    m_badge = new InitialsBadge(48, m_pinHeader);
    m_badge->setObjectName(QStringLiteral("pinLoginStepInitials"));
    row->addWidget(m_badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_staffName = new ElidedLabel(m_pinHeader);
    m_staffName->setObjectName(QStringLiteral("pinLoginStepName"));
    // Ignored keeps the length of the name out of the layout's reckoning: a long name is cut short
    // instead of widening the card. sync() puts the full name in the tooltip.
    m_staffName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_staffRole = new ElidedLabel(m_pinHeader);
    m_staffRole->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_staffRole->setObjectName(QStringLiteral("pinLoginStepRole"));
    texts->addStretch(1);
    texts->addWidget(m_staffName);
    texts->addWidget(m_staffRole);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return m_pinHeader;
}

// Holds both forms of the business: the chip for exactly one, the drop-down for none or several.
// sync() shows one of them.
QWidget* PinLoginScreen::buildBusinessPicker() {
    auto* holder = new QWidget(m_card);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_businessChip = new BusinessChip(holder);
    column->addWidget(m_businessChip);

    m_businessField = new QWidget(holder);
    m_businessField->setObjectName(QStringLiteral("pinLoginBusinessField"));
    auto* field = new QVBoxLayout(m_businessField);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(AppSpacing::xs);
    m_businessCaption = new QLabel(m_businessField);
    m_businessCaption->setObjectName(QStringLiteral("pinLoginBusinessLabel"));
    m_businessCombo = new AppComboBox(m_businessField);
    m_businessCombo->setObjectName(QStringLiteral("pinLoginBusinessDropdown"));
    // activated comes from the user's choice and not from setCurrentIndex(), so sync() can set the
    // entry without choosing a business again.
    connect(m_businessCombo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_businessCombo->itemData(index).toString();
        m_controller->chooseBusiness(id);
        // The PIN belonged to the former choice, so the PIN row must not go on taking keys.
        if (m_dots->hasFocus()) m_dots->clearFocus();
        sync(); // shows the chosen entry again if the choice was refused
    });
    field->addWidget(m_businessCaption);
    field->addWidget(m_businessCombo);
    column->addWidget(m_businessField);
    return holder;
}

// The dots, the keypad and the unlock button of the last step. Mouse and keyboard end in the same
// controller methods, so the limits on length and the busy check apply to both.
QWidget* PinLoginScreen::buildPinStep() {
    m_pinStep = new QWidget(m_card);
    m_pinStep->setObjectName(QStringLiteral("pinLoginPinStep"));
    auto* column = new QVBoxLayout(m_pinStep);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    m_enterPin = new QLabel(m_pinStep);
    m_enterPin->setObjectName(QStringLiteral("pinLoginEnterPin"));
    m_enterPin->setAlignment(Qt::AlignCenter);
    column->addWidget(m_enterPin);

    m_dots = new PinDotsRow(m_pinStep);
    // The returned value tells the row whether the controller took the key as a PIN key.
    m_dots->onKey = [this](QKeyEvent* event) { return m_controller->pressKey(event->key(), event->text()); };
    column->addWidget(m_dots);

    // Digits keep the phone-pad order in every reading direction.
    auto* keypad = new QWidget(m_pinStep);
    keypad->setObjectName(QStringLiteral("pinLoginKeypad"));
    keypad->setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(AppSpacing::sm);
    // One line per row of keys: a digit stands for itself, and the last row has 0 in the middle
    // and backspace on the right.
    const int layout[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-2, 0, PinKey::kBackspace}};
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 3; ++col) {
            const int value = layout[r][col];
            if (value == -2) continue; // the empty place
            auto* key = new PinKey(value, keypad);
            connect(key, &QAbstractButton::clicked, this, [this, key] {
                if (key->isBackspace())
                    m_controller->backspace();
                else
                    m_controller->appendDigit(key->digit());
                // A click on the keypad gives the keyboard back to the PIN row, so clicking and
                // typing can be mixed within one PIN.
                if (!m_controller->isBusy()) m_dots->setFocus(Qt::OtherFocusReason);
            });
            grid->addWidget(key, r, col);
            m_keys << key;
        }
    }
    // Equal factors share the spare width evenly, although the last row has an empty place.
    for (int col = 0; col < 3; ++col)
        grid->setColumnStretch(col, 1);
    column->addWidget(keypad);

    m_unlock = new AppButton(QString(), AppButton::Variant::filled, m_pinStep);
    m_unlock->setObjectName(QStringLiteral("pinLoginUnlock"));
    m_unlock->setMinimumHeight(52);
    // Clicking it leaves the keyboard on the PIN row.
    m_unlock->setFocusPolicy(Qt::TabFocus);
    // The click does not wait for the check; sync() shows its progress through the busy flag.
    connect(m_unlock, &QPushButton::clicked, this, [this] { spawnGuarded(m_controller->login()); });
    column->addSpacing(AppSpacing::xs);
    column->addWidget(m_unlock);
    return m_pinStep;
}

void PinLoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

// In the PIN step Tab goes round the step's own controls, so the typed
// digits never go to a control that is out of sight or changes the business.
bool PinLoginScreen::focusNextPrevChild(bool next) {
    // In the choosing steps the usual Tab order applies.
    if (!m_pinStep->isVisible()) return AppScreen::focusNextPrevChild(next);
    QList<QWidget*> ring;
    for (QWidget* w :
         {static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_dots), static_cast<QWidget*>(m_unlock)})
        if (w->isVisible() && w->isEnabled()) ring << w;
    if (ring.isEmpty()) return false;
    // In a ring of three, forward from the last place gives (2 + 1 + 3) % 3 = 0, and backward from
    // the first gives (0 - 1 + 3) % 3 = 2. Adding the size first matters because % keeps a
    // negative sign in C++. When the focus is on none of them, indexOf gives -1 and the ring
    // starts at its first entry.
    const qsizetype at = ring.indexOf(focusWidget());
    const qsizetype step = next ? 1 : -1;
    const qsizetype to = at < 0 ? 0 : (at + step + ring.size()) % ring.size();
    ring.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Runs once from the constructor and then at every resize. The first part depends on the mode
// alone and is skipped while that stays the same; the card's width follows the window
// continuously.
void PinLoginScreen::applyWidth() {
    const bool wide = useWideLayout(this);
    // m_layoutKnown makes the first call go through even if the mode equals the initial value of
    // m_wide.
    if (!m_layoutKnown || wide != m_wide) {
        m_layoutKnown = true;
        m_wide = wide;
        m_brand->setVisible(wide);
        const int margin = wide ? kWideMargin : kNarrowMargin;
        m_scroll->setPadding(QMargins(margin, margin, margin, margin));
        m_card->setMaximumWidth(wide ? kWideCardMaxWidth : kNarrowCardMaxWidth);
        // 1100 - 480 - 32 = 588, so the panel, the gap and a full card together fill the page's
        // greatest width exactly.
        m_brand->setMaximumWidth(kWideMaxWidth - kWideCardMaxWidth - kWideMargin);
        m_brandGap->changeSize(wide ? kWideMargin : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // Wide: the card at its full width as far as the brand panel leaves room
    // (just above the breakpoint it cannot), the panel takes the rest.
    // Narrow: the card alone, centred, as wide as it may be whatever step
    // it shows.
    int cardWidth = 0;
    if (wide) {
        // The three margins are the left one, the right one and the gap, 96 in all. If the panel
        // needs at least 400, a window of 1200 leaves 704 and the card gets its full 480, while
        // one of 900 leaves 404 and the card gets that.
        const int room = width() - 3 * kWideMargin - m_brand->minimumSizeHint().width();
        cardWidth = qBound(0, room, kWideCardMaxWidth);
    } else {
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        // A window of 400 without a scroll bar leaves 360 for the card; one of 600 leaves 560,
        // which is cut to 420. The lower bound of 0 keeps a tiny window from asking for a negative
        // width.
        const int room = width() - 2 * kNarrowMargin - (bar->isVisible() ? bar->width() : 0);
        cardWidth = qBound(0, room, kNarrowCardMaxWidth);
    }
    if (m_card->minimumWidth() != cardWidth) m_card->setMinimumWidth(cardWidth);
    // A spacer that is already in a layout takes its new size only after the layout is
    // invalidated.
    m_page->layout()->invalidate();
}

// Sets the fixed words and hands the catalogue to the controller as well, so that its next
// warnings are in the same language as the screen.
void PinLoginScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_back->setLabel(texts.changeUser());
    m_controller->setTexts(texts);
    m_brandTagline->setText(texts.yourAllInOnePointOfSaleSystem());
    // The order has to match the icons in restyle(), as the two are paired by position.
    const QString features[] = {texts.fastOfflineCheckout(), texts.staffRoleManagement(),
                                texts.liveStockTracking(), texts.reportsAnalytics()};
    for (int i = 0; i < 4; ++i)
        m_featureTexts[i]->setText(features[i]);
    m_welcome->setText(texts.welcomeBack());
    m_instructions->setText(texts.chooseBusinessThenTapNameForPin());
    m_businessCaption->setText(texts.business());
    m_businessCombo->setPlaceholderText(texts.selectBusiness());
    m_noActiveStaff->setText(texts.noActiveStaffForBusiness());
    m_whoIsSigningIn->setText(texts.whoIsSigningIn());
    m_enterPin->setText(texts.enterPin());
    m_footer->setText(texts.resetPinContactOwner());
    // The unlock button, the staff error, the chip's caption and the accessible text of the dots
    // depend on the state, so sync() words them.
    sync();
}

// Takes colours, fonts and reading direction from their current values, so it can be run again
// whenever the theme or the direction changes.
void PinLoginScreen::restyle() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const qreal dpr = devicePixelRatioF();

    // The colour is part of the word mark's markup, so a new theme means setting the text again.
    m_brandWordMark->setText(wordMarkHtml(44, c.onPrimary));
    // The Latin word mark would otherwise start at the left in a right-to-left page.
    const Qt::Alignment leading = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                  Qt::AlignAbsolute | Qt::AlignVCenter;
    // AlignAbsolute stops Qt from mirroring the side a second time: the right side has already
    // been picked above for right-to-left pages.
    m_brandWordMark->setAlignment(leading);
    if (m_brandEdition) m_brandEdition->setAlignment(leading);
    if (m_brandEdition) {
        // A copy, so the heavier or lighter weight set here does not reach other users of the
        // theme's style. The same holds for the welcome and error styles below.
        AppTextStyleSpec edition = theme.text(AppTextStyle::titleLarge);
        edition.weight = 500;
        styleLabel(m_brandEdition, edition, withOpacity(c.onPrimary, 0.85));
    }
    styleLabel(m_brandTagline, theme.text(AppTextStyle::titleMedium), withOpacity(c.onPrimary, 0.9));
    const AppIconKind icons[] = {AppIconKind::pointOfSale, AppIconKind::manageAccount, AppIconKind::inventory,
                                 AppIconKind::dashboard};
    for (int i = 0; i < 4; ++i) {
        styleLabel(m_featureTexts[i], theme.text(AppTextStyle::bodyLarge), c.onPrimary);
        // Drawn at 22 by 22 logical pixels for the display's pixel ratio, so it stays sharp on
        // dense screens. The label around it is 40 by 40 and tinted with the same colour at 14
        // percent.
        m_featureIcons[i]->setPixmap(appIcon(icons[i], c.onPrimary).pixmap(QSize(22, 22), dpr));
        m_featureIcons[i]->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                                             .arg(cssColor(withOpacity(c.onPrimary, 0.14))));
    }

    m_headerWordMark->setText(wordMarkHtml(30, c.primary));
    if (m_headerAppName)
        styleLabel(m_headerAppName, theme.text(AppTextStyle::titleSmall), c.onSurfaceVariant);
    AppTextStyleSpec welcome = theme.text(AppTextStyle::headlineSmall);
    welcome.weight = 700;
    styleLabel(m_welcome, welcome, c.onSurface);
    styleLabel(m_instructions, theme.text(AppTextStyle::bodyMedium), c.onSurfaceVariant);

    styleLabel(m_staffName, theme.text(AppTextStyle::titleMedium), c.onSurface);
    styleLabel(m_staffRole, theme.text(AppTextStyle::bodySmall), c.onSurfaceVariant);

    m_businessChip->restyle();
    styleLabel(m_businessCaption, theme.text(AppTextStyle::labelMedium), c.onSurfaceVariant);
    AppTextStyleSpec errorText = theme.text(AppTextStyle::bodyMedium);
    errorText.weight = 600;
    styleLabel(m_noActiveStaff, errorText, c.error);
    styleLabel(m_whoIsSigningIn, theme.text(AppTextStyle::titleSmall), c.onSurface);
    styleLabel(m_enterPin, theme.text(AppTextStyle::titleSmall), c.onSurface);
    styleLabel(m_footer, theme.text(AppTextStyle::bodySmall), c.onSurfaceVariant);
    update();
}

// Brings the widgets in line with the controller from scratch, so it can be called at any time and
// repeated without harm. It reads the controller and changes nothing in it; a call that emitted
// changed() from here would come straight back.
void PinLoginScreen::sync() {
    const PinLoginController& state = *m_controller;
    const AppLocalizations texts = textsFor(this);
    const bool busy = state.isBusy();
    // A chosen id alone makes this the PIN step, whether or not the member can be found in the
    // list.
    const bool pinStep = state.staffId().has_value();

    m_header->setVisible(!pinStep);
    m_pinHeader->setVisible(pinStep);
    if (pinStep) {
        // A member missing from the list is shown as "…": the badge then reads "?" and the role is
        // hidden.
        const std::optional<StaffEntity> staff = state.resolvedStaff();
        const QString name = staff ? staff->displayName : QStringLiteral("\u2026");
        m_badge->setText(initialsForDisplayName(name));
        m_staffName->setText(name);
        m_staffName->setToolTip(name);
        m_staffRole->setVisible(staff.has_value());
        m_staffRole->setText(staff ? staffRoleLabel(staff->role) : QString());
        m_back->setEnabled(!busy);
    }

    const QList<BusinessEntity>& businesses = state.businesses();
    const bool single = businesses.size() == 1;
    m_businessChip->setVisible(single);
    m_businessField->setVisible(!single);
    if (single) {
        m_businessChip->setTexts(texts.business(), businesses.first().name);
    } else {
        // Refilling the box and setting its entry would otherwise emit the combo box's own change
        // signals.
        const QSignalBlocker blocker(m_businessCombo);
        // This runs for each typed digit too, so the entries are rebuilt only if their number,
        // order, ids or names differ from the list.
        bool same = m_businessCombo->count() == businesses.size();
        for (qsizetype i = 0; same && i < businesses.size(); ++i)
            same = m_businessCombo->itemData(int(i)).toString() == businesses.at(i).id &&
                   m_businessCombo->itemText(int(i)) == businesses.at(i).name;
        if (!same) {
            m_businessCombo->clear();
            for (const BusinessEntity& business : businesses)
                m_businessCombo->addItem(business.name, business.id);
        }
        // findData() gives -1 for a chosen business that has left the list, so the box shows its
        // placeholder just as it does before a choice.
        m_businessCombo->setCurrentIndex(state.businessId() ? m_businessCombo->findData(*state.businessId())
                                                            : -1);
        m_businessCombo->setEnabled(!busy);
    }

    const auto section = state.staffSection();
    using Section = PinLoginController::StaffSection;
    m_staffLoading->setVisible(section == Section::loading);
    m_staffError->setVisible(section == Section::error);
    if (section == Section::error) m_staffError->label()->setText(texts.staffError(state.staffErrorText()));
    m_noActiveStaff->setVisible(section == Section::noActiveStaff);
    // The staff section says what the list can offer, pinStep whether somebody was picked from it.
    // The grid needs a usable list and no pick.
    const bool grid = section == Section::staff && !pinStep;
    m_staffPicker->setVisible(grid);
    if (grid) m_staffGrid->setStaff(state.activeStaff());
    // The keypad needs both a pick and a usable list. If the list fails during the PIN step, the
    // error takes the keypad's place while the member stays chosen, and the keypad returns once
    // the list is usable again.
    const bool showPin = section == Section::staff && pinStep;
    // Leaving the PIN step lets go of the keyboard rather than handing it on.
    if (!showPin && m_dots->hasFocus()) m_dots->clearFocus();
    m_pinStep->setVisible(showPin);

    const int entered = int(state.pin().size());
    // The row and its accessible text receive the number of digits and not the digits, so neither
    // a glance nor a screen reader gives the PIN away.
    m_dots->setState(entered, busy);
    m_dots->setAccessibleName(texts.pinEnteredProgress(entered, PinLoginController::kMaxPinLength));
    for (PinKey* key : std::as_const(m_keys))
        key->setEnabled(!busy);
    // Left enabled with too few digits as well: login() then answers with a warning that says how
    // many are needed.
    m_unlock->setEnabled(!busy);
    m_unlock->setText(busy ? QString() : texts.unlock());
    m_unlock->setBusy(busy);

    // The PIN row takes the keyboard when it appears.
    if (showPin && !m_pinStepShown) focusPinRowSoon();
    m_pinStepShown = showPin;
    // Each visit starts on the first choice, whether or not the window
    // hands the keyboard to someone when it gains it.
    const bool choosing = !showPin && (grid || (!single && !state.businessId()));
    // With two businesses and none chosen, choosing is true because of the drop-down. After a pick
    // it is false while the staff load, and true again when the tiles appear, which asks for the
    // focus a second time.
    if (choosing && !m_choiceShown) focusFirstChoiceSoon();
    m_choiceShown = choosing;
}

// A sync() that ran before the screen was visible has set m_choiceShown already, and its request
// for the focus came to nothing. It is repeated here because later syncs would see no change.
void PinLoginScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    if (m_choiceShown) focusFirstChoiceSoon();
}

// Waits for the event loop, so that the showing and hiding of the current sync() is done before a
// widget is picked. Everything is tested again inside, as the state may have moved on.
void PinLoginScreen::focusFirstChoiceSoon() {
    QPointer<PinLoginScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible()) return;
        QWidget* focused = QApplication::focusWidget();
        // Somebody on this screen already has the keyboard, perhaps by the user's own click, and
        // keeps it.
        if (focused && focused->isVisible() && self->isAncestorOf(focused)) return;
        // An open choice of business comes first, otherwise the first staff tile. There may be no
        // tile, hence the test for null before the focus is set.
        QWidget* first = self->m_businessField->isVisible() && !self->m_controller->businessId()
                             ? static_cast<QWidget*>(self->m_businessCombo)
                             : self->m_staffGrid->firstTile();
        if (first && first->isVisible()) first->setFocus(Qt::OtherFocusReason);
    });
}

void PinLoginScreen::focusPinRowSoon() {
    QPointer<PinLoginScreen> self(this);
    // Between the request and this call the user may have gone back or a check may have begun; in
    // both cases the focus stays where it is.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_dots->isVisible() && !self->m_controller->isBusy())
            self->m_dots->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace quorvane

#include "moc_pin_login_screen.cpp"
