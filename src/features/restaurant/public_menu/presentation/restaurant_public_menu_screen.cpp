/*
 * Builds the public menu page and connects it to its controller. Clicks start the controller's
 * coroutines, whose dialogs and preview sheet are opened by the helpers at the top; the controller
 * answers with changed(), and sync() then copies its state into the widgets. Texts, colours and
 * row directions are set apart from that state, each by a method of its own. The first load waits
 * until the page has been shown and the business is known, whichever comes last. Copying, sharing,
 * opening and saving work from the status last received.
 */
#include "features/restaurant/public_menu/presentation/restaurant_public_menu_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/state/app_scope.h"
#include "core/state/next_emission.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/categories/categories_providers.h"
#include "features/products/products_providers.h"
#include "features/restaurant/public_menu/presentation/public_menu_icons.h"
#include "features/restaurant/public_menu/presentation/public_menu_preview.h"
#include "features/restaurant/public_menu/presentation/public_menu_qr.h"
#include "features/restaurant/public_menu/presentation/restaurant_public_menu_controller.h"
#include "features/restaurant/public_menu/public_menu_providers.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"
#include "platform/file_chooser.h"
#include "platform/platform_failure.h"
#include "platform/platform_registry.h"
#include "platform/share_service.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSaveFile>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// From this column width on, the two action buttons lie side by side and the QR code sits beside
// the link. Below it they are stacked.
constexpr int kNarrowActions = 560;
// The theme cards share one row only from this width on, as each needs more room than a button.
constexpr int kThemesInRow = 760;
constexpr int kMaxColumn = 980;

// A function of the theme instead of a fixed colour, so each call gives the primary colour of the
// theme passed in.
ThemeColor primary() {
    return [](const AppThemeData& t) { return t.colors.primary; };
}

// A card with an icon tile at the reading start and text beside it.
QWidget* infoCard(AppIconKind icon, QLabel* title, QLabel* text, const QString& name) {
    auto* card = new AppCard;
    card->setObjectName(name);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new AppIconTile(icon, 48, primary(), card), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(AppSpacing::xs);
    // The card takes over both labels here. The caller keeps plain pointers to them for setting
    // texts and colours later.
    title->setParent(card);
    text->setParent(card);
    column->addWidget(title);
    column->addWidget(text);
    // The stretch gives the text the width left beside the icon, which is what its lines wrap to.
    row->addLayout(column, 1);
    return card;
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit(), so a failed
// write leaves an existing file as it was. A short write counts as a failure too. The exception is
// turned into a message by saveQrCode().
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
}

