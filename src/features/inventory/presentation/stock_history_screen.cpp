/*
 * Builds the stock history page, for the whole business or, when a product is given, for that
 * product alone, and exports its rows. Filter boxes, pills and chips write to the controller; its
 * changed signal comes back to redraw, which picks one page of the stack and refills filters,
 * chips and cards from the controller's state. The constructor makes the lasting widgets once,
 * retranslate and restyle set their texts and colours and end in redraw, and place moves the side
 * column beside or above the list. redraw does nothing until the screen is ready.
 */
#include "features/inventory/presentation/stock_history_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/theme/app_theme_generation.h"
#include "core/utils/local_time_text.h"
#include "core/utils/sale_number_display.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip_scroller.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "features/inventory/inventory_providers.h"
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"
#include "features/inventory/presentation/stock_history_controller.h"
#include "features/inventory/presentation/stock_history_exports.h"
#include "features/inventory/presentation/stock_notice_panel.h"
#include "features/products/products_providers.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/sales/reports/report_exporter.h"
#include "features/sales/reports/report_screen_parts.h"
#include "features/shell/presentation/shell_session.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/list_chip.h"

#include <QAbstractListModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// The product filter's choices, read from the controller's list: a year's
// catalogue copied into the drop-down's own items took most of a second. The
// whole list is sorted and taken when the drop-down opens; until then it
// holds "all products" and the chosen product.
class ProductChoices : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The chosen product only, unless the whole list is held and current.
    void showChosen(const QString& allText, const StockHistoryController& c) {
        // Holds one option at most. A product whose name the controller does not know gets an
        // empty name here.
        QList<StockHistoryController::ProductOption> chosen;
        if (c.productFilter())
            chosen.append({*c.productFilter(), c.productNames().value(*c.productFilter())});
        const bool current = c.productOptionsRevision() == m_revision && allText == m_allText;
        // A current whole list is kept rather than shrunk again, so redraws after the drop-down
        // was opened cost no reset. With the short list, ids and names are compared too, because
        // revision and text alone do not tell which product is held.
        if (current && (m_whole || sameOptions(chosen))) return;
        reset(allText, std::move(chosen), c.productOptionsRevision(), false);
    }
    void showWhole(const QString& allText, const StockHistoryController& c) {
        if (m_whole && c.productOptionsRevision() == m_revision && allText == m_allText) return;
        reset(allText, c.productOptions(), c.productOptionsRevision(), true);
    }
    // The row of a product, 0 (all products) when it is not offered.
    int rowOf(const std::optional<QString>& productId) const {
        if (!productId) return 0;
        const auto it = std::find_if(m_options.cbegin(), m_options.cend(),
                                     [&](const auto& option) { return option.id == *productId; });
        // Row 0 is "all products", so options sit one row lower than in the list: the option at
        // index 2 is row 3.
        return it == m_options.cend() ? 0 : int(it - m_options.cbegin()) + 1;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_options.size()) + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Rows run from 0 to the number of options, that number included: with 3 options row 3 is
        // the last one and reads the option at index 2.
        if (!index.isValid() || index.row() > m_options.size()) return {};
        const int row = index.row();
        if (role == Qt::DisplayRole) return row == 0 ? m_allText : m_options.at(row - 1).name;
        // The empty id stands for "all products"; the box's activated handler turns it into no
        // product filter.
        if (role == Qt::UserRole) return row == 0 ? QString() : m_options.at(row - 1).id;
        return {};
    }

private:
    void reset(const QString& allText, QList<StockHistoryController::ProductOption> options, int revision,
               bool whole) {
        // All four members change between the begin and end calls, so a view never reads a mix of
        // old and new rows. A reset loses the box's chosen row, which is why both callers set the
        // current index again afterwards.
        beginResetModel();
        m_allText = allText;
        m_options = std::move(options);
        m_revision = revision;
        m_whole = whole;
        endResetModel();
    }
    bool sameOptions(const QList<StockHistoryController::ProductOption>& options) const {
        return std::equal(m_options.cbegin(), m_options.cend(), options.cbegin(), options.cend(),
                          [](const auto& a, const auto& b) { return a.id == b.id && a.name == b.name; });
    }

    QString m_allText;
    QList<StockHistoryController::ProductOption> m_options;
    // The controller's revision at which the options were taken; a different one there means they
    // are out of date.
    int m_revision = -1;
    // True while the options are the controller's full list, false while they are the chosen
    // product or nothing. A short list can carry the current revision, so the revision alone would
    // not show that the rest is still to be taken.
    bool m_whole = false;
};

// The product filter's box: its whole list is taken just before it opens,
// or before a key moves through it.
class ProductFilterBox : public AppComboBox {
public:
    ProductFilterBox(std::function<void()> takeWholeList, QWidget* parent)
        : AppComboBox(parent)
        , m_takeWholeList(std::move(takeWholeList)) {}

    void showPopup() override {
        // Must come before the base class opens the list, or it would open with the chosen product
        // only.
        m_takeWholeList();
        AppComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Arrow keys and typed letters move through the model without opening it, so the rows have
        // to be there first. Doing this on each key costs little: showWhole returns at once when
        // the whole list is held and current.
        m_takeWholeList();
        AppComboBox::keyPressEvent(event);
    }

private:
    std::function<void()> m_takeWholeList;
};

