/*
 * Builds the dashboard as two stacked pages: a hint for when the controller has no business id,
 * and a main page with app bar, business bar and a second stack for loading, error and figures.
 * The controller holds the state, and its signals drive syncBusiness(), syncStats() and
 * syncBusinesses(), which copy that state into the widgets. Taps go the other way, through open()
 * to the navigator, or back to the controller for a business choice or a retry. retranslate()
 * refreshes the texts and then runs the same sync path, so the widgets must exist before it is
 * called.
 */
#include "features/dashboard/presentation/dashboard_screen.h"

#include "core/state/app_scope.h"
#include "core/utils/layout_helpers.h"
#include "core/utils/money_format.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/widget_style.h"
#include "features/business/domain/business_limit.h"
#include "features/dashboard/presentation/dashboard_business_bar.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The dashboard glyph of the title, in a small rounded square.
class TitleBadge : public QWidget {
public:
    explicit TitleBadge(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeData& theme = appTheme();
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.primaryContainer);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // The inset of 8 on each side leaves a 20 by 20 icon in the 36 by 36 badge.
        paintAppIcon(painter, QRectF(rect()).adjusted(8, 8, -8, -8), AppIconKind::dashboard,
                     theme.colors.onPrimaryContainer);
    }
};

// Covers the targets this screen opens by itself, from the debt banner and the business bar. Tiles
// bring their own title, so other targets get an empty string here.
QString titleOf(DashboardTarget target, const AppLocalizations& texts) {
    switch (target) {
    case DashboardTarget::outstandingSales:
        return texts.sales();
    case DashboardTarget::addBusiness:
        return texts.addBusiness();
    default:
        return {};
    }
}

} // namespace

// Takes the sources and the configuration from the scope and opens targets through the shell's
// navigator; the other constructor does the building.
DashboardScreen::DashboardScreen(AppScope& scope, ShellSession& session, QWidget* parent)
    : DashboardScreen(DashboardSources::of(scope), session, scope.appConfigProvider(),
                      shellDashboardNavigator(scope, session), parent) {}

// The configuration is moved into the controller, so later code reads it back through
// m_controller->config() and not from the parameter. The controller is a child of the screen and
// is deleted with it.
DashboardScreen::DashboardScreen(DashboardSources sources, ShellSession& session, AppConfig config,
                                 DashboardNavigator navigator, QWidget* parent)
    : AppScreen(parent)
    , m_controller(new DashboardController(sources, session, std::move(config), this))
    , m_navigator(std::move(navigator)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_noBusiness = buildNoBusinessPage();
    m_pages->addWidget(m_noBusiness);

    m_main = new QWidget(m_pages);
    auto* column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar(session));

    m_barHolder = new QWidget(m_main);
    auto* barLayout = new QVBoxLayout(m_barHolder);
    m_bar = new DashboardBusinessBar(m_barHolder);
    barLayout->addWidget(m_bar);
    column->addWidget(m_barHolder);

    m_statsStates = new QStackedWidget(m_main);
    m_loading = new QWidget(m_statsStates);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* spinner = new QProgressBar(m_loading);
    spinner->setObjectName(QStringLiteral("dashboardStatsProgress"));
    // An equal minimum and maximum of 0 makes the progress bar run without an end value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 4);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_statsStates->addWidget(m_loading);

    m_errorHolder = new QWidget(m_statsStates);
    auto* errorLayout = new QVBoxLayout(m_errorHolder);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_statsStates->addWidget(m_errorHolder);

    m_scroll = new QScrollArea(m_statsStates);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("dashboardContent"));
    auto* content = new QVBoxLayout(m_content);
    content->setSpacing(AppSpacing::lg);
    m_cards = new StatCardGrid(m_content);
    content->addWidget(m_cards);
    m_banner = new OutstandingDebtBanner(m_content);
    // Stays hidden until syncStats() finds a balance worth showing, so no empty banner appears
    // during the first load.
    m_banner->hide();
    connect(m_banner, &QAbstractButton::clicked, this, [this] {
        open(DashboardTarget::outstandingSales, titleOf(DashboardTarget::outstandingSales, textsFor(this)));
    });
    content->addWidget(m_banner);
    m_sectionsColumn = new QVBoxLayout;
    m_sectionsColumn->setSpacing(AppSpacing::md);
    content->addLayout(m_sectionsColumn);
    content->addStretch(1);
    m_scroll->setWidget(m_content);
    // setWidget() turns on the content's background fill, so both fills must be switched off after
    // that call for the page behind to show through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_statsStates->addWidget(m_scroll);
    // The stretch gives the figures all the height that the app bar and business bar leave over.
    column->addWidget(m_statsStates, 1);
    m_pages->addWidget(m_main);

    connect(m_bar, &DashboardBusinessBar::businessChosen, m_controller, &DashboardController::selectBusiness);
    connect(m_bar, &DashboardBusinessBar::addBusinessPressed, this, &DashboardScreen::onAddBusiness);
    connect(m_controller, &DashboardController::businessChanged, this, &DashboardScreen::syncBusiness);
    connect(m_controller, &DashboardController::statsChanged, this, &DashboardScreen::syncStats);
    connect(m_controller, &DashboardController::businessesChanged, this, &DashboardScreen::syncBusinesses);
    // Must stay last: retranslate() and restyle() use the labels, the bar, the cards and the
    // controller without null checks.
    screenReady();
}