// Finishes when the dialog closes. The way it was closed is not read, so dismissing the notice
// counts as having seen it, just as the button does.
QCoro::Task<void> showNotice(QPointer<QWidget> parent) {
    if (!parent) co_return;
    const AppLocalizations texts = textsFor(parent);
    auto* dialog = new AppDialog(texts.beforeSharingYourMenu(), parent->window());
    dialog->setObjectName(QStringLiteral("publicMenuNotice"));
    auto* badge = new QLabel(dialog);
    // Rendered at the dialog's pixel ratio, so the 32-pixel icon stays sharp on a dense screen.
    badge->setPixmap(publicMenuIcon(PublicMenuIcon::privacyTip, appTheme().colors.primary)
                         .pixmap(QSize(32, 32), dialog->devicePixelRatioF()));
    dialog->setLeading(badge);
    auto* content = new QWidget(dialog);
    content->setMaximumWidth(520);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    auto* intro = plainLabel(texts.publicMenuPrivacyIntroduction(), content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    const QList<std::pair<AppIconKind, QString>> lines = {
        {AppIconKind::menuBook, texts.publicMenuUsesMenuItems()},
        {AppIconKind::lock, texts.publicMenuPrivateDataNotice()},
        {AppIconKind::eyeOff, texts.publicMenuNeverSharesSales()}};
    for (const auto& [icon, text] : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(AppSpacing::md);
        row->addWidget(new AppIconView(icon, 22, primary(), content), 0, Qt::AlignTop);
        auto* label = plainLabel(text, content);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        column->addLayout(row);
    }
    dialog->setContent(content);
    dialog->addAction(texts.continueAction(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("publicMenuNoticeContinue"));
    // The dialog belongs to the window and can be destroyed with it during the wait, so it is
    // deleted through a QPointer that is tested first.
    QPointer<AppDialog> open = dialog;
    dialog->open();
    co_await nextEmission(dialog, &QDialog::finished);
    if (open) open->deleteLater();
}

// Gives true for the confirming button alone. A page that is gone, a dialog that is gone and a
// cancelled dialog all give false, and the menu stays online.
QCoro::Task<bool> confirmUnpublish(QPointer<QWidget> parent) {
    if (!parent) co_return false;
    const AppLocalizations texts = textsFor(parent);
    auto* dialog = new AppDialog(texts.unpublishPublicMenu(), parent->window());
    dialog->setObjectName(QStringLiteral("publicMenuUnpublishDialog"));
    auto* message = plainLabel(texts.unpublishPublicMenuMessage(), dialog);
    message->setWordWrap(true);
    dialog->setContent(message);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    dialog->addAction(texts.unpublish(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("publicMenuUnpublishConfirm"));
    QPointer<AppDialog> open = dialog;
    dialog->open();
    co_await nextEmission(dialog, &QDialog::finished);
    if (!open) co_return false;
    // The result is read before the dialog is handed over for deletion.
    const bool accepted = open->result() == QDialog::Accepted;
    open->deleteLater();
    co_return accepted;
}

QCoro::Task<void> showPreview(QPointer<QWidget> parent, PublicMenuPreview preview) {
    if (!parent) co_return;
    auto* sheet = new PublicMenuPreviewSheet(std::move(preview), parent);
    // The sheet leaves a strip of the window visible above it. The product is cut to whole pixels:
    // a window 1010 high gives 949.
    const int height = int(parent->window()->height() * 0.94);
    AppBottomSheet* host = AppBottomSheet::open(parent, sheet, height);
    QPointer<AppBottomSheet> open = host;
    // The host is the context object, so the connection ends with it. The QPointer covers a close
    // request that comes when the host is already gone.
    QObject::connect(sheet, &PublicMenuPreviewSheet::closeRequested, host, [open] {
        if (open) open->dismiss();
    });
    // The controller awaits this coroutine, so its buttons stay locked until the sheet has closed.
    co_await nextEmission(host, &AppBottomSheet::closed);
}

} // namespace

// Defined here and not in the class, so whoever includes the header does not need the types it
// holds.
struct RestaurantPublicMenuScreen::Holder {
    Watch<std::optional<BusinessEntity>> business;
};

RestaurantPublicMenuScreen::RestaurantPublicMenuScreen(AppScope& scope, ShellSession& session,
                                                       Options options, QWidget* parent)
    : AppScreen(parent)
    , m_holder(std::make_unique<Holder>())
    , m_options(std::move(options)) {
    setObjectName(QStringLiteral("publicMenuScreen"));
    // A caller can pass its own way of opening links. Filling in the default here means openMenu()
    // can call it without a test.
    if (!m_options.openUrl) m_options.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    // The dialogs and the sheet are opened from coroutines that may still be waiting when the
    // screen is deleted, so they get a guarded pointer and not this.
    QPointer<QWidget> self(this);
    auto& categories = scope[categoryRepositoryProvider];
    auto& products = scope[productRepositoryProvider];
    RestaurantPublicMenuController::Dependencies deps;
    // Read at each call, so an operation works with the business effective when it starts. A
    // business that has no value yet counts as none.
    deps.business = [this] { return m_holder->business.value().valueOr(std::nullopt); };
    deps.categories = [&categories] { return categories.read(); };
    deps.products = [&products] { return products.read(); };
    // The service and the API are looked up when needed, not while the page is built. The lambdas
    // hold the scope by reference, so it must outlive the controller.
    deps.sync = [&scope]() -> SyncService& { return scope[syncServiceProvider]; };
    deps.api = [&scope]() -> RestaurantPublicMenuApi& { return scope[restaurantPublicMenuApiProvider]; };
    deps.preferences = &scope.preferenceStore();
    deps.showNotice = [self] { return showNotice(self); };
    deps.confirmUnpublish = [self] { return confirmUnpublish(self); };
    deps.showPreview = [self](PublicMenuPreview preview) { return showPreview(self, std::move(preview)); };
    // A child of the screen, so it is deleted along with it. A coroutine still waiting then finds
    // its QPointer empty and stops.
    m_controller = new RestaurantPublicMenuController(std::move(deps), textsFor(this), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new AppTitleBar(QStringLiteral("publicMenu"), AppTitleBar::Back::none, this);
    auto* badge = new AppIconView(AppIconKind::qrCode, 24, primary(), m_titleBar);
    badge->setFixedSize(32, 32);
    m_titleBar->setLeading(badge);
    auto* refreshButton = new AppIconButton(AppIconKind::refresh, m_titleBar);
    refreshButton->setObjectName(QStringLiteral("publicMenuRefresh"));
    connect(refreshButton, &QAbstractButton::clicked, this, &RestaurantPublicMenuScreen::refresh);
    m_titleBar->addAction(refreshButton);
    m_titleBar->addAction(new StaffAccountMenuButton(session, m_titleBar));
    column->addWidget(m_titleBar);
    // The platform's refresh key does the same as the button in the title bar.
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, &RestaurantPublicMenuScreen::refresh);

    // The order of the pages matters: sync() picks index 0 for the loading bar and index 1 for the
    // content.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("publicMenuLoading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* bar = new QProgressBar(loading);
    // An empty range makes the bar run without showing a percentage, as the length of the wait is
    // not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    loadingLayout->addStretch();
    loadingLayout->addWidget(bar, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    m_body->addWidget(loading);

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(AppSpacing::lg);
    // restyle() gives each text its own colour.
    const QColor ink = appTheme().colors.onSurface;
    m_introTitle = plainLabel(QString(), AppTextStyle::titleLarge, ink, nullptr, 800);
    m_introTitle->setObjectName(QStringLiteral("publicMenuIntroTitle"));
    m_introText = plainLabel(QString(), AppTextStyle::bodyMedium, ink);
    m_privacyTitle = plainLabel(QString(), AppTextStyle::titleSmall, ink, nullptr, 800);
    m_privacyText = plainLabel(QString(), AppTextStyle::bodyMedium, ink);
    for (QLabel* label : {m_introTitle, m_introText, m_privacyTitle, m_privacyText})
        label->setWordWrap(true);
    content->addWidget(
        infoCard(AppIconKind::menuBook, m_introTitle, m_introText, QStringLiteral("publicMenuIntro")));
    content->addWidget(
        infoCard(AppIconKind::lock, m_privacyTitle, m_privacyText, QStringLiteral("publicMenuPrivacy")));

    auto* heading = new QVBoxLayout;
    heading->setSpacing(AppSpacing::xs);
    m_styleHeading = plainLabel(QString(), AppTextStyle::titleMedium, ink, m_content, 800);
    m_styleHelp = plainLabel(QString(), AppTextStyle::bodySmall, ink, m_content);
    for (QLabel* label : {m_styleHeading, m_styleHelp}) {
        label->setWordWrap(true);
        heading->addWidget(label);
    }
    content->addLayout(heading);
    m_themeRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_themeRow->setSpacing(12);
    // The cards are kept in the order of publicMenuThemes(), and retranslate() finds their texts
    // by that position.
    for (const QString& theme : publicMenuThemes()) {
        auto* card = new PublicMenuThemeCard(theme, m_content);
        // The id is captured as a copy, since the loop's reference does not outlive the loop.
        connect(card, &QAbstractButton::clicked, this, [this, theme] { m_controller->selectTheme(theme); });
        m_themeCards << card;
        m_themeRow->addWidget(card, 1, Qt::AlignTop);
    }
    content->addLayout(m_themeRow);

    // The direction given here is a start value. relayout() sets it from the width, as it does for
    // the theme row and the share card.
    m_actionRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_preview = new AppButton(QString(), AppButton::Variant::outlined, m_content);
    m_preview->setObjectName(QStringLiteral("publicMenuPreviewButton"));
    m_preview->setMinimumHeight(54);
    // The controller itself turns away a call while it is busy, so a click that slips in before
    // the button is disabled does no harm.
    connect(m_preview, &QAbstractButton::clicked, this, [this] { spawnGuarded(m_controller->preview()); });
    m_publish = new AppButton(QString(), AppButton::Variant::filled, m_content);
    m_publish->setObjectName(QStringLiteral("publicMenuPublish"));
    m_publish->setMinimumHeight(54);
    connect(m_publish, &QAbstractButton::clicked, this, [this] { spawnGuarded(m_controller->publish()); });
    // Equal stretch gives both buttons the same width when they share a row.
    m_actionRow->addWidget(m_preview, 1);
    m_actionRow->addWidget(m_publish, 1);
    content->addLayout(m_actionRow);

    m_error = plainLabel(QString(), AppTextStyle::bodyMedium, ink, m_content);
    m_error->setObjectName(QStringLiteral("publicMenuError"));
    m_error->setWordWrap(true);
    // Selectable, so that a failure message can be copied out.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(m_error);

    m_shareCard = new AppCard(m_content);
    m_shareCard->setObjectName(QStringLiteral("publicMenuShareCard"));
    m_shareLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_shareCard);
    m_shareLayout->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
    m_shareLayout->setSpacing(22);
    // Without an address it paints a plain tile. sync() passes the address on once there is a
    // status.
    m_qr = new PublicMenuQrView(m_shareCard);
    m_shareLayout->addWidget(m_qr, 0, Qt::AlignCenter);
    m_shareText = new QBoxLayout(QBoxLayout::TopToBottom);
    m_shareText->setSpacing(AppSpacing::sm);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(AppSpacing::sm);
    // Both icons are put in the row, and sync() shows one of them at a time.
    auto* live = new AppIconView(
        AppIconKind::checkCircle, 20, [](const AppThemeData&) { return AppStatusColors::success; },
        m_shareCard);
    // sync() looks up this icon and the offline one by object name and uses the result directly,
    // so the names must match in both places.
    live->setObjectName(QStringLiteral("publicMenuLiveIcon"));
    auto* offline = new AppIconView(
        AppIconKind::eyeOff, 20, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; },
        m_shareCard);
    offline->setObjectName(QStringLiteral("publicMenuOfflineIcon"));
    statusRow->addWidget(live);
    statusRow->addWidget(offline);
    m_statusText = plainLabel(QString(), AppTextStyle::titleSmall, ink, m_shareCard, 800);
    m_statusText->setObjectName(QStringLiteral("publicMenuStatus"));
    statusRow->addWidget(m_statusText);
    statusRow->addStretch();
    m_shareText->addLayout(statusRow);
    m_url = plainLabel(QString(), AppTextStyle::bodyLarge, ink, m_shareCard, 600);
    m_url->setObjectName(QStringLiteral("publicMenuUrl"));
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_url->setWordWrap(true);
    m_shareText->addWidget(m_url);
    auto* buttons = new QWidget(m_shareCard);
    auto* flow = new QHBoxLayout(buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(AppSpacing::sm);
    m_copy = new AppButton(QString(), AppButton::Variant::outlined, buttons);
    m_copy->setObjectName(QStringLiteral("publicMenuCopy"));
    connect(m_copy, &QAbstractButton::clicked, this, &RestaurantPublicMenuScreen::copyLink);
    m_share = new AppButton(QString(), AppButton::Variant::filled, buttons);
    m_share->setObjectName(QStringLiteral("publicMenuShare"));
    connect(m_share, &QAbstractButton::clicked, this, &RestaurantPublicMenuScreen::shareLink);
    m_save = new AppButton(QString(), AppButton::Variant::outlined, buttons);
    m_save->setObjectName(QStringLiteral("publicMenuSaveQr"));
    connect(m_save, &QAbstractButton::clicked, this, &RestaurantPublicMenuScreen::saveQrCode);
    m_open = new AppButton(QString(), AppButton::Variant::outlined, buttons);
    m_open->setObjectName(QStringLiteral("publicMenuOpen"));
    connect(m_open, &QAbstractButton::clicked, this, &RestaurantPublicMenuScreen::openMenu);
    for (AppButton* button : {m_copy, m_share, m_save, m_open})
        flow->addWidget(button);
    flow->addStretch();
    m_shareText->addWidget(buttons);
    // Takes up spare height, so the status and the link stay at the top beside a taller QR code.
    m_shareText->addStretch();
    m_shareLayout->addLayout(m_shareText, 1);
    content->addWidget(m_shareCard);

    m_unpublish = new AppButton(QString(), AppButton::Variant::text, m_content);
    m_unpublish->setObjectName(QStringLiteral("publicMenuUnpublish"));
    connect(m_unpublish, &QAbstractButton::clicked, this,
            [this] { spawnGuarded(m_controller->unpublish()); });
    // The alignment keeps the button at its own width at the reading start. Without it the column
    // would stretch it to the full width.
    content->addWidget(m_unpublish, 0, Qt::AlignLeading);
    content->addStretch();

    auto* page = new AppScrollingPage(m_content, kMaxColumn);
    // The left and right padding is the same lg that relayout() subtracts from the width. A change
    // here has to be made there too.
    page->setPadding(QMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::xxl));
    m_body->addWidget(page);
    column->addWidget(m_body, 1);

    // Connected before a load can start, so the first changed() and the first notice are not
    // missed.
    connect(m_controller, &RestaurantPublicMenuController::changed, this, &RestaurantPublicMenuScreen::sync);
    connect(m_controller, &RestaurantPublicMenuController::notice, this,
            [this](AppSnackKind kind, const QString& message) {
                AppSnackBar::show(this, message, std::nullopt, kind);
            });
    // The callback leaves its argument aside, as bindBusiness() reads the value from the holder.
    // The watch lasts as long as the holder keeps it.
    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { bindBusiness(); });
    screenReady();
    bindBusiness();
}

