/*
 * Builds the business report page: a title bar over a stack of four bodies (no business, loading,
 * error, report) and a filter bar that drives the controller. Business changes arrive in
 * bindBusiness, which settles the record in use and starts a load when the business changes. The
 * controller's changed signal leads to rebuild, which picks the body, and on to layoutReport,
 * which makes the cards afresh from the bundle. The filter bar is kept through those rebuilds and
 * moved into each new page. The first load waits until the screen is shown and both the id and the
 * record are known.
 */
#include "features/reports/presentation/business_reports_screen.h"

#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/reports/presentation/business_report_export.h"
#include "features/reports/presentation/business_reports_controller.h"
#include "features/reports/presentation/report_cards.h"
#include "features/reports/presentation/report_row_list.h"
#include "features/reports/reports_providers.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/sales/reports/report_exporter.h"
#include "features/sales/reports/report_screen_parts.h"
#include "l10n/widget_texts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMetaObject>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Compared with the width of the whole window, not of this screen, which may be narrower.
constexpr int kWideWidth = 1100;
// The alert level a load uses while no business record is bound.
constexpr int kLowStockDefault = 10;
// A card's list scrolls inside at most this share of the page's height, so
// the wheel still finds the page around it.
constexpr double kListShareOfPage = 0.6;
// Lower bound for that share: a viewport 300 high would leave a list 180, so it gets 240 instead.
constexpr int kListMinimumHeight = 240;
// The cards of at most ten rows (best and worst sellers, profitability) show
// them whole: only the lists that grow with the shop scroll inside.
constexpr int kRowsShownWhole = 10;

// The filter bar's rounded, lightly tinted panel.
class FilterPanel : public QWidget {
protected:
    // Reads the theme at every paint, so the panel, which outlives the page rebuilds, takes on new
    // colours without being remade.
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(theme.colors.primary, theme.isDark() ? 0.10 : 0.05));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

} // namespace

// The three provider watches, kept for the life of the screen. Their values are read on demand by
// bindBusiness, rebuild and the controller's business id callback.
struct BusinessReportsScreen::Holder {
    Watch<BusinessList> businesses;
    Watch<std::optional<QString>> businessId;
    Watch<std::optional<BusinessEntity>> business;
};