QWidget* DashboardScreen::buildNoBusinessPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("dashboardNoBusiness"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl);
    column->setSpacing(AppSpacing::md);
    column->addStretch(1);
    column->addWidget(new AppIconView(
                          AppIconKind::storefront, 56,
                          [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, page),
                      0, Qt::AlignHCenter);
    // Both labels are created empty; retranslate() fills them, so a language change needs no
    // rebuild of the page.
    m_noBusinessTitle = new QLabel(page);
    m_noBusinessTitle->setObjectName(QStringLiteral("noBusinessTitle"));
    m_noBusinessTitle->setAlignment(Qt::AlignCenter);
    m_noBusinessTitle->setWordWrap(true);
    column->addWidget(m_noBusinessTitle);
    m_noBusinessHint = new QLabel(page);
    m_noBusinessHint->setAlignment(Qt::AlignCenter);
    m_noBusinessHint->setWordWrap(true);
    column->addWidget(m_noBusinessHint);
    column->addStretch(1);
    return page;
}

// Requires m_main to exist, as it becomes the bar's parent. The title and application name stay
// empty until retranslate().
QWidget* DashboardScreen::buildAppBar(ShellSession& session) {
    auto* bar = new QWidget(m_main);
    bar->setObjectName(QStringLiteral("dashboardAppBar"));
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(AppSpacing::lg, 0, AppSpacing::sm, 0);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new TitleBadge(bar));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_appName = new QLabel(bar);
    m_appName->setObjectName(QStringLiteral("dashboardAppName"));
    // The name comes from the configuration, and plain text keeps any markup characters in it
    // visible as typed.
    m_appName->setTextFormat(Qt::PlainText);
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_appName);
    titles->addStretch(1);
    row->addLayout(titles, 1);
    row->addWidget(new StaffAccountMenuButton(session, bar));
    return bar;
}

// Picks the page first and stops there without a business, leaving the hidden main page as it was.
// With one, it refreshes all three parts, because sections, bar and figures each depend on the
// chosen business.
void DashboardScreen::syncBusiness() {
    const bool hasBusiness = m_controller->businessId().has_value();
    m_pages->setCurrentWidget(hasBusiness ? m_main : m_noBusiness);
    if (!hasBusiness) return;
    rebuildSections();
    syncBusinesses();
    syncStats();
}

// Chooses one of three states in a fixed order: an error wins over figures, figures win over
// loading. A null value changes nothing, so the state shown before stays.
void DashboardScreen::syncStats() {
    const AsyncValue<DashboardStats>* stats = m_controller->stats();
    if (!stats) return;
    const AppLocalizations texts = textsFor(this);
    if (const AsyncError* error = stats->error()) {
        const QString message = texts.couldNotLoadDashboard(error->message);
        // A repeated failure with the same message keeps the present panel; only a new text, for
        // example after a language change, builds another.
        if (!m_error || message != m_errorMessage) {
            m_errorMessage = message;
            // Deleting the old panel also takes it out of the holder's layout, so there is at most
            // one panel in it. On the first failure the pointer is null and the delete does
            // nothing.
            delete m_error;
            m_error = new AppErrorPanel(
                message, [this] { m_controller->retryStats(); }, m_errorHolder);
            m_errorHolder->layout()->addWidget(m_error);
        }
        m_statsStates->setCurrentWidget(m_errorHolder);
        return;
    }
    const DashboardStats* figures = stats->usableValue();
    // Neither an error nor usable figures means the first result is still awaited, so the progress
    // bar is shown.
    if (!figures) {
        m_statsStates->setCurrentWidget(m_loading);
        return;
    }
    const QString currency = dashboardCurrency(m_controller->business());
    // The namespace is spelled out because the member statCards() would otherwise hide the free
    // function of the same name.
    m_cards->setCards(quorvane::statCards(*figures, currency, texts));
    const bool owed = showsOutstandingDebt(figures->outstandingBalance);
    // The amount is set before the banner is shown, so it never appears with an earlier figure.
    // When nothing is owed, the old text stays in the hidden banner.
    if (owed) m_banner->setAmount(formatMoney(currency, figures->outstandingBalance));
    m_banner->setVisible(owed);
    m_statsStates->setCurrentWidget(m_scroll);
}