// Defined here because deleting the Holder needs its full type, which the header does not have.
RestaurantPublicMenuScreen::~RestaurantPublicMenuScreen() = default;

void RestaurantPublicMenuScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    // Hiding and showing the page again does not load a second time.
    if (m_shown) return;
    m_shown = true;
    // The first load starts once the page is on screen, so the notice opens over it.
    QMetaObject::invokeMethod(
        this, [this] { bindBusiness(); }, Qt::QueuedConnection);
}

// Called at the end of construction, on each change of the business and after the first show. The
// call that finds the page shown and the business known starts the load, so it does not matter
// which of the two comes first.
void RestaurantPublicMenuScreen::bindBusiness() {
    const AsyncValue<std::optional<BusinessEntity>>& value = m_holder->business.value();
    // Still waiting for a first value. A reload that keeps its earlier value goes on with that
    // one.
    if (value.isLoading() && !value.hasValue()) return;
    // A failed read without a value becomes no business, and load() then shows its message in
    // place of an endless loading bar.
    const std::optional<BusinessEntity> business = value.valueOr(std::nullopt);
    const std::optional<QString> id = business ? std::optional<QString>(business->id) : std::nullopt;
    // Loaded once per business; a new effective business loads again.
    if (!m_shown || (m_businessKnown && id == m_loadedFor)) return;
    // m_loadedFor is empty both before the first load and after a load without a business. This
    // flag tells the two apart; without it, a start with no business would look as if it had been
    // loaded already, and the loading bar would stay.
    m_businessKnown = true;
    // Noted before the load starts, so further changes to the same business during the load do not
    // start another one.
    m_loadedFor = id;
    spawnGuarded(m_controller->load());
}

