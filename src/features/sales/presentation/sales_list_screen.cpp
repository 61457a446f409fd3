/*
 * Builds the sales history page: a title bar over a stack of four pages (no business, loading,
 * error, content). Choices in the filter panel go to the controller's setters, and the
 * controller's changed signal leads back to rebuild(), which picks the page and refills filters,
 * totals and cards from the controller's state. The current business comes from two watches that
 * meet in bindBusiness(). The filter panel is a single widget that applyWidth() moves between the
 * side area and the header of the card list. rebuild() and rebuildTimeline() return early until
 * the screen is ready, so the constructor places the panel and binds the business first and ends
 * with screenReady().
 */
#include "features/sales/presentation/sales_list_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/app_providers.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip_scroller.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/customers/customers_providers.h"
#include "features/expenses/expenses_providers.h"
#include "features/expenses/presentation/expense_filters.h"
#include "features/expenses/presentation/expenses_list_screen.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/sales/presentation/sale_detail_screen.h"
#include "features/sales/reports/report_exporter.h"
#include "features/sales/reports/report_screen_parts.h"
#include "features/sales/reports/sales_list_export.h"
#include "features/sales/reports/transactions_list_screen.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_session.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/list_chip.h"

#include <QAbstractListModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// "MMM d, y · HH:mm" in English whatever the language, in local time.
QString listDate(const QDateTime& time) {
    // The conversion to local time can move the day as well: 22:30 UTC reads 00:30 of the next day
    // at UTC+2.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toLocalTime(), QStringLiteral("MMM d, yyyy \u00B7 HH:mm"));
}

QWidget* statusPill(const QString& text, QColor foreground, QColor background, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    label->setObjectName(QStringLiteral("salePill"));
    // HexArgb keeps the alpha of a translucent colour; the plain colour name would drop it.
    label->setStyleSheet(
        QStringLiteral("#salePill { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; "
                       "font-weight: 600; }")
            .arg(foreground.name(QColor::HexArgb), background.name(QColor::HexArgb)));
    return label;
}

// The customer filter's choices: "All customers", then each customer's name
// (with the phone when there is one). Two thousand customers copied into the
// drop-down's own items on every rebuild of the page cost more than the page.
class CustomerChoices : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the whole content between beginResetModel() and endResetModel(), which makes
    // attached views drop what they know of the old rows. A reset also loses the combo box's
    // current row, so rebuildFilters() sets the index again afterwards.
    void reset(QString allText, const QList<CustomerEntity>& customers, int revision) {
        beginResetModel();
        m_allText = std::move(allText);
        m_labels.clear();
        m_ids.clear();
        m_labels.reserve(customers.size());
        m_ids.reserve(customers.size());
        for (const CustomerEntity& customer : customers) {
            // An empty phone counts as none, so no dot is left hanging after the name: "Ana" with
            // phone "555" reads "Ana · 555", with an empty one just "Ana".
            m_labels.append(customer.phone && !customer.phone->isEmpty()
                                ? customer.name + QStringLiteral(" \u00B7 ") + *customer.phone
                                : customer.name);
            m_ids.append(customer.id);
        }
        m_revision = revision;
        endResetModel();
    }
    // Both parts are needed: a change of language alters only the text of row 0, a new customer
    // list only the revision. While both match, the refill can be skipped.
    bool isCurrent(const QString& allText, int revision) const {
        return revision == m_revision && allText == m_allText;
    }
    // The row of a customer; 0 (all customers) when it is not in the list.
    int rowOf(const std::optional<QString>& customerId) const {
        if (!customerId) return 0;
        const qsizetype at = m_ids.indexOf(*customerId);
        // m_ids has no entry for row 0, hence the + 1: the third customer is at position 2 and in
        // row 3. A missing id gives -1 and falls back to row 0.
        return at < 0 ? 0 : int(at) + 1;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: a valid parent has no children. The + 1 is the "all customers" row, so an
        // empty customer list still has one row.
        return parent.isValid() ? 0 : int(m_ids.size()) + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // A row equal to the size is still valid because row 0 is extra: with two customers rows
        // 0, 1 and 2 exist, and 3 is refused.
        if (!index.isValid() || index.row() > m_ids.size()) return {};
        const int row = index.row();
        if (role == Qt::DisplayRole) return row == 0 ? m_allText : m_labels.at(row - 1);
        // Row 0 answers with an empty id, which the activated handler in the constructor turns
        // into "no filter".
        if (role == Qt::UserRole) return row == 0 ? QString() : m_ids.at(row - 1);
        return {};
    }

private:
    QString m_allText;
    // m_labels and m_ids run in parallel: position i of both belongs to row i + 1. They must be
    // filled and cleared together.
    QStringList m_labels;
    QStringList m_ids;
    // The controller's revisions start at 0 and go up, so -1 matches none of them and the first
    // isCurrent() asks for a fill.
    int m_revision = -1;
};

} // namespace

// What the screen keeps between rebuilds: the two watches read by bindBusiness() and the model
// behind the card list.
struct SalesListScreen::Holder {
    Watch<std::optional<BusinessEntity>> business;
    Watch<std::optional<QString>> businessId;
    // The key by which an entry is recognised from one list to the next. The prefix keeps the two
    // kinds apart, since a sale and an expense might share an id: "s7" and "e7" are different
    // entries.
    AppListModel<SalesTimelineEntry> entries{[](const SalesTimelineEntry& entry) {
        return entry.sale() ? QStringLiteral("s") + entry.sale()->id
                            : QStringLiteral("e") + entry.expense()->id;
    }};
};