// The summary's figures side by side while they fit there, each column as
// wide as its text needs and the rest shared out; else two by two, else one
// under another. A label such as "Overall change" or "Gesamtänderung" then
// shows whole in the side column's 320 pixels.
class MetricTilesLayout : public QLayout {
public:
    MetricTilesLayout(QWidget* parent, int spacing)
        : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(spacing);
    }
    // A QLayout subclass has to delete its own items. takeAt gives null once the list is empty,
    // which ends the loop; the tiles themselves belong to their parent widget, not to the items.
    ~MetricTilesLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // An index outside the list gives null, as Qt expects when it walks a layout's items until
    // there are none.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same placing code without moving anything, so the height promised for a width is
    // the height setGeometry then uses.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    // The preferred size is all tiles in one row.
    QSize sizeHint() const override { return {needed(count()), tileHeight()}; }
    // One column: the widest tile decides.
    QSize minimumSize() const override { return {needed(1), heightForWidth(needed(1))}; }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // Each column's width for `columns` columns, as its widest tile needs.
    QList<int> columnWidths(int columns) const {
        // Tiles fill the columns in turn: with 2 columns, tiles 0 and 2 share the first and tiles
        // 1 and 3 the second, and each column takes the wider of its two.
        QList<int> widths(columns, 0);
        for (int i = 0; i < count(); ++i)
            widths[i % columns] = std::max(widths[i % columns], m_items[i]->sizeHint().width());
        return widths;
    }
    int needed(int columns) const {
        // Gaps stand between columns only. Columns of 60, 50, 40 and 70 pixels with a spacing of 8
        // need 3 × 8 + 220 = 244.
        int sum = (columns - 1) * spacing();
        for (const int w : columnWidths(columns))
            sum += w;
        return sum;
    }
    int columnsFor(int width) const {
        // Halving tries 4, 2 and then 1 for the four tiles. Three columns are never tried, as they
        // would leave one tile alone in a second row.
        for (int columns = count(); columns > 1; columns /= 2) {
            if (needed(columns) <= width) return columns;
        }
        return 1;
    }
    int tileHeight() const {
        int height = 0;
        for (const QLayoutItem* item : m_items)
            height = std::max(height, item->sizeHint().height());
        return height;
    }
    int place(const QRect& rect, bool apply) const {
        if (m_items.isEmpty()) return 0;
        const int columns = columnsFor(rect.width());
        QList<int> widths = columnWidths(columns);
        // Spare width is shared equally: 320 pixels for 4 columns that need 300 give each 5 more.
        // A single column may be chosen although it does not fit, and the lower bound of 0 keeps
        // the extra from turning negative then.
        const int extra = std::max(0, rect.width() - needed(columns)) / columns;
        const int height = tileHeight();
        // Cells are worked out from left to right; visualRect mirrors each one inside the
        // rectangle on a right-to-left page.
        const Qt::LayoutDirection direction =
            parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        int x = rect.x();
        // Without apply the loop is skipped and only the height below is worked out.
        for (int i = 0; apply && i < count(); ++i) {
            const int column = i % columns;
            if (column == 0) x = rect.x();
            const QRect cell(x, rect.y() + (i / columns) * (height + spacing()), widths[column] + extra,
                             height);
            m_items[i]->setGeometry(QStyle::visualRect(direction, rect, cell));
            x += cell.width() + spacing();
        }
        // Rounds up, so a last row that is not full still counts. Four tiles in 2 columns make 2
        // rows; at 40 pixels each with a spacing of 8 that is 88.
        const int rows = (count() + columns - 1) / columns;
        return rows * height + (rows - 1) * spacing();
    }

    QList<QLayoutItem*> m_items;
};

// The default picker: the reports' range dialog. Its two ends may be picked
// in either order; the history keeps them first to last.
void showHistoryRangeDialog(QWidget* parent, HistoryDays initial, QDate first, QDate last,
                            std::function<void(std::optional<HistoryDays>)> done) {
    showReportRangeDialog(
        parent, ReportDateRange{initial.first, initial.last}, first, last,
        [done = std::move(done)](std::optional<ReportDateRange> picked) {
            // A closed dialog without a choice is passed on as no days, and pickCustomRange then
            // leaves the filter as it was.
            if (!picked) {
                done(std::nullopt);
                return;
            }
            done(HistoryDays{std::min(picked->start, picked->end), std::max(picked->start, picked->end)});
        });
}

// The row height of the business page's cards when they stand in two or three columns; redrawList
// passes 0 for a single column.
constexpr int kCardHeight = 141;

} // namespace