// Skips the test for the business already loaded, so the same business is asked for again.
void RestaurantPublicMenuScreen::refresh() {
    spawnGuarded(m_controller->load());
}

// Writes the controller's whole state into the widgets and changes nothing in the controller. It
// can therefore run at any time once the page is built, both after changed() and after a change of
// language.
void RestaurantPublicMenuScreen::sync() {
    const AppLocalizations texts = textsFor(this);
    const RestaurantPublicMenuController& c = *m_controller;
    m_body->setCurrentIndex(c.isLoading() ? 0 : 1);
    const bool published = c.isPublished();
    m_introTitle->setText(published ? texts.yourMenuIsLive() : texts.shareMenuAnywhere());
    // A design id from the server that matches none of the cards leaves them all unselected.
    for (PublicMenuThemeCard* card : m_themeCards)
        card->setSelected(card->theme() == c.selectedTheme());
    // There is one busy flag for previewing, publishing and taking offline, so all three buttons
    // are locked while any of them runs.
    m_preview->setEnabled(!c.isBusy());
    m_publish->setEnabled(!c.isBusy());
    m_publish->setBusy(c.isBusy());
    m_publish->setText(published ? texts.updatePublicMenu() : texts.publishPublicMenu());
    m_error->setVisible(c.errorText().has_value());
    m_error->setText(c.errorText().value_or(QString()));

    const std::optional<RestaurantPublicMenuStatus>& status = c.status();
    // The card needs a status, not a published page: a page taken offline still shows its link and
    // QR code. Only a published page can be taken offline.
    m_shareCard->setVisible(status.has_value());
    m_unpublish->setVisible(published);
    m_unpublish->setEnabled(!c.isBusy());
    // Without a status the old link and QR code stay in their widgets, out of sight with the
    // hidden card.
    if (status) {
        m_qr->setUrl(status->url);
        m_url->setText(status->url);
        m_statusText->setText(published ? texts.livePublicMenu() : texts.publicMenuOffline());
        m_shareCard->findChild<QWidget*>(QStringLiteral("publicMenuLiveIcon"))->setVisible(published);
        m_shareCard->findChild<QWidget*>(QStringLiteral("publicMenuOfflineIcon"))->setVisible(!published);
        // Opening needs a live page. Copying, sharing and saving the code work with the address
        // alone and stay available offline.
        m_open->setEnabled(published);
    }
}

void RestaurantPublicMenuScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // The controller words its own notices, so it needs the new texts for the messages that
    // follow.
    m_controller->setTexts(texts);
    m_titleBar->setTitle(texts.publicMenu());
    m_introText->setText(texts.publicMenuIntro());
    m_privacyTitle->setText(texts.onlyYourMenuIsPublic());
    m_privacyText->setText(texts.publicMenuPrivacySummary());
    m_styleHeading->setText(texts.chooseMenuStyle());
    m_styleHelp->setText(texts.chooseMenuStyleHelp());
    // In the order of publicMenuThemes(). Each card reads the pair at its own position, so a
    // further design needs its pair added here at the same place.
    const QList<std::pair<QString, QString>> themeTexts = {
        {texts.menuThemeHarvest(), texts.menuThemeHarvestDescription()},
        {texts.menuThemeBistro(), texts.menuThemeBistroDescription()},
        {texts.menuThemeMidnight(), texts.menuThemeMidnightDescription()}};
    for (qsizetype i = 0; i < m_themeCards.size(); ++i)
        m_themeCards.at(i)->setTexts(themeTexts.at(i).first, themeTexts.at(i).second);
    m_preview->setText(texts.previewMenu());
    m_copy->setText(texts.copyLink());
    m_share->setText(texts.share());
    m_save->setText(texts.saveQrCode());
    m_open->setText(texts.openMenu());
    m_unpublish->setText(texts.unpublishPublicMenu());
    // The intro title, the publish button and the status line depend on the state as well as the
    // language, and are worded there.
    sync();
}