SalesListScreen::SalesListScreen(AppScope& scope, ShellSession& session,
                                 std::optional<QString> initialPaymentStatus, Actions actions,
                                 QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_actions(std::move(actions))
    , m_holder(std::make_unique<Holder>()) {
    setObjectName(QStringLiteral("salesListScreen"));
    // Made before the panel it will sit in, because the controller's period callback below needs
    // the pointer. It has no parent until the filter panel adopts it further down.
    m_periodChips = new ReportPeriodChips(scope.clock());
    SalesListController::Dependencies deps;
    // The callbacks hold references and read the repository at each call, so a load uses the one
    // that is current then. The scope must therefore outlive the controller.
    auto& salesRepository = scope[salesRepositoryProvider];
    auto& expenseRepository = scope[expenseRepositoryProvider];
    deps.sales = [&salesRepository] { return std::shared_ptr<SalesReadRepository>(salesRepository.read()); };
    deps.expenses = [&expenseRepository] { return expenseRepository.read(); };
    deps.currentStaff = [&session] { return session.currentStaff(); };
    // Asked at load time, not now: the controller gets the bounds of whatever period the chips
    // show at that moment.
    deps.period = [chips = m_periodChips] { return chips->bounds(); };
    deps.liveSales = &scope[saleChangesForBusinessProvider];
    deps.liveExpenses = &scope[expenseChangesForBusinessProvider];
    deps.staff = &scope[staffForBusinessProvider];
    deps.customers = &scope[customersForBusinessProvider];
    deps.scheduler = &scope.scheduler();
    deps.sync = &scope[syncServiceProvider];
    m_controller = new SalesListController(std::move(deps), std::move(initialPaymentStatus), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_exporter = new ReportExporter(this, {kSalesCsvShareNotReady, kSalesPdfShareNotReady});
    // Keeps the export button in step: updateTitleBar() disables it while an export runs and
    // enables it again after.
    connect(m_exporter, &ReportExporter::runningChanged, this, &SalesListScreen::updateTitleBar);

    m_titleBar = new AppTitleBar(QStringLiteral("salesList"),
                                 m_actions.back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] {
        // Calling an empty std::function throws, so the callback is checked even though the arrow
        // is hidden without it.
        if (m_actions.back) m_actions.back();
    });
    m_titleTile = new AppIconView(
        AppIconKind::receiptLong, 22, [](const AppThemeData& t) { return t.colors.primary; }, m_titleBar);
    m_titleTile->setFixedSize(36, 36);
    m_titleBar->setLeading(m_titleTile);
    m_exportButton = new ReportExportMenuButton(m_titleBar);
    connect(m_exportButton, &ReportExportMenuButton::exportChosen, this, &SalesListScreen::exportAs);
    m_titleBar->addAction(m_exportButton);
    m_transactionsButton = new AppButton(QString(), AppButton::Variant::text, m_titleBar);
    m_transactionsButton->setObjectName(QStringLiteral("salesTransactionsButton"));
    connect(m_transactionsButton, &QAbstractButton::clicked, this, &SalesListScreen::openTransactions);
    m_titleBar->addAction(m_transactionsButton);
    m_expensesButton = new AppButton(QString(), AppButton::Variant::text, m_titleBar);
    m_expensesButton->setObjectName(QStringLiteral("salesExpensesButton"));
    // A callback given by the owner of the screen takes precedence; without one the screen opens
    // the expenses page itself. The other openers below follow the same pattern.
    connect(m_expensesButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openExpenses) {
            m_actions.openExpenses();
            return;
        }
        openExpensePage(std::nullopt, false);
    });
    m_titleBar->addAction(m_expensesButton);
    m_addExpenseButton = new AppButton(QString(), AppButton::Variant::tonal, m_titleBar);
    m_addExpenseButton->setObjectName(QStringLiteral("salesAddExpenseButton"));
    connect(m_addExpenseButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.addExpense) {
            m_actions.addExpense();
            return;
        }
        // No expense but with the dialog: this is the way to enter a new one.
        openExpensePage(std::nullopt, true);
    });
    m_titleBar->addAction(m_addExpenseButton);
    m_titleBar->addAction(new StaffAccountMenuButton(session, m_titleBar));
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_noBusiness = new QWidget(m_stack);
    {
        auto* box = new QVBoxLayout(m_noBusiness);
        box->addStretch(1);
        box->addWidget(new AppIconView(
                           AppIconKind::storefront, 48,
                           [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, m_noBusiness),
                       0, Qt::AlignHCenter);
        // The labels stay empty here; retranslate() sets their text and restyle() their font and
        // colour.
        m_noBusinessTitle = new QLabel(m_noBusiness);
        m_noBusinessText = new QLabel(m_noBusiness);
        m_noBusinessTitle->setAlignment(Qt::AlignCenter);
        m_noBusinessText->setAlignment(Qt::AlignCenter);
        m_noBusinessText->setWordWrap(true);
        box->addWidget(m_noBusinessTitle);
        box->addWidget(m_noBusinessText);
        box->addStretch(1);
    }
    m_stack->addWidget(m_noBusiness);

    m_loadingPage = new QWidget(m_stack);
    {
        auto* box = new QVBoxLayout(m_loadingPage);
        auto* busy = new QProgressBar(m_loadingPage);
        busy->setObjectName(QStringLiteral("salesListLoading"));
        // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        box->addStretch(1);
        box->addWidget(busy, 0, Qt::AlignCenter);
        box->addStretch(1);
    }
    m_stack->addWidget(m_loadingPage);

    m_errorPage = new QWidget(m_stack);
    // Left empty: rebuild() puts a fresh error panel in this layout each time it shows an error.
    new QVBoxLayout(m_errorPage);
    m_stack->addWidget(m_errorPage);

    // The content: the filter panel at the side (wide) or on top (narrow).
    m_content = new QWidget(m_stack);
    m_contentLayout = new QHBoxLayout(m_content);
    m_contentLayout->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, 0);
    m_contentLayout->setSpacing(AppSpacing::lg);
    m_sideScroll = new QScrollArea(m_content);
    m_sideScroll->setWidgetResizable(true);
    m_sideScroll->setFrameShape(QFrame::NoFrame);
    m_contentLayout->addWidget(m_sideScroll);
    // The totals (and, narrow, the filters) scroll away above the cards; only
    // the cards on screen exist.
    m_mainScroll = new AppListView(m_content);
    m_mainScroll->setObjectName(QStringLiteral("salesListScroll"));
    m_mainScroll->setPadding({0, AppSpacing::sm, 0, AppSpacing::lg});
    m_mainScroll->setHeaderSpacing(AppSpacing::md);
    m_mainScroll->setModel(&m_holder->entries);
    // Makes the card for one row from the entry as it is at that moment. Cashier names are read
    // here and are not part of the entry, so a changed name reaches existing cards only through
    // rebuildRows().
    m_mainScroll->setRowFactory([this](int row) {
        const SalesTimelineEntry& entry = m_holder->entries.at(row);
        return entry.sale() ? saleCard(*entry.sale(), m_controller->cashierNames())
                            : expenseCard(*entry.expense());
    });
    // Becomes the header of the card list and so scrolls with it. applyWidth() inserts the filter
    // panel at index 0 of its layout when the screen is narrow, above the totals.
    auto* main = new QWidget;
    m_mainColumn = new QVBoxLayout(main);
    m_mainColumn->setContentsMargins(0, 0, 0, 0);
    m_mainColumn->setSpacing(AppSpacing::md);
    m_totals = new QWidget(main);
    m_totals->setObjectName(QStringLiteral("salesTotalsBar"));
    // Only the layout is made here; rebuildTotals() fills it.
    new QHBoxLayout(m_totals);
    m_mainColumn->addWidget(m_totals);
    m_mainScroll->setHeader(main);
    m_contentLayout->addWidget(m_mainScroll, 1);
    m_stack->addWidget(m_content);

    // The filter panel.
    m_filterPanel = new QWidget;
    m_filterPanel->setObjectName(QStringLiteral("salesFilterPanel"));
    auto* filters = new QVBoxLayout(m_filterPanel);
    filters->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
    filters->setSpacing(AppSpacing::md);
    auto* header = new QHBoxLayout;
    header->addWidget(new AppIconView(
        AppIconKind::tune, 20, [](const AppThemeData& t) { return t.colors.primary; }, m_filterPanel));
    m_filtersTitle = new QLabel(m_filterPanel);
    header->addWidget(m_filtersTitle, 1);
    m_refresh = new AppIconButton(AppIconKind::refresh, m_filterPanel);
    m_refresh->setObjectName(QStringLiteral("salesRefresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { spawnGuarded(m_controller->refresh()); });
    header->addWidget(m_refresh);
    filters->addLayout(header);
    // From here on the panel owns the chips made at the top of the constructor.
    m_periodChips->setParent(m_filterPanel);
    filters->addWidget(m_periodChips);
    connect(m_periodChips, &ReportPeriodChips::periodChanged, m_controller,
            &SalesListController::reloadForPeriod);
    m_search = new AppTextField(QString(), m_filterPanel);
    m_search->setObjectName(QStringLiteral("salesSearch"));
    connect(m_search, &AppTextField::textChanged, m_controller, &SalesListController::setSearchText);
    filters->addWidget(m_search);
    // A bare holder: rebuildFilters() empties it and puts in an error text, a progress bar or a
    // new combo box. The customer box below is instead kept and only refilled.
    m_staffHolder = new QWidget(m_filterPanel);
    new QVBoxLayout(m_staffHolder);
    m_staffHolder->layout()->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(m_staffHolder);
    m_customerHolder = new QWidget(m_filterPanel);
    auto* customerColumn = new QVBoxLayout(m_customerHolder);
    customerColumn->setContentsMargins(0, 0, 0, 0);
    // The bar and the box both exist for the life of the panel; rebuildFilters() shows at most one
    // of them.
    m_customerLoading = new QProgressBar(m_customerHolder);
    m_customerLoading->setRange(0, 0);
    m_customerLoading->setTextVisible(false);
    m_customerLoading->setFixedHeight(2);
    m_customerLoading->hide();
    customerColumn->addWidget(m_customerLoading);
    m_customerFilter = new AppComboBox(m_customerHolder);
    m_customerFilter->setObjectName(QStringLiteral("salesCustomerFilter"));
    // rebuildFilters() casts the box's model back to CustomerChoices without a check, so no other
    // model may be set on this box.
    m_customerFilter->setModel(new CustomerChoices(m_customerFilter));
    // With uniform sizes the list view measures one row and takes it for the rest, which matters
    // when there are thousands of customers.
    if (auto* list = qobject_cast<QListView*>(m_customerFilter->view())) list->setUniformItemSizes(true);
    m_customerFilter->hide();
    // Qt emits activated() for a choice by the user and not for setCurrentIndex(), so the index
    // set in rebuildFilters() does not come back here as a new filter.
    connect(m_customerFilter, &QComboBox::activated, this, [this](int i) {
        const QString value = m_customerFilter->itemData(i).toString();
        const std::optional<QString> chosen = value.isEmpty() ? std::nullopt : std::optional(value);
        // Queued so that the box finishes its own signal first: the setter reloads, which leads to
        // rebuild(), and that may reset this box's model.
        QMetaObject::invokeMethod(
            this, [this, chosen] { m_controller->setCustomerFilter(chosen); }, Qt::QueuedConnection);
    });
    customerColumn->addWidget(m_customerFilter);
    filters->addWidget(m_customerHolder);
    // Three empty segments hold the places; retranslate() names them in the order the index
    // mapping below relies on.
    m_refundControl = new AppSegmentedControl({QString(), QString(), QString()}, m_filterPanel);
    m_refundControl->setObjectName(QStringLiteral("salesRefundFilter"));
    connect(m_refundControl, &AppSegmentedControl::currentIndexChanged, this, [this](int index) {
        // Index 0 is no filter, 1 gives false (not refunded) and 2 gives true (refunded).
        // rebuildFilters() holds the reverse mapping; change both together.
        const std::optional<bool> refunded = index == 0 ? std::nullopt : std::optional<bool>(index == 2);
        // rebuildFilters() sets the index from the controller's filter. The comparison stops that
        // from starting another reload, which would rebuild again and so go round in a circle.
        if (refunded != m_controller->refundFilter()) m_controller->setRefundFilter(refunded);
    });
    filters->addWidget(m_refundControl);
    m_statusChips = new QWidget(m_filterPanel);
    m_statusChips->setObjectName(QStringLiteral("salesStatusChips"));
    auto* statusRow = new QHBoxLayout(m_statusChips);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    auto* statusScroll = new AppChipScroller(m_filterPanel);
    statusScroll->setWidget(m_statusChips);
    statusScroll->setRowHeight(48);
    filters->addWidget(statusScroll);
    filters->addStretch(1);

    connect(m_controller, &SalesListController::changed, this, &SalesListScreen::rebuild);
    // The id and the business come from separate sources and may change one after the other.
    // Either one calls bindBusiness(), which reads both and handles a moment when they do not
    // match.
    m_holder->businessId = scope[effectiveBusinessIdProvider].watch([this](const auto&) { bindBusiness(); });
    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { bindBusiness(); });
    connect(&session, &ShellSession::changed, this, [this] { rebuild(); });
    // Gives the filter panel its first place. The timeline rebuild at its end returns at once, as
    // the screen is not ready yet.
    applyWidth();
    bindBusiness();
    screenReady();
}