StockHistoryScreen::StockHistoryScreen(AppScope& scope, ShellSession& session,
                                       std::optional<ProductEntity> product, std::function<void()> back,
                                       QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_product(std::move(product))
    , m_picker(&showHistoryRangeDialog) {
    setObjectName(m_product ? QStringLiteral("productStockHistoryScreen")
                            : QStringLiteral("stockAdjustmentHistoryScreen"));
    // The callbacks below keep references to this repository, the session and the scope's clock,
    // so both scope and session have to outlive the screen.
    auto& repository = scope[stockAdjustmentRepositoryProvider];
    m_controller = new StockHistoryController(
        {&scope[stockHistoryProvider], m_product ? nullptr : &scope[productsForBusinessProvider],
         &scope[staffForBusinessProvider], [&repository] { return repository.read(); },
         [&session] { return session.currentStaff(); }, &scope.clock()},
        m_product ? std::optional(m_product->id) : std::nullopt, this);
    // The way back for each filter change: the handlers below only tell the controller, and the
    // widgets follow from this signal.
    connect(m_controller, &StockHistoryController::changed, this, &StockHistoryScreen::redraw);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppTitleBar(QStringLiteral("stockHistory"),
                            back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    connect(m_bar, &AppTitleBar::backRequested, this, [back] {
        if (back) back();
    });
    m_bar->setTitleWeight(700);
    m_bar->setLeading(new AppIconTile(m_product ? AppIconKind::inventory : AppIconKind::history, 40,
                                      [](const AppThemeData& t) { return t.colors.primary; }));
    // The product's name is typed by users and may be long: one line, cut.
    m_bar->subtitleLabel()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_export = new ReportExportMenuButton(m_bar);
    m_export->setObjectName(QStringLiteral("stockHistoryExport"));
    connect(m_export, &ReportExportMenuButton::exportChosen, this, [this](ExportFormat format) {
        exportAs(format == ExportFormat::csv ? HistoryExportFormat::csv : HistoryExportFormat::pdf);
    });
    // Hidden until redraw finds a business and a member who may see its history.
    m_export->setVisible(false);
    m_bar->addAction(m_export);
    if (!m_product) m_bar->addAction(new StaffAccountMenuButton(session, m_bar));
    column->addWidget(m_bar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_notice = new StockNoticePanel(m_stack);
    m_loading = new QWidget(m_stack);
    m_errorHolder = new QWidget(m_stack);
    // redraw puts its error panel into this layout, so it has to exist before the first failed
    // load.
    new QVBoxLayout(m_errorHolder);

    // The page: the side column (summary, filters) beside the list from the
    // wide width, above it (scrolling away) below that.
    m_history = new QWidget(m_stack);
    m_page = new QHBoxLayout(m_history);
    m_page->setSpacing(AppSpacing::lg);
    auto* sideHolder = new QWidget;
    auto* sideColumn = new QVBoxLayout(sideHolder);
    // place inserts the side column at index 0, above this stretch, which keeps the column at the
    // top when the window is taller than it.
    sideColumn->addStretch(1);
    m_sideScroll = pageScroll(sideHolder);
    m_sideScroll->setObjectName(QStringLiteral("stockHistorySideScroll"));
    m_sideScroll->setParent(m_history);
    // The column keeps its width beside its own scroll bar, not under it.
    connect(m_sideScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int most) {
        // In the narrow layout the side column lives in the list's header and this scroll area is
        // hidden.
        if (!m_wide) return;
        // The upper end is above 0 only when the content is taller than the view. A bar of 14
        // pixels then makes the business page's scroll area 334 wide, and the content keeps its
        // 320.
        const int bar = most > 0 ? m_sideScroll->verticalScrollBar()->sizeHint().width() : 0;
        m_sideScroll->setFixedWidth((m_product ? 280 : 320) + bar);
    });
    m_list = new AppListView(m_history);
    m_list->setObjectName(QStringLiteral("stockHistoryList"));
    m_list->setModel(&m_rows);
    m_list->setSpacing(10);
    m_list->setHeaderSpacing(AppSpacing::md);
    // Cards are built from m_rows at the moment the list asks for one, so m_rows has to hold the
    // new rows before the list rebuilds its cards.
    m_list->setRowFactory([this](int row) { return buildCard(m_rows.at(row)); });
    // The list's header, which scrolls with the cards. It holds m_main at all times and, in the
    // narrow layout, the side column above it.
    m_top = new QWidget;
    m_topColumn = new QVBoxLayout(m_top);
    m_topColumn->setContentsMargins(0, 0, 0, 0);
    m_topColumn->setSpacing(AppSpacing::md);
    m_list->setHeader(m_top);
    m_page->addWidget(m_sideScroll);
    m_page->addWidget(m_list, 1);
    // redraw and bodyName know the pages by pointer, not by index. The first one added is current
    // until redraw chooses, so the notice comes up first.
    for (QWidget* w : std::initializer_list<QWidget*>{m_notice, m_loading, m_errorHolder, m_history})
        m_stack->addWidget(w);

    // The side column: the business page puts its summary above its
    // filters, a product's page its filters (dates first) above its summary.
    m_side = new QWidget(m_top);
    auto* side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(AppSpacing::md);
    auto* summary = new AppCard(m_side);
    summary->setObjectName(QStringLiteral("stockHistorySummary"));
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    m_summaryTitle = new QLabel(summary);
    m_summaryText = new QLabel(summary);
    m_summaryText->setWordWrap(true);
    summaryColumn->addWidget(m_summaryTitle);
    summaryColumn->addWidget(m_summaryText);
    auto* metrics = new QWidget(summary);
    metrics->setObjectName(QStringLiteral("stockHistoryMetrics"));
    auto* tiles = new MetricTilesLayout(metrics, AppSpacing::sm);
    // The index fixes the meaning of a tile everywhere: 0 records, 1 stock in, 2 stock out, 3 net
    // units. redraw, retranslate and restyle all rely on this order.
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QWidget(metrics);
        auto* tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(0, 0, 0, 0);
        tileColumn->setSpacing(2);
        m_metricLabels[i] = new QLabel(tile);
        m_metricLabels[i]->setObjectName(QStringLiteral("stockHistoryMetricLabel%1").arg(i));
        m_metricValues[i] = new QLabel(tile);
        m_metricValues[i]->setObjectName(QStringLiteral("stockHistoryMetric%1").arg(i));
        tileColumn->addWidget(m_metricLabels[i]);
        tileColumn->addWidget(m_metricValues[i]);
        tiles->addWidget(tile);
    }
    summaryColumn->addWidget(metrics);
    auto* filters = new AppCard(m_side);
    filters->setObjectName(QStringLiteral("stockHistoryFilters"));
    auto* filterColumn = new QVBoxLayout(filters);
    filterColumn->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    filterColumn->setSpacing(AppSpacing::sm);
    auto* filterHeader = new QHBoxLayout;
    m_filterTitle = new QLabel(filters);
    filterHeader->addWidget(m_filterTitle, 1);
    auto* reset = new AppButton(QString(), AppButton::Variant::text, filters);
    reset->setObjectName(QStringLiteral("stockHistoryReset"));
    connect(reset, &QAbstractButton::clicked, m_controller, &StockHistoryController::resetFilters);
    m_resetButton = reset;
    filterHeader->addWidget(reset);
    filterColumn->addLayout(filterHeader);
    if (!m_product) {
        m_productFilter = new ProductFilterBox(
            [this] {
                auto* choices = static_cast<ProductChoices*>(m_productFilter->model());
                // Blocks the box's own signals only; the model's reset still reaches the box, so
                // it sees the new rows.
                const QSignalBlocker block(m_productFilter);
                choices->showWhole(textsFor(this).allProducts(), *m_controller);
                // The chosen product moves when the list grows: row 1 in the short list may be row
                // 40 in the whole one.
                m_productFilter->setCurrentIndex(choices->rowOf(m_controller->productFilter()));
            },
            filters);
        m_productFilter->setObjectName(QStringLiteral("stockHistoryProductFilter"));
        // The static casts to ProductChoices, here and in redrawFilters, rest on this being the
        // box's model.
        m_productFilter->setModel(new ProductChoices(m_productFilter));
        // The view then measures one row and takes its height for the rest, which matters with a
        // long catalogue.
        if (auto* list = qobject_cast<QListView*>(m_productFilter->view())) list->setUniformItemSizes(true);
        // activated comes from the user's choices only, not from setCurrentIndex, so a redraw
        // cannot set off a filter change. The id is read at once, because the model may have been
        // reset by the time the queued call runs.
        connect(m_productFilter, &QComboBox::activated, this, [this](int index) {
            const QString id = m_productFilter->itemData(index).toString();
            // Queued, because a new filter leads to redraw, which may reset the model of the very
            // box that is still sending this signal. The call runs after the box has finished its
            // own work.
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    m_controller->setProductFilter(id.isEmpty() ? std::nullopt : std::optional(id));
                },
                Qt::QueuedConnection);
        });
        m_reasonFilter = new AppComboBox(filters);
        m_reasonFilter->setObjectName(QStringLiteral("stockHistoryReasonFilter"));
        connect(m_reasonFilter, &QComboBox::activated, this, [this](int index) {
            const QString code = m_reasonFilter->itemData(index).toString();
            // Queued for the same reason as the product filter: redrawFilters clears this box and
            // fills it again.
            QMetaObject::invokeMethod(
                this,
                [this, code] {
                    m_controller->setReasonFilter(code.isEmpty() ? std::nullopt : std::optional(code));
                },
                Qt::QueuedConnection);
        });
        filterColumn->addWidget(m_productFilter);
        filterColumn->addWidget(m_reasonFilter);
    }
    m_directionLabel = new QLabel(filters);
    m_directionPills = new QHBoxLayout;
    m_directionPills->setSpacing(AppSpacing::sm);
    m_rangeLabel = new QLabel(filters);
    m_rangePills = new QHBoxLayout;
    m_rangePills->setSpacing(AppSpacing::sm);
    // Either row of pills may run wider than a narrow side column: it scrolls
    // rather than cutting its labels.
    const auto scrolling = [filters](QHBoxLayout* pills, const QString& name) {
        auto* scroll = new AppChipScroller(filters);
        scroll->setObjectName(name);
        scroll->setRowHeight(52);
        // The two pill rows were made as layouts without a parent. This strip takes them over and
        // becomes the parent of the pills that later redraws add.
        auto* strip = new QWidget;
        strip->setLayout(pills);
        pills->setContentsMargins(0, 0, 0, 0);
        scroll->setWidget(strip);
        return scroll;
    };
    auto* rangeScroll = scrolling(m_rangePills, QStringLiteral("stockHistoryRangeScroll"));
    auto* directionScroll = scrolling(m_directionPills, QStringLiteral("stockHistoryDirectionScroll"));
    if (m_product) {
        filterColumn->addWidget(m_rangeLabel);
        filterColumn->addWidget(rangeScroll);
        filterColumn->addWidget(m_directionLabel);
        filterColumn->addWidget(directionScroll);
        side->addWidget(filters);
        side->addWidget(summary);
    } else {
        filterColumn->addWidget(m_directionLabel);
        filterColumn->addWidget(directionScroll);
        filterColumn->addWidget(m_rangeLabel);
        filterColumn->addWidget(rangeScroll);
        side->addWidget(summary);
        side->addWidget(filters);
    }
    // Takes the spare height, so the two cards keep their own heights and stay at the top.
    side->addStretch(1);

    // Above the cards: active filters, the cap, the heading.
    m_main = new QWidget(m_top);
    m_topColumn->addWidget(m_main);
    auto* main = new QVBoxLayout(m_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(AppSpacing::md);
    // A product's page has no bar of active filters; m_activeChips stays unset there, and
    // redrawActiveFilters tests for that.
    if (!m_product) {
        m_activeBar = new AppCard(m_main);
        m_activeBar->setObjectName(QStringLiteral("stockHistoryActiveFilters"));
        m_activeChips = new QHBoxLayout(m_activeBar);
        m_activeChips->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
        main->addWidget(m_activeBar);
    }
    m_capped = new QLabel(m_main);
    m_capped->setObjectName(QStringLiteral("stockHistoryCapped"));
    m_capped->setWordWrap(true);
    main->addWidget(m_capped);
    m_heading = new QLabel(m_main);
    m_heading->setObjectName(QStringLiteral("stockHistoryHeading"));
    main->addWidget(m_heading);

    connect(&m_session, &ShellSession::changed, this, &StockHistoryScreen::follow);
    // follow ends in redraw, which returns while the screen is not ready. screenReady comes last
    // because redraw and place touch widgets from all over this constructor.
    follow();
    screenReady();
}