void RestaurantPublicMenuScreen::restyle() {
    const AppThemeData& theme = appTheme();
    // Changes the text colour on a copy of the label's palette, so its other colours stay as they
    // are.
    auto colour = [](QLabel* label, const QColor& c) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, c);
        label->setPalette(palette);
    };
    for (QLabel* label : {m_introTitle, m_privacyTitle, m_styleHeading, m_statusText})
        colour(label, theme.colors.onSurface);
    for (QLabel* label : {m_introText, m_privacyText, m_styleHelp})
        colour(label, theme.colors.onSurfaceVariant);
    colour(m_error, theme.colors.error);
    colour(m_url, theme.colors.primary);
    m_preview->setIcon(appIcon(AppIconKind::eye, theme.colors.primary));
    // Filled buttons have the primary colour behind them, so their icons take onPrimary. The
    // outlined and text buttons use primary itself.
    m_publish->setIcon(publicMenuIcon(PublicMenuIcon::globe, theme.colors.onPrimary));
    m_copy->setIcon(publicMenuIcon(PublicMenuIcon::copy, theme.colors.primary));
    m_share->setIcon(appIcon(AppIconKind::share, theme.colors.onPrimary));
    m_save->setIcon(publicMenuIcon(PublicMenuIcon::download, theme.colors.primary));
    // This icon is also given the layout direction, so it has to be made again when the direction
    // changes.
    m_open->setIcon(publicMenuIcon(PublicMenuIcon::openInNew, theme.colors.primary, layoutDirection()));
    m_unpublish->setIcon(appIcon(AppIconKind::eyeOff, theme.colors.primary));
    relayout();
}

void RestaurantPublicMenuScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    relayout();
}