// A panel that has a parent is deleted with it. Without a parent nothing else would delete it, so
// that case is handled here.
SalesListScreen::~SalesListScreen() {
    // The filter panel may be held by neither scroll area during a switch.
    if (m_filterPanel && !m_filterPanel->parent()) delete m_filterPanel;
}

void SalesListScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    // A widget can be shown many times, for instance when the user returns to it. Only the first
    // time starts the load; later changes arrive through the controller.
    if (m_started) return;
    m_started = true;
    // The first load starts once the page is on screen.
    QMetaObject::invokeMethod(
        this, [this] { m_controller->load(); }, Qt::QueuedConnection);
}

// Brings the controller and m_business to the current business, and reloads only if the id
// changed. A new version of the same business, say with another currency, just redraws.
void SalesListScreen::bindBusiness() {
    // A watch that has no value to give counts as no business.
    const std::optional<QString> id = m_holder->businessId.value().valueOr(std::nullopt);
    m_business = m_holder->business.value().valueOr(std::nullopt);
    // Guards against a mismatch while the two watches catch up: if the id is already "b2" but the
    // business is still "b1", m_business is emptied and the no-business page shows until both
    // agree. Otherwise new sales could appear with the old business's currency.
    if (m_business && (!id || m_business->id != *id)) m_business.reset();
    // Must be compared before setBusiness(), which replaces the id it is compared with.
    const bool changed = id != m_controller->businessId();
    m_controller->setBusiness(id);
    // Before the first show there is nothing to do here, since showEvent() starts the first load
    // itself.
    if (changed && m_started) m_controller->load();
    rebuild();
}