StockHistoryScreen::~StockHistoryScreen() = default;

void StockHistoryScreen::exportAs(HistoryExportFormat format) {
    // The lambda captures nothing and gets the page and format as parameters. A coroutine copies
    // its parameters into its frame, while captures would stay in the lambda object, which is gone
    // after this statement although the coroutine may still be waiting.
    spawnGuarded([](QPointer<StockHistoryScreen> self, HistoryExportFormat format) -> QCoro::Task<void> {
        if (!self) co_return;
        // Nothing while the page has no movements loaded, and nothing for a
        // member who may not see them.
        const std::optional<StockHistoryController::ExportRows> rows =
            co_await self->m_controller->exportRows();
        // The page may have been closed during the wait; the pointer is null then and has to be
        // tested before any member is used.
        if (!self || !rows) co_return;
        const AppLocalizations texts = textsFor(self);
        if (rows->rows.isEmpty()) {
            AppSnackBar::warning(self, texts.noRowsToExportForSelectedFilters());
            co_return;
        }
        // No watch, a business still loading and a failed load all come out as no business. A
        // product's page does not watch the business, so the test below lets it pass without one.
        const std::optional<BusinessEntity> business =
            self->m_business ? self->m_business.value().valueOr(std::nullopt) : std::nullopt;
        if (!self->m_product && !business) {
            AppSnackBar::warning(self, texts.noBusinessSelected());
            co_return;
        }
        // Everything the file needs is copied here, so later changes on the page do not reach an
        // export already under way. One moment serves both the contents and the file name.
        StockHistoryExport data{rows->rows,
                                rows->capped,
                                self->m_controller->cap(),
                                rows->productNames,
                                self->m_controller->staffNames(),
                                self->m_scope.clock().now()};
        // Made at the first export and kept for later ones; the printing service, by contrast, is
        // handed over again on each export.
        if (!self->m_reportExporter) {
            self->m_reportExporter = new ReportExporter(
                self,
                {texts.couldNotExportCsv(QStringLiteral("share")), texts.pdfSharingNotReadyStopAndRunAgain()},
                self->m_share);
        }
        const std::optional<ProductEntity> product = self->m_product;
        if (self->m_printing) self->m_reportExporter->setPrintingService(self->m_printing);
        if (product && format == HistoryExportFormat::pdf) {
            // One product's history is printed, not shared.
            self->m_reportExporter->print(
                [product, data, texts] { return productStockHistoryDocument(texts, product->name, data); });
            co_return;
        }
        const QString businessName = business ? business->name : QString();
        // The builder captures copies and not the page, so it stays valid after this coroutine has
        // ended or the page has closed.
        self->m_reportExporter->start(
            format == HistoryExportFormat::csv ? ExportFormat::csv : ExportFormat::pdf,
            [format, product, businessName, data, texts]() -> ExportFile {
                const bool csv = format == HistoryExportFormat::csv;
                const QString subject = (product ? texts.stockHistory() : texts.stockAdjustmentHistory()) +
                                        QStringLiteral(" \u00B7 ") + texts.exportAction();
                // Only CSV gets here for a product, since its PDF was printed and left the
                // function above. That is why the format is not looked at.
                if (product) {
                    return ExportFile{productStockHistoryCsv(texts, product->name, data),
                                      productStockHistoryCsvFileName(product->id, data.now),
                                      QStringLiteral("text/csv"), subject};
                }
                return csv ? ExportFile{businessStockHistoryCsv(texts, businessName, data),
                                        businessStockHistoryFileName(data.now, QStringLiteral("csv")),
                                        QStringLiteral("text/csv"), subject}
                           : ExportFile{businessStockHistoryPdf(texts, businessName, data),
                                        businessStockHistoryFileName(data.now, QStringLiteral("pdf")),
                                        QStringLiteral("application/pdf"), QString()};
            });
    }(this, format));
}