void DashboardScreen::syncBusinesses() {
    m_bar->present(m_controller->businesses(), m_controller->businessId(), m_controller->canSwitchBusiness());
}

// Computes the sections from role, flavour and business, and replaces the headings and grids only
// if the result differs. Keeping equal sections avoids destroying tiles that may hold the keyboard
// focus.
void DashboardScreen::rebuildSections() {
    const AppLocalizations texts = textsFor(this);
    QList<DashboardSection> sections = dashboardSections(m_controller->role(), m_controller->config().flavor,
                                                         m_controller->business(), texts);
    // The flag is needed besides the comparison: a first result with no sections equals the
    // initial empty list, and retranslate() clears it to force a rebuild.
    if (m_sectionsBuilt && sections == m_sections) return;
    m_sectionsBuilt = true;
    m_sections = std::move(sections);
    // Cleared before the widgets are deleted, so m_grids holds no pointer to a destroyed grid.
    m_grids.clear();
    // takeAt(0) hands over the item, so both the item and its widget are deleted here. Spacing
    // items have no widget, and deleting null is harmless.
    while (QLayoutItem* item = m_sectionsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DashboardSection& section : m_sections) {
        auto* heading = new SectionHeading(section.title, section.subtitle, m_content);
        heading->setObjectName(QStringLiteral("sectionHeading_") + section.id);
        m_sectionsColumn->addSpacing(AppSpacing::sm);
        m_sectionsColumn->addWidget(heading);
        auto* grid = new TileGrid(section.tiles, m_content);
        grid->setObjectName(QStringLiteral("tileGrid_") + section.id);
        connect(grid, &TileGrid::tileTapped, this,
                [this](const DashboardTileData& tile) { open(tile.target, tile.title); });
        m_sectionsColumn->addWidget(grid);
        m_grids.append(grid);
    }
    // New grids have not been told the window width yet, and without this call they would keep
    // their initial arrangement until the next resize or show.
    followWindowWidth();
}

// Passes on the width of the whole window, not of this screen, so the tile pairing and the bar
// follow the window even where the screen fills just a part of it.
void DashboardScreen::followWindowWidth() {
    const int windowWidth = window()->width();
    for (TileGrid* grid : m_grids)
        grid->setWindowWidth(windowWidth);
    m_bar->setWindowWidth(windowWidth);
    const QMargins padding = screenPadding(this);
    // The padding goes inside the scrolled content, so it scrolls with the cards and the scroll
    // area itself reaches the page edges.
    m_content->layout()->setContentsMargins(padding);
    m_barHolder->layout()->setContentsMargins(padding.left(), padding.top(), padding.right(), 0);
}

// An empty navigator makes taps do nothing. The screen passes itself as the origin.
void DashboardScreen::open(DashboardTarget target, const QString& title) {
    if (m_navigator) m_navigator(target, title, this);
}

// The count comes with the bar's signal. At the limit the user gets a warning and the page is not
// opened.
void DashboardScreen::onAddBusiness(int businessCount) {
    if (!canAddBusiness(businessCount)) {
        AppSnackBar::warning(this, textsFor(this).businessLimitReached());
        return;
    }
    open(DashboardTarget::addBusiness, titleOf(DashboardTarget::addBusiness, textsFor(this)));
}

void DashboardScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    followWindowWidth();
}

// The screen may have been put into another window while hidden, without any resize of its own, so
// the width is read again on showing.
void DashboardScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    followWindowWidth();
}

void DashboardScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_noBusinessTitle->setText(texts.noBusinessSelected());
    m_noBusinessHint->setText(texts.chooseBusinessFromMenuToOpenDashboard());
    m_title->setText(texts.dashboard());
    m_appName->setText(m_controller->config().appName);
    // Headings and tiles hold finished texts, so they are rebuilt in the new language instead of
    // being updated. syncBusiness() then renews the cards and any error message too.
    m_sectionsBuilt = false;
    syncBusiness();
}

void DashboardScreen::restyle() {
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec title = theme.text(AppTextStyle::titleLarge);
    title.weight = 700;
    styleLabel(m_title, title, theme.colors.onSurface);
    styleLabel(m_appName, theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
    // Only the app bar labels follow the reading direction; those of the page without a business
    // stay centred.
    alignToPage(m_title);
    alignToPage(m_appName);
    styleLabel(m_noBusinessTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_noBusinessHint, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
}

} // namespace quorvane

#include "moc_dashboard_screen.cpp"