// Moves the filter panel to the side area from 900 pixels on and into the list's header below
// that. It does nothing unless that line was crossed or the panel has no place yet.
void SalesListScreen::applyWidth() {
    const bool wide = width() >= 900;
    // Without this, a screen whose first width agrees with the initial m_wide would return below
    // and never place the panel.
    const bool first = m_sideScroll->widget() == nullptr && m_filterPanel->parent() == nullptr;
    if (wide == m_wide && !first) return;
    m_wide = wide;
    // A scroll area owns its widget. takeWidget() gives the panel back alive and without a parent,
    // so that it can be placed elsewhere.
    if (m_sideScroll->widget() == m_filterPanel) m_sideScroll->takeWidget();
    m_mainColumn->removeWidget(m_filterPanel);
    if (wide) {
        m_sideScroll->setWidget(m_filterPanel);
        m_sideScroll->setFixedWidth(width() >= 1200 ? 360 : 320);
        m_sideScroll->show();
    } else {
        m_filterPanel->setParent(m_mainScroll->header());
        m_mainColumn->insertWidget(0, m_filterPanel);
        // Changing a widget's parent hides it in Qt, so it has to be shown again.
        m_filterPanel->show();
        m_sideScroll->hide();
    }
    // The number of columns depends on m_wide, so the cards are placed anew after a switch.
    rebuildTimeline();
}

void SalesListScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // applyWidth() returns early while the screen stays wide, so the step at 1200 is handled here:
    // going from 1100 to 1300 pixels changes the side area from 320 to 360.
    if (m_wide) m_sideScroll->setFixedWidth(width() >= 1200 ? 360 : 320);
    applyWidth();
    // Also needed when applyWidth() returned early: the list can pass the two-column width without
    // the panel moving.
    placeCards();
    updateTitleBar();
}

// Brings the whole screen in line with the controller and m_business. It runs on each change of
// either, so the steps below must give the same result when repeated.
void SalesListScreen::rebuild() {
    if (!isScreenReady()) return;
    updateTitleBar();
    // The bar stays without a business: a page opened over another must
    // keep its way back.
    if (!m_controller->businessId() || !m_business) {
        m_stack->setCurrentWidget(m_noBusiness);
        return;
    }
    // Loading is tested before the error, so a retry shows the progress bar and not the message of
    // the previous attempt.
    if (m_controller->isLoading()) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (const auto& error = m_controller->errorText()) {
        clearLayout(m_errorPage->layout());
        // Made again each time because the message may differ. Its button calls load() with the
        // default loading state, which brings the progress page back.
        auto* panel = new AppErrorPanel(
            *error, [this] { m_controller->load(); }, m_errorPage);
        panel->setObjectName(QStringLiteral("salesListError"));
        m_errorPage->layout()->addWidget(panel);
        m_stack->setCurrentWidget(m_errorPage);
    } else {
        m_stack->setCurrentWidget(m_content);
    }
    m_refresh->setEnabled(!m_controller->isRefreshing() && !m_controller->isLoading());
    // These three also run behind the loading and error pages, so the content page is up to date
    // when the stack turns to it. Only a missing business skips them, by the return above.
    rebuildFilters();
    rebuildTotals();
    rebuildTimeline();
}