QString StockHistoryScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_notice) {
        // The notice panel serves three states. redraw gives it the error tone only when the
        // member lacks the right to view; a plain notice means a product without movements on a
        // product's page and a missing business on the other. A new notice in redraw needs a way
        // to be told apart here as well.
        if (m_notice->tone() == StockNoticePanel::Tone::error) return QStringLiteral("restricted");
        return m_product ? QStringLiteral("empty") : QStringLiteral("noBusiness");
    }
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorHolder) return QStringLiteral("error");
    return QStringLiteral("history");
}

// Runs once while the page is built and again whenever the session changes. The business id goes
// to the controller before redraw, which reads it back from there.
void StockHistoryScreen::follow() {
    // The business is watched once, on the business page only, where exports need its name.
    if (!m_product && !m_business) m_business = m_scope[effectiveBusinessProvider].watch();
    m_controller->setBusinessId(m_session.effectiveBusinessId());
    redraw();
}

void StockHistoryScreen::pickCustomRange() {
    const QDate today = m_scope.clock().now().date();
    QPointer<StockHistoryScreen> self(this);
    m_picker(this, initialPickerDays(m_controller->customDays(), today), firstPickableDay(),
             lastPickableDay(today), [self](std::optional<HistoryDays> days) {
                 // The picker may answer after the page has closed, hence the guarded pointer.
                 // Without days the old range stays in force.
                 if (self && days) self->m_controller->setCustomDays(*days);
             });
}

// Tries the page's own product, then the controller's names, and falls back to a label with the
// shortened id, so a card always has a title to show even for a product the controller has no name
// for.
QString StockHistoryScreen::productTitle(const QString& productId) const {
    if (m_product) return m_product->name;
    const auto it = m_controller->productNames().constFind(productId);
    if (it != m_controller->productNames().constEnd()) return *it;
    return textsFor(this).productIdLabel(formatSaleIdForDisplay(productId));
}

// A movement without a user gives an empty text, which cardText leaves out. For a user without a
// known name the product's page shows the id as stored, the business page a shortened one.
QString StockHistoryScreen::staffText(const std::optional<QString>& userId) const {
    if (!userId) return {};
    const auto it = m_controller->staffNames().constFind(*userId);
    if (it != m_controller->staffNames().constEnd()) return *it;
    const AppLocalizations texts = textsFor(this);
    return m_product ? texts.byStaffId(*userId) : texts.staffIdLabel(formatSaleIdForDisplay(*userId));
}

QString StockHistoryScreen::rowTime(const QDateTime& time) const {
    return mediumDateTimeText(time, QLocale(textsFor(this).localeName()));
}

void StockHistoryScreen::redraw() {
    // The checks below run in a fixed order: business, right to view, load state, then whether the
    // product ever moved. Each one that fails shows its own page of the stack and returns, so the
    // code after them can count on loaded rows.
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    const StockHistoryController& c = *m_controller;
    // Set before the early returns, so the button also disappears on the notice pages.
    m_export->setVisible(c.businessId() && c.mayView());
    if (!c.businessId() && !m_product) {
        m_notice->set(AppIconKind::storefront, StockNoticePanel::Tone::plain, texts.noBusinessSelected(),
                      texts.noBusinessSelectedSelectAndTryAgain());
        m_stack->setCurrentWidget(m_notice);
        return;
    }
    if (!c.mayView()) {
        m_notice->set(AppIconKind::lock, StockNoticePanel::Tone::error, texts.accessRestricted(),
                      texts.noPermissionViewStockHistory());
        m_stack->setCurrentWidget(m_notice);
        return;
    }
    switch (c.state()) {
    case StockHistoryController::State::loading:
        m_stack->setCurrentWidget(m_loading);
        return;
    case StockHistoryController::State::failed: {
        // Removes the panel of the last failure first; otherwise repeated failures would pile up
        // under one another.
        clearLayout(m_errorHolder->layout());
        const QString message = m_product ? texts.couldNotLoadStockHistory(c.errorMessage())
                                          : texts.couldNotLoadHistory(c.errorMessage());
        m_errorHolder->layout()->addWidget(new AppErrorPanel(message, [this] { m_controller->retry(); }));
        m_stack->setCurrentWidget(m_errorHolder);
        return;
    }
    case StockHistoryController::State::ready:
        break;
    }
    if (m_product) {
        // A product that never moved: nothing to filter, a plain word instead.
        const std::optional<bool> moved = c.productHasMovements();
        // Three answers are possible: not known yet shows the loading page, false the notice
        // below, and true goes on to the history. Testing only for false would read an empty
        // optional.
        if (!moved) {
            m_stack->setCurrentWidget(m_loading);
            return;
        }
        if (!*moved) {
            m_notice->set(AppIconKind::inventory, StockNoticePanel::Tone::plain,
                          texts.noManualStockAdjustmentsForProductYet(),
                          texts.manualStockCorrectionsWillAppearHere());
            m_stack->setCurrentWidget(m_notice);
            return;
        }
    }
    m_stack->setCurrentWidget(m_history);

    const StockHistorySummary summary = c.summary();
    const AppThemeData& theme = appTheme();
    m_metricValues[0]->setText(QString::number(summary.records));
    m_metricValues[1]->setText(QString::number(summary.added));
    m_metricValues[2]->setText(QString::number(summary.removed));
    m_metricValues[3]->setText(signedUnits(summary.netUnits));
    // restyle gives this figure a neutral colour and a smaller style and then calls redraw, so the
    // colour by sign has to be set here, on each redraw. A net change of 0 takes the success
    // colour.
    styleLabel(m_metricValues[3], theme.text(AppTextStyle::titleLarge),
               summary.netUnits < 0 ? theme.colors.error : AppStatusColors::success);
    m_capped->setVisible(c.capped());
    m_capped->setText(texts.historyNewestChangesOnly(c.cap()));
    redrawFilters();
    redrawActiveFilters();
    redrawList();
    place();
}