// The order of construction matters. The chips come before the callbacks that capture them, and
// the controller, stack and filter bar come before the watches, whose callbacks run bindBusiness
// and rebuild and use all of these.
BusinessReportsScreen::BusinessReportsScreen(AppScope& scope, ShellSession& session,
                                             std::function<void()> back, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_back(std::move(back))
    , m_holder(std::make_unique<Holder>()) {
    setObjectName(QStringLiteral("businessReportsScreen"));
    // Has no parent yet; buildFilterBar puts it into the panel.
    m_periodChips = new ReportPeriodChips(
        scope.clock(),
        {.allDates = true, .initial = ReportPeriod::month, .rangeSeparator = QStringLiteral(" - ")});

    auto& reports = scope[businessReportRepositoryProvider];
    BusinessReportsController::Dependencies deps;
    // The repository is asked for at each load. The capture refers to the provider's entry in the
    // scope, not to the local name, so the scope must outlive the controller.
    deps.reports = [&reports] { return std::shared_ptr<BusinessReportRepository>(reports.read()); };
    // An id that has not arrived yet reads as none, and load() then returns without starting
    // anything.
    deps.businessId = [this] { return m_holder->businessId.value().valueOr(std::nullopt); };
    deps.lowStockThreshold = [this] {
        return m_business ? m_business->minStockQuantityAlert : qint64(kLowStockDefault);
    };
    // Asked anew whenever the controller needs it, so a load and a later export check each see the
    // chips as they are at that moment. That is how exportableBundle notices a changed period.
    deps.selection = [chips = m_periodChips] {
        return ReportSelection{chips->period(), chips->customRange()};
    };
    deps.now = [&scope] { return scope.clock().now(); };
    // The fallback names go to the repository with the load, in the screen's language at that
    // moment.
    deps.labels = [this] {
        const AppLocalizations texts = textsFor(this);
        return ReportLabels{texts.unknown(), texts.unassigned(), texts.uncategorized()};
    };
    m_controller = new BusinessReportsController(std::move(deps), this);
    const AppLocalizations texts = textsFor(this);
    m_exporter = new ReportExporter(
        this, {texts.fileSharingNotReadyStopAndRunAgain(), texts.pdfSharingNotReadyStopAndRunAgain()});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleBar = new ReportTitleBar(QStringLiteral("businessReports"), AppIconKind::insights, 22, session,
                                        m_back, this);
    m_titleBar = titleBar;
    // The badge and the button come from the title bar; the screen keeps the pointers because
    // rebuild hides, shows and enables them.
    m_titleBadge = titleBar->badge();
    m_exportButton = titleBar->exportButton();
    connect(m_exportButton, &ReportExportMenuButton::exportChosen, this, &BusinessReportsScreen::exportAs);
    column->addWidget(m_titleBar);

    // A stacked widget shows the first page added to it, so the no-business page is current until
    // rebuild picks another.
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_noBusiness = new QWidget(m_stack);
    m_noBusiness->setObjectName(QStringLiteral("businessReportsNoBusiness"));
    // Empty on purpose: rebuild fills it through layout(), which would be null without this line.
    // The error page works the same way.
    new QVBoxLayout(m_noBusiness);
    m_stack->addWidget(m_noBusiness);
    m_loading = new QWidget(m_stack);
    {
        auto* box = new QVBoxLayout(m_loading);
        auto* busy = new QProgressBar(m_loading);
        busy->setObjectName(QStringLiteral("businessReportsLoading"));
        // An empty range turns the bar into a busy indicator, as the length of a load is not
        // known.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        box->addStretch(1);
        box->addWidget(busy, 0, Qt::AlignCenter);
        box->addStretch(1);
    }
    m_stack->addWidget(m_loading);
    m_errorPage = new QWidget(m_stack);
    m_errorPage->setObjectName(QStringLiteral("businessReportsError"));
    new QVBoxLayout(m_errorPage);
    m_stack->addWidget(m_errorPage);
    m_content = new QScrollArea(m_stack);
    m_content->setObjectName(QStringLiteral("businessReportsContent"));
    m_content->setWidgetResizable(true);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height limit of the row lists follows the viewport, so its resizes are watched in
    // eventFilter.
    m_content->viewport()->installEventFilter(this);
    m_stack->addWidget(m_content);
    // Stays without a parent until layoutReport places it in the first page.
    m_filterBar = buildFilterBar();

    // The desktop's pull to refresh.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    // The key works on every page of the stack, so a running load is checked for here rather than
    // started over. isLoading() begins as true, so the key does nothing before the first load
    // either.
    connect(reload, &QShortcut::activated, this, [this] {
        if (!m_controller->isLoading()) m_controller->load();
    });

    // Comes at the start of a load, which brings up the loading page, and again at its end unless
    // a later load overtook it.
    connect(m_controller, &BusinessReportsController::changed, this, &BusinessReportsScreen::rebuild);
    // An export only takes the button away for its time: the page, and where
    // each card's list was scrolled to, stay as they are.
    connect(m_exporter, &ReportExporter::runningChanged, this,
            [this] { m_exportButton->setEnabled(!m_controller->isLoading() && !m_exporter->isRunning()); });
    m_holder->businesses = scope[businessesStreamProvider].watch([this](const auto&) { rebuild(); });
    // The id and the record can arrive in either order, so both lead to bindBusiness, which pairs
    // them up.
    m_holder->businessId = scope[effectiveBusinessIdProvider].watch([this](const auto&) { bindBusiness(); });
    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { bindBusiness(); });
    // Takes in what the providers already hold. m_started is still false, so this only notes the
    // business; showEvent starts the first load.
    bindBusiness();
    screenReady();
}

