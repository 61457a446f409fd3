/*
 * Draws the profile page by discarding its widgets and building them anew, while refreshState
 * updates just the save button and countdown in between. A controller change leads to a full
 * rebuild only if the member's id, name or role differs from what was last built. submit hands the
 * three typed texts to the controller, whose answers return as signals and appear in snack bars.
 * While the member has to wait, a timer keeps calling refreshState, which also starts and stops
 * that timer.
 */
#include "features/staff/presentation/staff_profile_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/business/business_providers.h"
#include "features/business/presentation/onboarding_widgets.h"
#include "features/staff/presentation/staff_profile_controller.h"
#include "features/staff/presentation/staff_role_options.h"
#include "features/staff/presentation/staff_widgets.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kMaxWidth = 760;
// Equals the upper bound in the controller's length check; the two have to change together.
constexpr int kPinLength = 8;

} // namespace

// Keeps the business watch out of the header, which then needs no provider types.
struct StaffProfileScreen::Holder {
    Watch<std::optional<BusinessEntity>> business;
};

// The delegated constructor gets an empty name function, because the Holder it would read from
// can't exist until that constructor has finished.
StaffProfileScreen::StaffProfileScreen(AppScope& scope, ShellSession& session, std::function<void()> onBack,
                                       QWidget* parent)
    : StaffProfileScreen(new StaffProfileController(scope[staffRepositoryProvider],
                                                    scope[authSessionProvider],
                                                    scope[pinAttemptThrottleProvider]),
                         {}, session, std::move(onBack), parent) {
    m_holder = std::make_unique<Holder>();
    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { rebuild(); });
    // The raw pointer stays valid for the lambda: the screen owns both, and m_holder is declared
    // before m_businessName, so it is destroyed after it.
    Holder* holder = m_holder.get();
    m_businessName = [holder] {
        const auto business = holder->business.value().valueOr(std::nullopt);
        return business ? business->name : QString();
    };
    // Draws again now that the business name can be read; anything built before this point had
    // none.
    rebuild();
}

StaffProfileScreen::StaffProfileScreen(StaffProfileController* controller,
                                       std::function<QString()> businessName, ShellSession& session,
                                       std::function<void()> onBack, QWidget* parent)
    : AppScreen(parent)
    , m_controller(controller)
    , m_businessName(std::move(businessName))
    , m_session(session)
    , m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("staffProfileScreen"));
    // The screen takes ownership of the controller, including one passed in by the caller.
    m_controller->setParent(this);
    m_controller->setTexts(textsFor(this));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_tick = new QTimer(this);
    // Four checks a second keep the displayed seconds close to the throttle's own count.
    m_tick->setInterval(250);
    connect(m_tick, &QTimer::timeout, this, &StaffProfileScreen::refreshState);
    connect(m_controller, &StaffProfileController::changed, this, [this] {
        const auto member = m_controller->member();
        // Must be composed exactly as m_builtFor is in rebuild, or every change would rebuild the
        // page. With equal keys, as when only a save starts or ends, the fields keep their focus
        // and cursor.
        const QString key =
            member ? member->id + member->displayName + staffRoleName(member->role) : QString();
        if (key != m_builtFor)
            rebuild();
        else
            refreshState();
    });
    connect(m_controller, &StaffProfileController::warning, this,
            [this](const QString& m) { AppSnackBar::warning(this, m); });
    connect(m_controller, &StaffProfileController::error, this, [this](const QString& m) {
        AppSnackBar::error(this, m);
        refreshState();
    });
    connect(m_controller, &StaffProfileController::pinChanged, this, [this](const QString& m) {
        // The pointers are read when the signal arrives, so this empties the current fields even
        // if the session change just before it rebuilt the page. They are null when no member is
        // signed in.
        for (AppTextField* field : {m_current, m_new, m_confirm})
            if (field) field->setText(QString());
        if (QWidget* focused = focusWidget()) focused->clearFocus();
        AppSnackBar::success(this, m);
    });
    // Comes last, once the layout, timer and controller that rebuild relies on are all set.
    screenReady();
}

// Defined here because unique_ptr needs the complete Holder type to delete it.
StaffProfileScreen::~StaffProfileScreen() = default;