// Decides which buttons show and how much text fits. It is called apart from rebuild() on a resize
// and when an export starts or ends, so it touches nothing but the title bar.
void SalesListScreen::updateTitleBar() {
    const AppLocalizations texts = textsFor(this);
    const bool backOffice = m_controller->backOffice();
    // The tile and the second line need room.
    const bool roomy = width() >= 600;
    m_titleTile->setVisible(roomy);
    m_titleBar->setSubtitle(!roomy                         ? QString()
                            : m_controller->ownSalesOnly() ? texts.yourSales()
                                                           : texts.receiptsAndExports());
    // A narrow bar keeps the buttons' icons and names them in tooltips.
    const auto label = [roomy](AppButton* button, const QString& text) {
        button->setText(roomy ? text : QString());
        button->setToolTip(text);
        // An icon without text says nothing to a screen reader, so the name is set whatever the
        // width.
        button->setAccessibleName(text);
    };
    label(m_transactionsButton, texts.transactions());
    label(m_expensesButton, texts.expenses2());
    label(m_addExpenseButton, texts.addExpense());
    const std::optional<StaffEntity> staff = m_session.currentStaff();
    // Transactions is for cashiers, while the two expense buttons need the back office. Another
    // role, such as a waiter, gets none of the three.
    m_transactionsButton->setVisible(staff && staff->role == StaffRole::cashier && m_business);
    m_expensesButton->setVisible(backOffice && m_business);
    m_addExpenseButton->setVisible(backOffice && m_business);
    m_exportButton->setVisible(m_business.has_value());
    // Only a list loaded under the filters shown may be written.
    m_exportButton->setEnabled(m_business && m_controller->businessId() && !m_controller->isLoading() &&
                               !m_controller->errorText() && !m_exporter->isRunning());
}

// Sets the filter controls from the controller's state. The staff selector and the status chips
// are thrown away and made again, the customer box and the refund control are only updated. The
// handlers must therefore not let a new rebuild run while one of those discarded widgets is still
// sending its signal.
void SalesListScreen::rebuildFilters() {
    const AppLocalizations texts = textsFor(this);
    // Staff selector, for those who may see everyone's sales.
    clearLayout(m_staffHolder->layout());
    m_staffHolder->setVisible(!m_controller->ownSalesOnly());
    if (!m_controller->ownSalesOnly()) {
        const auto* staff = m_controller->staffList();
        // The error is tested first, so the message replaces the selector even if an earlier list
        // could still be used.
        if (staff && staff->error()) {
            m_staffHolder->layout()->addWidget(
                new AppInlineErrorText(texts.couldNotLoadStaff(staff->error()->message)));
        } else if (!staff || !staff->usableValue()) {
            auto* bar = new QProgressBar;
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(2);
            m_staffHolder->layout()->addWidget(bar);
        } else {
            auto* combo = new AppComboBox;
            combo->setObjectName(QStringLiteral("salesStaffFilter"));
            combo->setToolTip(texts.cashier());
            // An empty id means no staff filter, and the handler below maps it so. It must stay in
            // row 0, which is the index set when no filter is chosen.
            combo->addItem(texts.allUsers(), QString());
            // Sales without a user have no member to pick, so they get an id of their own as a
            // choice.
            combo->addItem(texts.unknownNoUser(), SaleListFilter::nullUserId);
            for (const StaffEntity& member : *staff->usableValue())
                combo->addItem(member.displayName, member.id);
            const int index = m_controller->staffFilter() ? combo->findData(*m_controller->staffFilter()) : 0;
            // findData() gives -1 for an id that is not in the list, and index -1 would leave the
            // box blank; max turns it into row 0.
            combo->setCurrentIndex(std::max(0, index));
            connect(combo, &QComboBox::activated, this, [this, combo](int i) {
                const QString value = combo->itemData(i).toString();
                const std::optional<QString> chosen = value.isEmpty() ? std::nullopt : std::optional(value);
                // The setter leads to rebuild(), which clears this holder and the combo box in it.
                // Queued, this happens after the box has finished its signal. The choice is copied
                // beforehand because the box may be gone by then.
                QMetaObject::invokeMethod(
                    this, [this, chosen] { m_controller->setStaffFilter(chosen); }, Qt::QueuedConnection);
            });
            m_staffHolder->layout()->addWidget(combo);
        }
    }
    // Customer selector, when the business has customers: one drop-down over
    // a light model, refilled only when the list or the language changes.
    const auto* customers = m_controller->customerList();
    // Loading means the list was asked for and has brought neither a value nor an error. A failed
    // list therefore does not leave the bar running.
    const bool customersLoading = customers && !customers->usableValue() && !customers->error();
    const bool anyCustomer = customers && customers->usableValue() && !customers->usableValue()->isEmpty();
    m_customerLoading->setVisible(customersLoading);
    // With no customers, or a failed list with nothing usable, neither the bar nor the box shows.
    m_customerFilter->setVisible(!customersLoading && anyCustomer);
    if (anyCustomer) {
        // Refilling the model and setting the index are not choices of the user, so the box's
        // signals are held back until the end of this block.
        const QSignalBlocker block(m_customerFilter);
        m_customerFilter->setToolTip(texts.customer());
        auto* choices = static_cast<CustomerChoices*>(m_customerFilter->model());
        // Comparing a number and a text replaces comparing the list itself, and a rebuild with the
        // same customers copies none of their labels.
        if (!choices->isCurrent(texts.allCustomers(), m_controller->customerListRevision()))
            choices->reset(texts.allCustomers(), *customers->usableValue(),
                           m_controller->customerListRevision());
        // Set on each rebuild: a reset has lost the row, and the filter may have changed in the
        // controller meanwhile.
        m_customerFilter->setCurrentIndex(choices->rowOf(m_controller->customerFilter()));
    }
    const std::optional<bool> refunded = m_controller->refundFilter();
    // The reverse of the mapping in the constructor: no filter is 0, false is 1, true is 2.
    m_refundControl->setCurrentIndex(!refunded ? 0 : (*refunded ? 2 : 1));
    // Payment-status chips.
    clearLayout(m_statusChips->layout());
    // One chip: no value stands for "all", that is, no condition on the payment status.
    struct Status {
        std::optional<QString> value;
        QString label;
        std::optional<AppIconKind> icon;
    };
    const Status statuses[] = {
        {std::nullopt, texts.all(), std::nullopt},
        {QStringLiteral("paid"), texts.paid(), AppIconKind::check},
        {QStringLiteral("partial"), texts.partial(), AppIconKind::schedule},
        {QStringLiteral("unpaid"), texts.unpaid(), AppIconKind::money},
        {QStringLiteral("outstanding"), texts.outstanding(), AppIconKind::bank},
    };
    for (const Status& status : statuses) {
        // Two empty optionals compare equal, so the "all" chip is the chosen one when no status
        // filter is set.
        auto* chip = new ListChip(status.label, status.icon, m_controller->paymentStatus() == status.value,
                                  m_statusChips);
        chip->setObjectName(QStringLiteral("salesStatus_") + status.value.value_or(QStringLiteral("all")));
        // A copy, because status refers to an array that ends with this method while the click
        // comes later.
        const std::optional<QString> value = status.value;
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            // Queued for the same reason as the staff selector: the reload leads to a rebuild that
            // takes this chip away.
            QMetaObject::invokeMethod(
                this, [this, value] { m_controller->setPaymentStatus(value); }, Qt::QueuedConnection);
        });
        m_statusChips->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(m_statusChips->layout())->addStretch(1);
}