BusinessReportsScreen::~BusinessReportsScreen() {
    // The filter bar moves between layouts; it goes with the screen.
    if (m_filterBar && !m_filterBar->parent()) delete m_filterBar;
}

QWidget* BusinessReportsScreen::buildFilterBar() {
    auto* panel = new FilterPanel;
    panel->setObjectName(QStringLiteral("businessReportsFilters"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    auto* chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(6);
    // The chips wrap to the pane's width, as in the other report panes.
    m_periodChips->setParent(panel);
    chipsRow->addWidget(m_periodChips, 1);
    m_refresh = new AppIconButton(AppIconKind::refresh, panel);
    m_refresh->setObjectName(QStringLiteral("businessReportsRefresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_controller->load(); });
    chipsRow->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(chipsRow);
    connect(m_periodChips, &ReportPeriodChips::periodChanged, this, [this] { m_controller->load(); });
    // Three empty segments fix the count; retranslate gives them their texts.
    m_refund = new AppSegmentedControl({QString(), QString(), QString()}, panel);
    m_refund->setObjectName(QStringLiteral("businessReportsRefundFilter"));
    connect(m_refund, &AppSegmentedControl::currentIndexChanged, this, [this](int index) {
        // Segment 0 means no filter, 1 gives false (active sales) and 2 gives true (refunded
        // sales).
        const std::optional<bool> refunded = index == 0 ? std::nullopt : std::optional<bool>(index == 2);
        m_controller->setRefundedFilter(refunded);
    });
    column->addWidget(m_refund);
    return panel;
}

void BusinessReportsScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    // Only the first show starts a load; coming back to the screen keeps the report it had.
    if (m_started) return;
    m_started = true;
    // After the first frame, like every page that loads on opening.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Without a business there is nothing to load yet. bindBusiness starts the load when
            // one arrives, because m_started is already set.
            if (m_loadedFor) m_controller->load();
        },
        Qt::QueuedConnection);
}

void BusinessReportsScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // The page is laid out anew only when the width crosses the limit, say from 1099 to 1100, and
    // only while the report is showing. On other pages the flag is just noted.
    const bool wide = window() && window()->width() >= kWideWidth;
    if (wide != m_wide && m_stack->currentWidget() == m_content) {
        // Set before the call because layoutReport reads it to choose between one and two columns.
        m_wide = wide;
        layoutReport();
    }
    m_wide = wide;
}

bool BusinessReportsScreen::eventFilter(QObject* watched, QEvent* event) {
    // The event is only noticed here; the base class decides whether it goes on.
    if (watched == m_content->viewport() && event->type() == QEvent::Resize) fitRowLists();
    return AppScreen::eventFilter(watched, event);
}

// Caps the long lists and frees the short ones. In a viewport 800 high a list of 11 rows gets at
// most 480, while one of 10 rows has no limit. Does nothing before the first report is laid out.
void BusinessReportsScreen::fitRowLists() {
    QWidget* page = m_content->widget();
    if (!page) return;
    const int room = std::max(kListMinimumHeight, int(m_content->viewport()->height() * kListShareOfPage));
    for (ReportRowList* list : page->findChildren<ReportRowList*>())
        list->setMaximumVisibleHeight(list->rows()->rowCount() <= kRowsShownWhole ? QWIDGETSIZE_MAX : room);
}

void BusinessReportsScreen::bindBusiness() {
    const std::optional<QString> id = m_holder->businessId.value().valueOr(std::nullopt);
    m_business = m_holder->business.value().valueOr(std::nullopt);
    // After a switch the watch may still hold the previous business's record. It is dropped until
    // the one with the new id arrives, so the two are not mixed.
    if (m_business && (!id || m_business->id != *id)) m_business.reset();
    // A load waits for the business record too: its low-stock level is read then.
    const std::optional<QString> ready = m_business ? id : std::nullopt;
    // A new version of the same record, such as a changed name, leaves the id equal and starts no
    // load. Losing the business resets m_loadedFor, so its return loads again.
    if (ready != m_loadedFor) {
        m_loadedFor = ready;
        if (m_started && ready) m_controller->load();
    }
    // Needed without a load too: a new name or currency of the same business has to reach the
    // title and the cards.
    rebuild();
}

void BusinessReportsScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_refresh->setLabel(texts.refresh());
    // The order must match the index mapping in buildFilterBar: all, active, refunded.
    m_refund->setSegments({texts.all(), texts.active(), texts.refunded()});
    m_periodChips->retranslate();
    rebuild();
}

void BusinessReportsScreen::updateTitles() {
    m_titleBar->setTitle(textsFor(this).businessReports());
    m_titleBar->setSubtitle(m_business ? m_business->name : QString());
}

// The cards set their label colours when they are made, so a new theme needs new cards.
void BusinessReportsScreen::restyle() {
    rebuild();
}

QString BusinessReportsScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_noBusiness) return QStringLiteral("noBusiness");
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorPage) return QStringLiteral("error");
    return QStringLiteral("content");
}

// Picks the page by the first condition that holds: business list not known, no business, loading,
// error, report.
void BusinessReportsScreen::rebuild() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    updateTitles();
    const std::optional<QString> id = m_holder->businessId.value().valueOr(std::nullopt);
    // Until the list of businesses has loaded, the page is loading, not empty.
    const AsyncValue<BusinessList>& businesses = m_holder->businesses.value();
    // A list that failed to load counts as known; otherwise the page would stay on loading for
    // good.
    const bool businessKnown = businesses.hasValue() || businesses.hasError();
    if (!businessKnown) {
        m_exportButton->setEnabled(false);
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (!id || !m_business) {
        m_titleBadge->hide();
        m_exportButton->hide();
        // The old panel goes first, or each rebuild would add another one beneath it.
        clearLayout(m_noBusiness->layout());
        m_noBusiness->layout()->addWidget(new AppErrorPanel(texts.noBusinessSelected(), {}, m_noBusiness));
        m_stack->setCurrentWidget(m_noBusiness);
        return;
    }
    m_titleBadge->show();
    m_exportButton->show();
    m_exportButton->setEnabled(!m_controller->isLoading() && !m_exporter->isRunning());
    if (m_controller->isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    // An error hides the report kept from an earlier load; a retry that works brings up the new
    // one.
    if (m_controller->error()) {
        clearLayout(m_errorPage->layout());
        m_errorPage->layout()->addWidget(new AppErrorPanel(
            *m_controller->error(), [this] { m_controller->load(); }, m_errorPage));
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    m_wide = window() && window()->width() >= kWideWidth;
    layoutReport();
    m_stack->setCurrentWidget(m_content);
}

// Makes a complete new page from the bundle and swaps it in, keeping the filter bar and the scroll
// position. Returns with the old page untouched when there is no bundle or no business.
void BusinessReportsScreen::layoutReport() {
    const std::optional<ReportBundle>& bundle = m_controller->bundle();
    if (!bundle || !m_business) return;
    const AppLocalizations texts = textsFor(this);
    const QString currency = m_business->currency;
    // Read before the swap, as the new page starts at the top.
    const int scroll = m_content->verticalScrollBar()->value();

    // The filter bar outlives every rebuild of the page around it.
    m_filterBar->setParent(nullptr);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("businessReportsPage"));
    QMargins padding = screenPadding(this);
    padding.setTop(12);
    padding.setBottom(24);
    // The cards have no parent until a layout below takes them. A new card therefore has to be
    // placed in both branches, or it would be neither shown nor deleted.
    QWidget* hero = reportHeroSummary(*bundle, currency, texts);
    QWidget* profit = profitCard(*bundle, currency, texts);
    QWidget* top = topProductsCard(*bundle, currency, texts);
    QWidget* worst = worstProductsCard(*bundle, currency, texts);
    QWidget* trends = monthlyTrendsCard(*bundle, currency, texts);
    QWidget* hours = peakHoursCard(*bundle, currency, texts);
    QWidget* categories = categoryPerformanceCard(*bundle, currency, texts);
    QWidget* staff = staffPerformanceCard(*bundle, currency, texts);
    QWidget* profitability = productProfitabilityCard(*bundle, currency, texts);
    QWidget* payments = paymentMethodsCard(*bundle, currency, texts);
    QWidget* inventory = inventoryMovementCard(*bundle, texts);
    QWidget* lowStock = lowStockCard(*bundle, texts);

    if (m_wide) {
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(padding);
        row->setSpacing(14);
        auto* left = new QVBoxLayout;
        left->setSpacing(12);
        for (QWidget* w : {hero, m_filterBar, profit}) {
            w->setFixedWidth(360);
            left->addWidget(w);
        }
        left->addStretch(1);
        row->addLayout(left);
        auto* right = new QVBoxLayout;
        right->setSpacing(12);
        const std::pair<QWidget*, QWidget*> pairs[] = {{top, worst},
                                                       {trends, hours},
                                                       {categories, staff},
                                                       {profitability, payments},
                                                       {inventory, lowStock}};
        for (const auto& [first, second] : pairs) {
            auto* pair = new QHBoxLayout;
            pair->setSpacing(12);
            // Top alignment lets the shorter card of a pair keep its own height.
            pair->addWidget(first, 1, Qt::AlignTop);
            pair->addWidget(second, 1, Qt::AlignTop);
            right->addLayout(pair);
        }
        right->addStretch(1);
        row->addLayout(right, 1);
    } else {
        auto* list = new QVBoxLayout(page);
        list->setContentsMargins(padding);
        list->setSpacing(12);
        // Undoes the fixed width of 360 that the wide layout leaves on the bar, which is reused
        // and not remade.
        m_filterBar->setMinimumWidth(0);
        m_filterBar->setMaximumWidth(QWIDGETSIZE_MAX);
        for (QWidget* w : {hero, m_filterBar, profit, top, worst, trends, hours, categories, staff,
                           profitability, inventory, lowStock, payments})
            list->addWidget(w);
        list->addStretch(1);
    }
    // setParent() hides a widget, so the bar has to be shown again after the move.
    m_filterBar->show();
    // Taken out first because setWidget would delete the old page on the spot. deleteLater lets an
    // event still being handled inside it finish.
    QWidget* old = m_content->takeWidget();
    m_content->setWidget(page);
    if (old) old->deleteLater();
    // Needs the new page in place, since it looks for the lists there, and comes before scrolling
    // because the lists' heights decide how far the page can scroll.
    fitRowLists();
    m_content->verticalScrollBar()->setValue(scroll);
}

void BusinessReportsScreen::exportAs(ExportFormat format) {
    // Checked here as well as through the button's state, since this method is public.
    if (!m_business || m_exporter->isRunning() || m_controller->isLoading()) return;
    const ReportBundle* bundle = m_controller->exportableBundle();
    const AppLocalizations texts = textsFor(this);
    // There is no bundle to export when the filters shown differ from those it was loaded for, and
    // a report without sales counts as empty.
    if (!bundle || bundle->saleCount == 0) {
        AppSnackBar::warning(this, texts.noReportDataToExport());
        return;
    }
    // Copies, so the export describes the report as it was when chosen even if a later load
    // replaces the controller's bundle meanwhile.
    const ReportBundle report = *bundle;
    const BusinessEntity business = *m_business;
    const QDateTime now = m_scope.clock().now();
    m_exporter->start(format, [format, report, business, texts, now] {
        return buildBusinessReportExport(format, report, business, texts, now);
    });
}

} // namespace quorvane

#include "moc_business_reports_screen.cpp"