void StaffProfileScreen::retranslate() {
    // The controller words its own messages, so it needs the new language as well as the widgets.
    m_controller->setTexts(textsFor(this));
    rebuild();
}

void StaffProfileScreen::restyle() {
    // Before the screen is ready, rebuild could touch members the constructor has not set yet.
    if (isScreenReady()) rebuild();
}

QString StaffProfileScreen::countdownText() const {
    // isHidden looks at the label's own flag, so the text is also reported while the whole page is
    // not on screen.
    return m_countdown && !m_countdown->isHidden() ? m_countdown->text() : QString();
}

void StaffProfileScreen::submit() {
    // Enter in a field gets here even when the save button is disabled. During a wait the call
    // goes through, and the controller answers with the warning. m_current is null when the page
    // shows the session error.
    if (m_controller->isSaving() || !m_current) return;
    spawnGuarded(m_controller->updatePin(m_current->text(), m_new->text(), m_confirm->text()));
}

void StaffProfileScreen::rebuild() {
    const AppLocalizations texts = textsFor(this);
    const AppColorScheme& c = appTheme().colors;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, c.surface);
    setPalette(palette);
    setAutoFillBackground(true);
    // Typed PINs survive a rebuild for a new look or language.
    const QStringList typed = m_current ? QStringList{m_current->text(), m_new->text(), m_confirm->text()}
                                        : QStringList{QString(), QString(), QString()};
    // The typed texts have to be read before this point, since the old fields go away here.
    discardPageWidgets(m_root);
    // Cleared at once because the path without a member returns early; submit and refreshState
    // take null to mean that there is no form.
    m_current = m_new = m_confirm = nullptr;
    m_save = nullptr;
    m_countdown = nullptr;

    m_root->addWidget(
        staffTitleBar(texts.profile(), m_session, m_onBack, QStringLiteral("staffProfile"), this));
    const auto member = m_controller->member();
    // Stored before the early return too: without a member the key is empty, so a later sign-in
    // differs from it and brings the form back.
    m_builtFor = member ? member->id + member->displayName + staffRoleName(member->role) : QString();
    if (!member) {
        auto* panel = new AppErrorPanel(texts.sessionErrorSignInAgain());
        panel->setObjectName(QStringLiteral("staffProfileSessionError"));
        m_root->addWidget(panel, 1);
        // With no form there is nothing to count down.
        m_tick->stop();
        return;
    }

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);

    // Identity card.
    auto* identity = new AppCard;
    identity->setObjectName(QStringLiteral("staffProfileIdentity"));
    auto* row = new QHBoxLayout(identity);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    row->setSpacing(AppSpacing::lg);
    auto* avatar = new StaffAvatar(staffProfileInitials(member->displayName), 56);
    avatar->setObjectName(QStringLiteral("staffProfileAvatar"));
    row->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* name = plainLabel(member->displayName, AppTextStyle::titleMedium, c.onSurface, nullptr, 700);
    name->setObjectName(QStringLiteral("staffProfileName"));
    names->addWidget(name);
    QLabel* role =
        plainLabel(staffRoleLabel(member->role, texts), AppTextStyle::bodyMedium, c.onSurfaceVariant);
    role->setObjectName(QStringLiteral("staffProfileRole"));
    names->addWidget(role);
    // The function itself may be empty, as it is during the delegated construction; the business
    // line is then left out.
    const QString businessName = m_businessName ? m_businessName() : QString();
    if (!businessName.isEmpty()) {
        QLabel* business = plainLabel(QString(), AppTextStyle::bodySmall, c.onSurfaceVariant);
        business->setObjectName(QStringLiteral("staffProfileBusiness"));
        // The label is created without text so that its own font can measure the name. Names wider
        // than 420 pixels end in an ellipsis, with the full name in the tooltip.
        business->setText(business->fontMetrics().elidedText(businessName, Qt::ElideRight, 420));
        business->setToolTip(businessName);
        names->addWidget(business);
    }
    row->addLayout(names, 1);
    auto* chip =
        new StaffPill(texts.active(), QColor(0x10, 0xB9, 0x81), withOpacity(QColor(0xD1, 0xFA, 0xE5), 0.5));
    chip->setObjectName(QStringLiteral("staffProfileActive"));
    row->addWidget(chip, 0, Qt::AlignTop);
    layout->addWidget(identity);

    // Change-PIN card.
    auto* pinCard = new AppCard;
    pinCard->setObjectName(QStringLiteral("staffProfilePinCard"));
    auto* form = new QVBoxLayout(pinCard);
    form->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    form->setSpacing(AppSpacing::md);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(AppSpacing::md);
    heading->addWidget(
        new AppIconView(AppIconKind::password, 24, [](const AppThemeData& t) { return t.colors.primary; }));
    auto* headingTexts = new QVBoxLayout;
    headingTexts->setSpacing(0);
    headingTexts->addWidget(
        plainLabel(texts.changePin(), AppTextStyle::titleMedium, c.onSurface, nullptr, 700));
    headingTexts->addWidget(plainLabel(texts.pinLengthHint(), AppTextStyle::bodySmall, c.onSurfaceVariant));
    heading->addLayout(headingTexts, 1);
    form->addLayout(heading);
    m_current = onboarding::makePinField(texts.currentPin(), QString(),
                                         QStringLiteral("staffProfileCurrentPin"), kPinLength);
    m_new = onboarding::makePinField(texts.pin4To8Digits(), QString(), QStringLiteral("staffProfileNewPin"),
                                     kPinLength);
    m_confirm = onboarding::makePinField(texts.confirmNewPin(), QString(),
                                         QStringLiteral("staffProfileConfirmPin"), kPinLength);
    int index = 0;
    for (AppTextField* field : {m_current, m_new, m_confirm}) {
        field->lineEdit()->addAction(appIcon(AppIconKind::lock, c.onSurfaceVariant),
                                     QLineEdit::LeadingPosition);
        // The loop follows the order in which typed was filled, so each text returns to its own
        // field.
        field->setText(typed.value(index++));
        form->addWidget(field);
    }
    // Enter submits from any of the three; the checks name the first problem.
    for (AppTextField* field : {m_current, m_new, m_confirm})
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, &StaffProfileScreen::submit);
    m_countdown = plainLabel(QString(), AppTextStyle::bodyMedium, c.error);
    m_countdown->setObjectName(QStringLiteral("staffProfileCountdown"));
    m_countdown->setWordWrap(true);
    // Stays hidden until refreshState finds a wait to show.
    m_countdown->hide();
    form->addWidget(m_countdown);
    m_save = new AppButton(texts.saveChanges(), AppButton::Variant::filled);
    m_save->setObjectName(QStringLiteral("staffProfileSave"));
    m_save->setIcon(appIcon(AppIconKind::lockReset, c.onPrimary));
    connect(m_save, &QPushButton::clicked, this, &StaffProfileScreen::submit);
    form->addWidget(m_save);
    layout->addWidget(pinCard);
    layout->addStretch(1);

    auto* page = new AppScrollingPage(column, kMaxWidth);
    page->setObjectName(QStringLiteral("staffProfileColumn"));
    const int w = width();
    // The side margin follows the width at the time of building: 1300 gives 24, 800 gives 16 and
    // 500 gives 12.
    const int side = w >= 1200 ? 24 : w >= 600 ? 16 : 12;
    page->setPadding(QMargins(side, AppSpacing::lg, side, AppSpacing::xxl));
    m_root->addWidget(page, 1);
    // The new button and countdown start in a neutral state; this applies a save or wait that was
    // already running when the page was rebuilt.
    refreshState();
}

void StaffProfileScreen::refreshState() {
    // m_countdown is created and cleared together with m_save, so this one test covers both.
    if (!m_save) return;
    const int seconds = m_controller->waitSeconds();
    m_save->setBusy(m_controller->isSaving());
    // With 12 seconds left the button is disabled and the countdown shows; at 0 the button
    // returns, unless a save is running, and the line hides.
    m_save->setEnabled(!m_controller->isSaving() && seconds == 0);
    m_countdown->setVisible(seconds > 0);
    m_countdown->setText(seconds > 0 ? textsFor(this).tooManyPinAttemptsWait(seconds) : QString());
    // Starting an active timer would restart its interval, so it is started only when idle.
    if (seconds > 0 && !m_tick->isActive()) m_tick->start();
    if (seconds == 0) m_tick->stop();
}

} // namespace quorvane

#include "moc_staff_profile_screen.cpp"