// Fills the totals bar from the controller's figures. The net block is always there once the bar
// shows; refunds and expenses each add a divider and a block only when there are some.
void SalesListScreen::rebuildTotals() {
    clearLayout(m_totals->layout());
    m_totals->setVisible(m_controller->showsTotals());
    // The amounts need the currency of the business, so without one the bar stays empty.
    if (!m_controller->showsTotals() || !m_business) return;
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    const SalesListTotals totals = m_controller->totals();
    const QString currency = m_business->currency;
    m_totals->setStyleSheet(QStringLiteral("#salesTotalsBar { background: %1; border-radius: 16px; }")
                                .arg(withOpacity(theme.colors.primary, 0.08).name(QColor::HexArgb)));
    auto* row = static_cast<QHBoxLayout*>(m_totals->layout());
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    row->setSpacing(AppSpacing::lg);
    // Adds one column of caption, value and note to the row. The object names derive from name:
    // "totalsNet" gives "totalsNetValue" and "totalsNetNote".
    auto block = [&](const QString& caption, const QString& value, const QString& note, QColor color,
                     const char* name) {
        auto* box = new QWidget(m_totals);
        box->setObjectName(QLatin1String(name));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* c = plainLabel(caption, box);
        styleLabel(c, theme.text(AppTextStyle::labelSmall), color);
        auto* v = plainLabel(value, box);
        v->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
        styleLabel(v, theme.text(AppTextStyle::titleLarge), color);
        auto* n = plainLabel(note, box);
        n->setObjectName(QLatin1String(name) + QStringLiteral("Note"));
        styleLabel(n, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
        column->addWidget(c);
        column->addWidget(v);
        column->addWidget(n);
        row->addWidget(box);
    };
    auto divider = [&] {
        auto* line = new QFrame(m_totals);
        line->setFrameShape(QFrame::VLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(theme.divider.name(QColor::HexArgb)));
        row->addWidget(line);
    };
    // These count words stay English in every language.
    auto counted = [](int count, const char* word) {
        return QString::number(count) + QLatin1Char(' ') + QLatin1String(word) +
               (count == 1 ? QString() : QStringLiteral("s"));
    };
    // The amount leaves refunded sales out but the count includes them. Three sales of 10.00 with
    // one refunded give 2000 hundredths, shown as 20.00 with "3 receipts", and a refunded block of
    // 10.00 with "1 sale".
    block(texts.netSales(), formatMoney(currency, fromMinorUnits(totals.netSalesMinor)),
          counted(totals.receiptCount, "receipt"), theme.colors.primary, "totalsNet");
    if (totals.refundedCount > 0) {
        divider();
        block(texts.refunded(), formatMoney(currency, fromMinorUnits(totals.refundedMinor)),
              counted(totals.refundedCount, "sale"), theme.colors.error, "totalsRefunded");
    }
    // The note below subtracts in hundredths before converting, so nothing is rounded. It can go
    // below zero: 2000 net less 2500 of expenses leaves -500, that is -5.00.
    if (totals.expensesMinor > 0) {
        divider();
        block(texts.expenses(),
              QStringLiteral("-") + formatMoney(currency, fromMinorUnits(totals.expensesMinor)),
              QStringLiteral("Net after: ") +
                  formatMoney(currency, fromMinorUnits(totals.netSalesMinor - totals.expensesMinor)),
              AppStatusColors::expense, "totalsExpenses");
    }
    row->addStretch(1);
}

void SalesListScreen::rebuildTimeline() {
    // Each card reads the currency from m_business without a check, so no rows may be made while
    // there is none.
    if (!isScreenReady() || !m_business) return;
    const bool ownSales = m_controller->ownSalesOnly();
    // The empty state is kept between rebuilds. It is made again only after a change of language
    // or theme, or when the hint changes because the user's view switches between own sales and
    // everyone's.
    if (m_emptyStale || ownSales != m_emptyForOwnSales) {
        m_emptyStale = false;
        m_emptyForOwnSales = ownSales;
        const AppLocalizations texts = textsFor(this);
        const AppThemeData& theme = appTheme();
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("salesEmptyState"));
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        column->addWidget(
            new AppIconView(
                AppIconKind::receiptLong, 48, [](const AppThemeData& t) { return t.colors.primary; }, empty),
            0, Qt::AlignHCenter);
        auto* title = plainLabel(texts.noSalesFound(), empty);
        auto* hint = plainLabel(ownSales ? texts.tryDifferentDateOrRefundFilter()
                                         : texts.tryADifferentDateRangeOrRefundStatus(),
                                empty);
        title->setAlignment(Qt::AlignCenter);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        styleLabel(title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
        styleLabel(hint, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
        column->addWidget(title);
        column->addWidget(hint);
        column->addStretch(1);
        m_mainScroll->setPlaceholder(empty, true);
    }
    // Columns and row height are set before the rows, so new cards are laid out with the right
    // ones.
    placeCards();
    // Entries that stayed keep their cards; only those that changed are made again.
    m_holder->entries.setRows(m_controller->timeline());
    // Names, currency, texts and colours are on every card.
    QHash<QString, QString> names = m_controller->cashierNames();
    // An entry holds a user's id but not the name, nor the currency. If a cashier is renamed, the
    // entries compare equal and setRows() keeps the old cards; this comparison catches it and has
    // them made again.
    if (m_cardsStale || names != m_cardNames || m_business->currency != m_cardCurrency) {
        m_cardsStale = false;
        m_cardNames = std::move(names);
        m_cardCurrency = m_business->currency;
        m_mainScroll->rebuildRows();
    }
}

void SalesListScreen::placeCards() {
    // Two columns of equal cards on a wide list area.
    const bool grid = m_wide && m_mainScroll->viewport()->width() >= 820;
    // Measures how far the font exceeds 14 pixels, from 0 to 1. Up to 14 gives 0 and a grid row of
    // 118, 21 gives 0.5 and 137, and 28 or more gives 1 and 156. QFontInfo has a pixel size even
    // when the font was set in points.
    const qreal scale = std::clamp(QFontInfo(font()).pixelSize() / 14.0 - 1.0, 0.0, 1.0);
    m_mainScroll->setColumns(grid ? 2 : 1);
    m_mainScroll->setSpacing(grid ? 12 : 10);
    m_mainScroll->setRowHeight(grid ? int(118 + 38 * scale) : 0);
}

// Builds the card of one sale; m_business must be set, as the amount takes its currency from
// there. A refund changes the stripe, the background, the tile and the pill together, so that a
// refunded sale stands out.
QWidget* SalesListScreen::saleCard(const SaleEntity& sale, const QHash<QString, QString>& names) {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    const bool refunded = sale.refundedAt.has_value();
    const QColor accent = refunded ? theme.colors.error : theme.colors.primary;
    auto* card = new ReportStripeCard(accent, refunded ? withOpacity(theme.colors.error, 0.06)
                                                       : theme.colors.surfaceContainerLow);
    card->setObjectName(QStringLiteral("saleCard"));
    card->setProperty("saleId", sale.id);
    // Copied, because the sale belongs to the model and may be replaced before the card is tapped.
    const QString id = sale.id;
    card->setTapAction([this, id] { openSale(id); });
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    auto* tile = new AppIconView(
        refunded ? AppIconKind::undo : AppIconKind::receipt, 22,
        [refunded](const AppThemeData& t) { return refunded ? t.colors.error : t.colors.primary; }, card);
    tile->setFixedSize(40, 40);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    auto* number = plainLabel(QStringLiteral("Sale #") + sale.saleNumber, card);
    alignToReadingStart(number);
    number->setObjectName(QStringLiteral("saleCardNumber"));
    styleLabel(number, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    // An explicit minimum replaces the label's own, so on a narrow card a long number gives way
    // and the amount and pill keep their room.
    number->setMinimumWidth(40);
    first->addWidget(number, 1);
    auto* amount = plainLabel(formatMoney(m_business->currency, sale.finalAmount), card);
    amount->setObjectName(QStringLiteral("saleCardAmount"));
    styleLabel(amount, theme.text(AppTextStyle::titleSmall), accent);
    first->addWidget(amount);
    // At most one pill shows, and a refund goes before the payment status. Sales of a type other
    // than "credit" get no payment pill, and neither does a credit sale already paid.
    if (refunded) {
        first->addWidget(statusPill(texts.refunded(), theme.colors.error, theme.colors.errorContainer, card));
    } else if (sale.saleType == QLatin1String("credit") && sale.paymentStatus != QLatin1String("paid")) {
        // Anything other than "partial" that reaches this point is shown as unpaid.
        const bool partial = sale.paymentStatus == QLatin1String("partial");
        auto* chip = statusPill(partial ? texts.partial() : texts.unpaid(),
                                partial ? theme.colors.tertiary : theme.colors.error,
                                partial ? theme.colors.tertiaryContainer : theme.colors.errorContainer, card);
        chip->setObjectName(QStringLiteral("salePaymentStatusChip"));
        first->addWidget(chip);
    }
    first->addWidget(new AppIconView(
        AppIconKind::chevron, 18, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, card));
    column->addLayout(first);
    column->addLayout(reportDateRow(listDate(sale.createdAt), card));
    auto* third = new QHBoxLayout;
    third->setSpacing(6);
    third->addWidget(
        reportTag(AppIconKind::payments, localizedPaymentMethodName(texts, sale.paymentMethod), card));
    // Without a user there is no person tag at all. An id missing from the names, for instance
    // while the staff list is loading, shows the "unknown" text.
    if (sale.userId) {
        third->addWidget(
            reportTag(AppIconKind::person, names.value(*sale.userId, texts.unknown()), card, 120));
    }
    third->addStretch(1);
    column->addLayout(third);
    row->addLayout(column, 1);
    return card;
}

QWidget* SalesListScreen::expenseCard(const ExpenseEntity& expense) {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    auto* card = new ReportStripeCard(AppStatusColors::expense, theme.colors.surfaceContainerLow);
    card->setObjectName(QStringLiteral("expenseCard"));
    // Holds a copy of the whole expense, since the editor needs all of it and the model's entry
    // may be gone by the time of the tap.
    card->setTapAction([this, expense] {
        if (m_actions.editExpense) {
            m_actions.editExpense(expense);
            return;
        }
        openExpensePage(expense, true);
    });
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    auto* tile = new AppIconView(
        AppIconKind::minusCircle, 22, [](const AppThemeData&) { return AppStatusColors::expense; }, card);
    tile->setFixedSize(40, 40);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    auto* category = plainLabel(localizedExpenseCategory(texts, expense.category), card);
    alignToReadingStart(category);
    styleLabel(category, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    category->setMinimumWidth(40);
    first->addWidget(category, 1);
    // The minus is added in front of the formatted amount, so that an expense reads as money going
    // out beside the sales.
    auto* amount = plainLabel(QStringLiteral("-") + formatMoney(m_business->currency, expense.amount), card);
    styleLabel(amount, theme.text(AppTextStyle::titleSmall), AppStatusColors::expense);
    first->addWidget(amount);
    column->addLayout(first);
    column->addLayout(reportDateRow(listDate(expense.expenseDate), card));
    const bool hasNote = expense.note && !expense.note->isEmpty();
    // The third line is left out when there is neither a payment method nor a note; an empty note
    // counts as none.
    if (expense.paymentMethod || hasNote) {
        auto* third = new QHBoxLayout;
        third->setSpacing(6);
        if (expense.paymentMethod)
            third->addWidget(reportTag(AppIconKind::payments,
                                       localizedPaymentMethodName(texts, *expense.paymentMethod), card));
        if (hasNote) third->addWidget(reportTag(AppIconKind::notes, *expense.note, card, 160));
        third->addStretch(1);
        column->addLayout(third);
    }
    row->addLayout(column, 1);
    return card;
}

// The owner's callback goes first, otherwise the detail page is pushed onto the surrounding shell.
// Outside a shell and without a callback a tap does nothing.
void SalesListScreen::openSale(const QString& saleId) {
    if (m_actions.openSale) {
        m_actions.openSale(saleId);
        return;
    }
    RoleBasedShell* shell = RoleBasedShell::of(this);
    if (!shell) return;
    // The back action may run when the shell is already gone; the QPointer is null by then and the
    // action does nothing.
    QPointer<RoleBasedShell> guard = shell;
    SaleDetailScreen::Actions actions;
    actions.back = [guard] {
        if (guard) guard->popPage();
    };
    // Nothing reloads on return: the live list follows what changed there.
    shell->pushPage(new SaleDetailScreen(m_scope, m_session, saleId, std::move(actions)));
}

void SalesListScreen::openTransactions() {
    if (m_actions.openTransactions) {
        m_actions.openTransactions();
        return;
    }
    RoleBasedShell* shell = RoleBasedShell::of(this);
    if (!shell) return;
    QPointer<RoleBasedShell> guard = shell;
    TransactionsListScreen::Actions actions;
    actions.back = [guard] {
        if (guard) guard->popPage();
    };
    shell->pushPage(new TransactionsListScreen(m_scope, m_session, std::move(actions)));
}

// Writes what the list shows at this moment: filters and search are already applied, and while a
// search is typed the expenses are left out.
void SalesListScreen::exportAs(ExportFormat format) {
    // The button's state carries the rule from updateTitleBar(): a list that is loaded, without an
    // error, and no export running. Asking it again here keeps the rule in one place and covers a
    // choice that arrives after the state changed.
    if (!m_exportButton->isEnabled() || !m_business) return;
    const AppLocalizations texts = textsFor(this);
    SalesExportInput input;
    input.business = *m_business;
    input.sales = m_controller->listedSales();
    input.expenses = m_controller->listedExpenses();
    // Only when both lists are empty is there nothing to write; expenses alone are enough for an
    // export.
    if (input.sales.isEmpty() && input.expenses.isEmpty()) {
        AppSnackBar::warning(this, texts.noSalesToExportForSelectedFilters());
        return;
    }
    input.cashierNames = m_controller->cashierNames();
    if (const std::optional<StaffEntity> staff = m_session.currentStaff())
        input.generatedBy = staff->displayName;
    // Read once here, so the time in the export is that of the request and not of a later moment
    // during the work.
    const QDateTime now = m_scope.clock().now();
    // The job holds copies and no pointer to the screen, so a reload or a new filter during the
    // export does not alter what is written.
    m_exporter->start(format,
                      [format, input, texts, now] { return buildSalesExport(format, input, texts, now); });
}

// Opens the expenses page, on request with its dialog: for a new expense when none is given,
// otherwise for editing the given one.
void SalesListScreen::openExpensePage(const std::optional<ExpenseEntity>& expense, bool withDialog) {
    RoleBasedShell* shell = RoleBasedShell::of(this);
    if (!shell) return;
    QPointer<RoleBasedShell> guard = shell;
    // The page may outlive this screen, so its back action checks the screen as well as the shell
    // before using them.
    QPointer<SalesListScreen> self = this;
    auto* page = new ExpensesListScreen(m_scope, [guard, self, withDialog] {
        if (guard) guard->popPage();
        // Back from the expenses page: refresh what changed there.
        if (self && !withDialog) spawnGuarded(self->m_controller->refresh());
    });
    shell->pushPage(page);
    // Opened after the push, so that the page already sits in the shell when its dialog appears.
    if (withDialog) page->openDialog(expense);
}

void SalesListScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setTitle(texts.sales());
    m_noBusinessTitle->setText(texts.noBusinessSelected());
    m_noBusinessText->setText(texts.selectABusinessFromTheDashboardToViewSales());
    m_filtersTitle->setText(texts.filters());
    m_refresh->setLabel(texts.refresh());
    m_search->setLabel(texts.searchReceiptNumber());
    m_search->setHint(texts.receiptNumberExample());
    // The order fixes the meaning of the indexes used elsewhere: 0 all, 1 active, 2 refunded.
    m_refundControl->setSegments({texts.all(), texts.active(), texts.refunded()});
    m_periodChips->retranslate();
    // The empty state and the cards hold finished texts, so both are marked for making anew.
    // rebuildTimeline() clears the marks; if there is no business now, they stay set until it next
    // gets that far.
    m_emptyStale = m_cardsStale = true;
    rebuild();
}

void SalesListScreen::restyle() {
    const AppThemeData& theme = appTheme();
    // These icons are drawn with a colour fixed at this moment, so a change of theme has to make
    // them again.
    m_transactionsButton->setIcon(appIcon(AppIconKind::payments, theme.textButton.foreground));
    m_expensesButton->setIcon(appIcon(AppIconKind::receipt, theme.textButton.foreground));
    m_addExpenseButton->setIcon(appIcon(AppIconKind::notes, theme.tonalButton.foreground));
    styleLabel(m_noBusinessTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_noBusinessText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_filtersTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    m_periodChips->retranslate();
    // Cards and empty state took their colours when they were made, so a new theme marks them the
    // same way a new language does.
    m_emptyStale = m_cardsStale = true;
    rebuild();
}

} // namespace quorvane

#include "moc_sales_list_screen.cpp"