void StockHistoryScreen::redrawFilters() {
    const AppLocalizations texts = textsFor(this);
    const StockHistoryController& c = *m_controller;
    if (m_productFilter) {
        const QSignalBlocker block(m_productFilter);
        auto* choices = static_cast<ProductChoices*>(m_productFilter->model());
        // Takes the chosen product only; sorting the whole list waits until the box is opened.
        choices->showChosen(texts.allProducts(), c);
        m_productFilter->setCurrentIndex(choices->rowOf(c.productFilter()));
    }
    if (m_reasonFilter) {
        const QSignalBlocker block(m_reasonFilter);
        // Filled afresh on each redraw, since the labels depend on the language. The reason code
        // travels as item data, and the empty one stands for all reasons.
        m_reasonFilter->clear();
        m_reasonFilter->addItem(texts.allReasons(), QString());
        for (const QString& code : StockAdjustmentReasons::allCodes)
            m_reasonFilter->addItem(localizedStockAdjustmentReason(texts, code), code);
        // Row 0 is "all reasons". findData compares the stored codes, not the labels, so the
        // choice survives a change of language.
        m_reasonFilter->setCurrentIndex(c.reasonFilter() ? m_reasonFilter->findData(*c.reasonFilter()) : 0);
    }
    // The pills are made in the order they are shown, which the keyboard follows.
    if (m_product) redrawRangePills(texts);
    clearLayout(m_directionPills);
    const std::pair<HistoryDirection, QString> directions[] = {
        {HistoryDirection::all, texts.all()},
        {HistoryDirection::stockIn, texts.stockIn()},
        {HistoryDirection::stockOut, texts.stockOut()},
    };
    for (const auto& [direction, label] : directions) {
        auto* pill = new ListChip(label, std::nullopt, c.direction() == direction);
        pill->setObjectName(QStringLiteral("directionPill"));
        connect(pill, &QAbstractButton::clicked, this, [this, direction] {
            // Queued, because the change leads back to redrawFilters, which replaces the pills,
            // the clicked one among them, while its click is still being handled.
            QMetaObject::invokeMethod(
                this, [this, direction] { m_controller->setDirection(direction); }, Qt::QueuedConnection);
        });
        m_directionPills->addWidget(pill);
    }
    // Keeps the pills together at the leading side instead of spreading them over the strip.
    m_directionPills->addStretch(1);
    if (!m_product) redrawRangePills(texts);
}

void StockHistoryScreen::redrawRangePills(const AppLocalizations& texts) {
    const StockHistoryController& c = *m_controller;
    // The pills are replaced rather than updated, as the chosen one and the custom label with its
    // dates may both have changed.
    clearLayout(m_rangePills);
    const QLocale locale(texts.localeName());
    const std::pair<HistoryRange, QString> ranges[] = {
        {HistoryRange::today, texts.today()},
        {HistoryRange::last7Days, texts.last7Days()},
        {HistoryRange::last30Days, texts.last30Days()},
        {HistoryRange::last90Days, texts.last90Days()},
        {HistoryRange::custom, customRangeChipLabel(c.customDays(), locale)},
    };
    for (const auto& [range, label] : ranges) {
        auto* pill = new ListChip(label, std::nullopt, c.range() == range);
        pill->setObjectName(QStringLiteral("rangePill"));
        connect(pill, &QAbstractButton::clicked, this, [this, range] {
            QMetaObject::invokeMethod(
                this,
                [this, range] {
                    // A custom range needs days first, so this pill opens the picker and leaves
                    // the controller alone. Closing the picker without days therefore keeps the
                    // range that was in force.
                    if (range == HistoryRange::custom)
                        pickCustomRange();
                    else
                        m_controller->setRange(range);
                },
                Qt::QueuedConnection);
        });
        m_rangePills->addWidget(pill);
    }
    m_rangePills->addStretch(1);
}

void StockHistoryScreen::redrawActiveFilters() {
    // True on a product's page, which has no such bar.
    if (!m_activeChips) return;
    const AppLocalizations texts = textsFor(this);
    const StockHistoryController& c = *m_controller;
    clearLayout(m_activeChips);
    // Each entry pairs a chip's text with the call that puts its filter back to the default. The
    // defaults are no product, no reason, all directions and today, and a filter at its default
    // adds no entry.
    QList<std::pair<QString, std::function<void()>>> chips;
    // A product whose name the controller does not know gets no chip, as there would be nothing to
    // write after the colon.
    if (c.productFilter() && c.productNames().contains(*c.productFilter()))
        chips.append({texts.product() + QStringLiteral(": ") + c.productNames().value(*c.productFilter()),
                      [this] { m_controller->setProductFilter(std::nullopt); }});
    if (c.reasonFilter())
        chips.append(
            {texts.reason() + QStringLiteral(": ") + localizedStockAdjustmentReason(texts, *c.reasonFilter()),
             [this] { m_controller->setReasonFilter(std::nullopt); }});
    if (c.direction() != HistoryDirection::all)
        chips.append({texts.direction() + QStringLiteral(": ") +
                          (c.direction() == HistoryDirection::stockIn ? texts.stockIn() : texts.stockOut()),
                      [this] { m_controller->setDirection(HistoryDirection::all); }});
    if (c.range() != HistoryRange::today) {
        const QString label = [&] {
            switch (c.range()) {
            case HistoryRange::last7Days:
                return texts.last7Days();
            case HistoryRange::last30Days:
                return texts.last30Days();
            case HistoryRange::last90Days:
                return texts.last90Days();
            // Only the custom range ends up here: today was ruled out above and the other three
            // have their own cases.
            default:
                return customRangeChipLabel(c.customDays(), QLocale(texts.localeName()));
            }
        }();
        chips.append({texts.range() + QStringLiteral(": ") + label,
                      [this] { m_controller->setRange(HistoryRange::today); }});
    }
    if (chips.isEmpty()) {
        auto* note = new QLabel(texts.showingDefaultHistoryView());
        note->setObjectName(QStringLiteral("defaultViewNote"));
        styleLabel(note, appTheme().text(AppTextStyle::bodySmall), appTheme().colors.onSurfaceVariant);
        m_activeChips->addWidget(note);
    }
    for (const auto& [text, remove] : chips) {
        auto* chip = new ListChip(text, AppIconKind::close, true);
        chip->setObjectName(QStringLiteral("activeFilterChip"));
        // Queued like the pills: removing the filter leads to a redraw that replaces the chip
        // being clicked.
        connect(chip, &QAbstractButton::clicked, this,
                [this, remove] { QMetaObject::invokeMethod(this, remove, Qt::QueuedConnection); });
        m_activeChips->addWidget(chip);
    }
    m_activeChips->addStretch(1);
}