void RestaurantPublicMenuScreen::relayout() {
    // The column's width as the scrolling page will give it, known before it lays out.
    const int available = std::min(kMaxColumn, width() - 2 * AppSpacing::lg);
    // The two limits are independent. A column 700 wide has its actions in a row, as 700 is at
    // least 560, while the theme cards are still stacked, as 700 is below 760.
    const bool wideActions = available >= kNarrowActions;
    m_actionRow->setDirection(wideActions ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_actionRow->setSpacing(wideActions ? 12 : 10);
    m_themeRow->setDirection(available >= kThemesInRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_shareLayout->setDirection(wideActions ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the text the QR code keeps to the top; above it, it is centred, and the link below is
    // centred to match.
    m_shareLayout->setAlignment(m_qr, wideActions ? Qt::AlignTop : Qt::AlignHCenter);
    // The link is Latin text: on a right-to-left page it still starts at the right.
    if (wideActions)
        alignToReadingStart(m_url);
    else
        m_url->setAlignment(Qt::AlignHCenter);
}

// The screen's own rectangle in the coordinates of its window, which is passed along with it to
// the share service as the place the request came from.
QRectF RestaurantPublicMenuScreen::shareAnchor() const {
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    return QRectF(topLeft, size());
}

// Scale 4 gives 178 * 4 = 712 pixels a side, the same picture that saveQrCode() writes. Without a
// status the image is null.
QImage RestaurantPublicMenuScreen::qrImage() const {
    const std::optional<RestaurantPublicMenuStatus>& status = m_controller->status();
    return status ? publicMenuQrTile(status->url, 4) : QImage();
}

// Does not ask whether the page is published, so the link of an offline page can be copied too.
void RestaurantPublicMenuScreen::copyLink() {
    const std::optional<RestaurantPublicMenuStatus>& status = m_controller->status();
    if (!status || status->url.isEmpty()) return;
    QGuiApplication::clipboard()->setText(status->url);
    AppSnackBar::success(this, textsFor(this).linkCopied());
}

void RestaurantPublicMenuScreen::shareLink() {
    const std::optional<RestaurantPublicMenuStatus>& status = m_controller->status();
    if (!status || status->url.isEmpty()) return;
    const AppLocalizations texts = textsFor(this);
    try {
        // A desktop without a share sheet puts the text on the clipboard instead.
        if (PlatformRegistry::instance().share().shareText(texts.publicMenuShareText(status->url),
                                                           shareAnchor(), window()))
            AppSnackBar::success(this, texts.linkCopied());
    } catch (const std::exception& error) {
        // The service's own message is shown as it is.
        AppSnackBar::error(this, QString::fromUtf8(error.what()));
    }
}

void RestaurantPublicMenuScreen::openMenu() {
    const std::optional<RestaurantPublicMenuStatus>& status = m_controller->status();
    // Tested again although the button is disabled for an offline page, as the status may have
    // changed since the button was last updated.
    if (!status || !status->published) return;
    // Strict parsing makes a malformed address invalid, where the tolerant mode would try to
    // repair it. isOpenableMenuUrl() then refuses it.
    const QUrl url(status->url, QUrl::StrictMode);
    // A server address is never run as a command or a local file.
    if (!isOpenableMenuUrl(url)) return;
    m_options.openUrl(url);
}

void RestaurantPublicMenuScreen::saveQrCode() {
    const QRectF anchor = shareAnchor();
    // A copy, unlike the references in the other actions: the image, the file name and the shared
    // text come from one status even if the controller gets a new one while the user picks a
    // place.
    const std::optional<RestaurantPublicMenuStatus> status = m_controller->status();
    if (!status) return;
    const AppLocalizations texts = textsFor(this);
    try {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The image is made before the user is asked for a place, so a failure here shows its
        // message without a dialog first.
        if (!publicMenuQrTile(status->url, 4).save(&buffer, "PNG") || png.isEmpty())
            throw std::runtime_error("Could not create PNG data");
        const QString name = publicMenuQrFileName(status->slug);
        const QString mime = QStringLiteral("image/png");
        const PlatformRegistry& platform = PlatformRegistry::instance();
        std::optional<QString> target;
        // This inner try handles a missing save dialog alone. Other failures, including one from
        // the share sheet used in its place, reach the outer catch and are reported as a failed
        // save.
        try {
            target = platform.fileChooser().saveLocation(name, mime, window());
        } catch (const PlatformMissingError&) {
            // No save dialog here: the image goes out through the share sheet.
            platform.share().shareFile(png, name, mime, texts.publicMenuShareText(status->url), anchor,
                                       window());
            // Nothing was written to a chosen place, so the message about a saved code is skipped.
            return;
        }
        // The user cancelled the dialog, which is not an error and needs no message.
        if (!target) return;
        // Throws unless the file is completely in place, so the success message below is not shown
        // for a partial write.
        writeFile(*target, png);
        AppSnackBar::success(this, texts.qrCodeSaved());
    } catch (const std::exception& error) {
        AppSnackBar::error(this, texts.qrCodeSaveFailed(QString::fromUtf8(error.what())));
    }
}

} // namespace quorvane

#include "moc_restaurant_public_menu_screen.cpp"