void StockHistoryScreen::redrawList() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const QList<StockAdjustmentEntity>& rows = m_controller->rows();
    m_heading->setText(rows.isEmpty() ? texts.noMatchingRecords() : texts.matchingRecords(int(rows.size())));
    const int bodyWidth = width();
    // Only a product's page uses this width. Wide, at 900 pixels, it is 900 − 280 − 56 = 564 and
    // gives two columns of cards; at 890 it is 554 and gives one. Narrow, only 40 is taken off, so
    // a page of 600 already has room for two.
    const int listWidth = m_wide ? std::max(0, bodyWidth - (m_product ? 280 : 320) - 56) : bodyWidth - 40;
    // The business page goes by the whole page's width instead: 1300 and more give three columns,
    // 920 and more two. Between 920 and 1080 it thus has two columns of cards below the side
    // column.
    const int perRow = m_product ? (listWidth >= 560 ? 2 : 1)
                                 : (bodyWidth >= 1300  ? 3
                                    : bodyWidth >= 920 ? 2
                                                       : 1);
    m_list->setColumns(perRow);
    m_list->setRowHeight(perRow > 1 ? (m_product ? 132 : kCardHeight) : 0);
    // Cards of rows the list did not hold are made as they arrive.
    const bool hadRows = m_rows.rowCount() > 0;
    // hadRows was read before this call, because afterwards the old state is gone. A list that was
    // empty makes its cards as the rows come in and needs no rebuild below.
    m_rows.setRows(rows);
    // New texts, names or theme: the placeholder and the cards on screen are
    // made again. Else the model's patch alone redraws the rows that changed.
    CardLook look = cardLook();
    // The usual way out: after a change of filter with the same names, language and theme, neither
    // the placeholder nor the unchanged cards are made again.
    if (look == m_cardLook) return;
    m_cardLook = std::move(look);
    // Built even when there are rows, so that it is in place when a later filter leaves none.
    auto* empty = new AppCard;
    empty->setObjectName(QStringLiteral("stockHistoryEmpty"));
    auto* box = new QVBoxLayout(empty);
    box->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
    auto* title = new QLabel(texts.noAdjustmentsMatchFilters(), empty);
    auto* line = new QLabel(texts.tryExpandingDateRangeOrClearingFilter(), empty);
    for (QLabel* label : {title, line}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        box->addWidget(label);
    }
    styleLabel(title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(line, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_list->setPlaceholder(empty);
    if (hadRows) m_list->rebuildRows();
}

// Gathers what a card shows beyond its own row: language, reading direction, theme and the two
// sets of names. redrawList compares it with the last one to decide on a rebuild. Whatever else
// buildCard comes to use from outside the row has to be added here, or cards already on screen
// would keep their old look.
StockHistoryScreen::CardLook StockHistoryScreen::cardLook() const {
    return {textsFor(this).localeName(), layoutDirection(), appThemeGeneration(),
            m_controller->productNames(), m_controller->staffNames()};
}

// The single source of a card's words, used by buildCard for the widgets and by cardTexts for the
// plain list, so the two cannot drift apart.
StockHistoryScreen::CardText StockHistoryScreen::cardText(const StockAdjustmentEntity& row) const {
    const AppLocalizations texts = textsFor(this);
    CardText text;
    const QString reason = localizedStockAdjustmentReason(texts, row.reasonCode);
    // On a product's page each card is about the same product, so the reason is the title. On the
    // business page the product is the title and the reason moves to the tags.
    text.title = m_product ? reason : productTitle(row.productId);
    text.badge = signedUnits(row.quantityDelta);
    QStringList tags;
    if (!m_product) tags << reason;
    const QString staff = staffText(row.userId);
    // An empty name is left out, as joining it would leave a separator with nothing after it.
    if (!staff.isEmpty()) tags << staff;
    text.tags = tags.join(QStringLiteral(" · "));
    // A note made of blanks becomes empty here and gets no label on the card.
    if (row.note) text.note = row.note->trimmed();
    return text;
}

QWidget* StockHistoryScreen::buildCard(const StockAdjustmentEntity& row) {
    const AppThemeData& theme = appTheme();
    const CardText parts = cardText(row);
    const bool positive = row.quantityDelta > 0;
    const QColor accent = positive ? AppStatusColors::success : theme.colors.error;
    auto* card = new AppCard;
    card->setObjectName(QStringLiteral("stockHistoryCard"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(AppSpacing::sm, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    auto* stripe = new QWidget(card);
    stripe->setFixedWidth(4);
    stripe->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(cssColor(accent)));
    line->addWidget(stripe);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* title = plainLabel(parts.title, card);
    title->setObjectName(QStringLiteral("cardTitle"));
    styleLabel(title, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    // The stretch gives the title all the width the badge leaves, which keeps the badge at the far
    // end.
    top->addWidget(title, 1);
    auto* badge = plainLabel(parts.badge, card);
    badge->setObjectName(QStringLiteral("cardBadge"));
    styleLabel(badge, theme.text(AppTextStyle::labelLarge), accent);
    top->addWidget(badge);
    text->addLayout(top);
    auto* time = plainLabel(rowTime(row.createdAt), card);
    time->setObjectName(QStringLiteral("cardTime"));
    styleLabel(time, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    text->addWidget(time);
    // Tags and note get a label only when there is text, so a card without them has no blank line.
    if (!parts.tags.isEmpty()) {
        auto* tagLine = plainLabel(parts.tags, card);
        tagLine->setObjectName(QStringLiteral("cardTags"));
        styleLabel(tagLine, theme.text(AppTextStyle::labelMedium), theme.colors.onSurfaceVariant);
        text->addWidget(tagLine);
    }
    if (!parts.note.isEmpty()) {
        auto* note = plainLabel(parts.note, card);
        note->setObjectName(QStringLiteral("cardNote"));
        note->setWordWrap(true);
        styleLabel(note, theme.text(AppTextStyle::bodySmall), theme.colors.onSurface);
        text->addWidget(note);
    }
    // Cards in several columns have a fixed height; the stretch takes what is left over and keeps
    // the text at the top.
    text->addStretch(1);
    line->addLayout(text, 1);
    return card;
}

// Joins title, badge, tags and note, leaving out the last two when empty, so a row may read "Title
// | +11 | reason · staff | note". The time is not part of it.
QStringList StockHistoryScreen::cardTexts() const {
    // Every row's card, also those not on screen, as the cards write them.
    QStringList texts;
    for (const StockAdjustmentEntity& row : m_rows.rows()) {
        const CardText text = cardText(row);
        QStringList parts{text.title, text.badge};
        if (!text.tags.isEmpty()) parts << text.tags;
        if (!text.note.isEmpty()) parts << text.note;
        texts << parts.join(QStringLiteral(" | "));
    }
    return texts;
}

QString StockHistoryScreen::cappedNotice() const {
    // Asks whether the label would show if this page did, so the answer does not depend on the
    // window being open. It is empty when the cap was not reached and also while another page of
    // the stack is up.
    return m_capped->isVisibleTo(this) ? m_capped->text() : QString();
}

QString StockHistoryScreen::listHeading() const {
    return m_heading->text();
}

// Sets the paddings for the current width on every call, and moves the side column only on the
// first call or when the layout changes between wide and narrow. Called from redraw, resizeEvent
// and retranslate, so it has to stay cheap when nothing has changed.
void StockHistoryScreen::place() {
    const int w = width();
    const bool wide = w >= (m_product ? 720 : 1080);
    // The business page takes 28 from 1080 pixels, 20 from 720 and 14 below that; a product's page
    // takes 20 when wide and 14 otherwise.
    const int pad = m_product ? (wide ? 20 : 14) : (w >= 1080 ? 28 : w >= 720 ? 20 : 14);
    if (wide) {
        // The side column scrolls by itself; the list's scroll bar stays at the window's edge.
        // The padding on the column's own side: a layout's margins do not
        // turn with a right-to-left page, the list's padding does.
        if (layoutDirection() == Qt::RightToLeft)
            m_page->setContentsMargins(0, 0, pad, 0);
        else
            m_page->setContentsMargins(pad, 0, 0, 0);
        // The same 16 above and 28 below as the list's padding, so both columns start at one
        // height.
        m_sideScroll->widget()->layout()->setContentsMargins(0, 16, 0, 28);
        m_list->setPadding({0, 16, pad, 28});
    } else {
        m_page->setContentsMargins(0, 0, 0, 0);
        m_list->setPadding({pad, 16, pad, 28});
    }
    // m_placed lets the first call through even when the width matches the value m_wide began
    // with; without it the side column might never be put in its place. The paddings above come
    // before this test, as they can change within one layout.
    if (wide == m_wide && m_placed) return;
    m_placed = true;
    m_wide = wide;
    auto* sideColumn = static_cast<QVBoxLayout*>(m_sideScroll->widget()->layout());
    // The side column is in one of the two layouts at most; taking it out of the other does
    // nothing, so there is no need to know where it was.
    sideColumn->removeWidget(m_side);
    m_topColumn->removeWidget(m_side);
    if (wide) {
        m_side->setFixedWidth(m_product ? 280 : 320);
        sideColumn->insertWidget(0, m_side);
        const QScrollBar* bar = m_sideScroll->verticalScrollBar();
        // The handler in the constructor acts only when the scroll range changes and ignores the
        // narrow layout, so the width for the present range is set here as well.
        m_sideScroll->setFixedWidth((m_product ? 280 : 320) +
                                    (bar->maximum() > 0 ? bar->sizeHint().width() : 0));
        m_sideScroll->show();
    } else {
        // Undoes the fixed width of the wide layout, which had set both bounds; with either one
        // left, the column could not follow the page's width.
        m_side->setMinimumWidth(0);
        m_side->setMaximumWidth(QWIDGETSIZE_MAX);
        // Giving a widget a new parent hides it, hence the show call below. Index 0 then puts it
        // above m_main, so summary and filters come before the heading and the cards.
        m_side->setParent(m_top);
        m_topColumn->insertWidget(0, m_side);
        m_side->show();
        m_sideScroll->hide();
    }
}

void StockHistoryScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // Kept from before place, which may change m_wide.
    const bool wasWide = m_wide;
    place();
    // The number of card columns depends on the width, so a list with rows is redrawn at each
    // resize. An empty one needs it only when the layout has changed. This has to follow place,
    // because redrawList reads m_wide.
    if (wasWide != m_wide || m_controller->rows().size() > 0) redrawList();
}

void StockHistoryScreen::retranslate() {
    place(); // the reading direction may have turned
    const AppLocalizations texts = textsFor(this);
    m_bar->setTitle(m_product ? texts.stockHistory() : texts.stockAdjustmentHistory());
    m_bar->setSubtitle(m_product ? m_product->name : texts.manualInventoryCorrections());
    m_summaryTitle->setText(texts.inventoryAudit());
    m_summaryText->setText(texts.trackEveryManualStockCorrection());
    m_metricLabels[0]->setText(texts.records());
    m_metricLabels[1]->setText(texts.stockIn());
    m_metricLabels[2]->setText(texts.stockOut());
    m_metricLabels[3]->setText(texts.netUnits());
    m_filterTitle->setText(texts.filterHistory());
    // The button is held under a base type but was made as an AppButton in the constructor, which
    // this cast relies on.
    static_cast<AppButton*>(m_resetButton)->setText(texts.reset());
    m_directionLabel->setText(texts.direction());
    m_rangeLabel->setText(texts.dateRange());
    // Pills, chips, reasons and cards get their words in redraw. The locale name is part of
    // cardLook, so a new language also makes the cards on screen again.
    redraw();
}

void StockHistoryScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_summaryTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_summaryText, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    // A figure has no direction of its own and would stand on the left of
    // its tile on a right-to-left page, away from its label.
    const Qt::Alignment leading =
        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    for (int i = 0; i < 4; ++i) {
        // The alignment carries AlignAbsolute. Without it Qt would swap left and right on a
        // right-to-left page, and the figure would end up on the left again.
        m_metricValues[i]->setAlignment(leading | Qt::AlignVCenter);
        styleLabel(m_metricLabels[i], theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
        styleLabel(m_metricValues[i], theme.text(AppTextStyle::titleMedium),
                   i == 1   ? AppStatusColors::success
                   : i == 2 ? theme.colors.error
                            : theme.colors.onSurface);
    }
    styleLabel(m_filterTitle, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    styleLabel(m_directionLabel, theme.text(AppTextStyle::labelLarge), theme.colors.primary);
    styleLabel(m_rangeLabel, theme.text(AppTextStyle::labelLarge), theme.colors.primary);
    styleLabel(m_capped, theme.text(AppTextStyle::bodyMedium), theme.colors.error);
    styleLabel(m_heading, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    // Has to come last: it gives the net figure its colour by sign over the neutral one set above,
    // and makes pills, chips and, with a new theme generation, the cards again in the new colours.
    redraw();
}

} // namespace quorvane

#include "moc_stock_history_screen.cpp"
