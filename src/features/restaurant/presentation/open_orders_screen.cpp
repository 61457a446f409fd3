/*
 * Shows a business's open orders as cards in one to three columns and lets staff open, extend or
 * close each order. Session and business changes go through follow, which picks the key for the
 * watched order list; changes to that list go to sync, which chooses the visible page, and from
 * there to rebuildCards, which feeds the rows. Each card watches its own line previews, apart from
 * the list. The card actions end in invalidateOrder, which makes both sources load again, so no
 * code here edits an order in place. Closing an order runs as a coroutine that can outlive the
 * screen, hence its repeated checks of self. An open payment dialog is kept up to date from the
 * same list through followPayment.
 */
#include "features/restaurant/presentation/open_orders_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/state/watched_future.h"
#include "core/utils/local_time_text.h"
#include "core/utils/money_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_flow_layout.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/business/business_providers.h"
#include "features/payments/payments_providers.h"
#include "features/products/products_providers.h"
#include "features/restaurant/kitchen/presentation/kitchen_status_badge.h"
#include "features/restaurant/presentation/add_order_items_screen.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/sales/presentation/clear_balance_dialog.h"
#include "features/sales/presentation/sale_detail_screen.h"
#include "features/sales/presentation/sale_receipt_sheet.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_destinations.h"
#include "features/shell/presentation/shell_session.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Makes a box of fixed height, with an endless progress bar in the middle when bar is true. With
// bar false it stays empty but still has a layout, which the caller fills through box->layout().
// The range 0 to 0 is what makes Qt show the bar as busy without a percentage.
QWidget* busyBox(QWidget* parent, int height, bool bar) {
    auto* box = new QWidget(parent);
    box->setFixedHeight(height);
    auto* layout = new QVBoxLayout(box);
    if (bar) {
        auto* busy = new QProgressBar(box);
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(bar ? 120 : 160);
        layout->addWidget(busy, 0, Qt::AlignCenter);
    }
    return box;
}

// An icon and one line of text, at most 230 wide.
QWidget* orderMeta(AppIconKind icon, const QString& text, QWidget* parent) {
    auto* meta = new QWidget(parent);
    meta->setObjectName(QStringLiteral("openOrderMeta"));
    meta->setMaximumWidth(230);
    auto* row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new AppIconView(
        icon, 16, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, meta));
    auto* label = plainLabel(text, meta);
    label->setObjectName(QStringLiteral("openOrderMetaText"));
    styleLabel(label, appTheme().text(AppTextStyle::bodySmall), appTheme().colors.onSurfaceVariant);
    // Ignored lets a long text be cut instead of widening the card. It would also let the label
    // shrink to nothing, so the minimum below holds it open: a text 90 wide keeps 90, one 400 wide
    // gets 210, which is the 230 limit less the 16 icon and the 4 spacing.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(std::min(label->sizeHint().width(), 230 - 20));
    row->addWidget(label, 1);
    return meta;
}

// A rounded pill of text.
QLabel* pill(const QString& text, const QColor& background, const QColor& foreground, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QFont font = appTheme().text(AppTextStyle::labelMedium).font();
    font.setBold(true);
    label->setFont(font);
    // The background is written with its alpha because callers pass see-through colours, such as
    // primary at 0.14; a plain name() would drop the alpha and paint a solid pill. The foreground
    // is written without alpha.
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px; }")
            .arg(background.name(QColor::HexArgb), foreground.name()));
    return label;
}

// One open order: number, table and time, line previews, then a footer with the amount and two
// buttons. Texts, colours and business are taken once in the constructor, so a change of those
// needs a new card. After that only the line previews, which showLines redraws, and the footer,
// which layoutFooter rearranges on resize, still change.
class OpenOrderCard : public AppCard {
public:
    OpenOrderCard(AppScope& scope, const SaleEntity& order, const BusinessEntity& business,
                  std::function<void()> onTap, std::function<void()> onClose, std::function<void()> onAdd,
                  QWidget* parent)
        : AppCard(parent)
        , m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("openOrderCard"));
        setCursor(Qt::PointingHandCursor);
        const AppLocalizations texts = textsFor(parent);
        const AppColorScheme& c = appTheme().colors;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(10);

        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new AppIconView(
            AppIconKind::receipt, 22, [](const AppThemeData& t) { return t.colors.primary; }, this));
        auto* title = plainLabel(QStringLiteral("#") + order.saleNumber, this);
        title->setObjectName(QStringLiteral("openOrderTitle"));
        QFont heavy = appTheme().text(AppTextStyle::titleMedium).font();
        heavy.setWeight(QFont::Black);
        title->setFont(heavy);
        // The number takes whatever width the icon and the pill leave, so a long one is cut and
        // does not push the pill out of the card.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        alignToReadingStart(title);
        head->addWidget(title, 1);
        head->addWidget(pill(texts.orderOpen(), withOpacity(c.primary, 0.14), c.primary, this));
        column->addLayout(head);

        auto* metas = new AppFlowLayout(nullptr, 8);
        // The table is optional, and an empty name counts as no table; the time is then the first
        // entry in the flow.
        if (order.diningTableName && !order.diningTableName->isEmpty())
            metas->addWidget(orderMeta(AppIconKind::table, *order.diningTableName, this));
        metas->addWidget(
            orderMeta(AppIconKind::schedule, shortDateTimeText(order.createdAt, locale()), this));
        column->addLayout(metas);

        auto* line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(c.outlineVariant.name()));
        column->addWidget(line);

        m_lines = new QVBoxLayout;
        m_lines->setSpacing(6);
        column->addLayout(m_lines);

        m_footer = new QWidget(this);
        m_footer->setObjectName(QStringLiteral("openOrderFooter"));
        // This is the final amount of the order, while closeOrder hands the payment dialog the
        // balance. With a final amount of 5000 and a balance of 3000, the card shows 5000 and the
        // dialog is given 3000.
        m_amount = plainLabel(formatMoney(business.currency, order.finalAmount), m_footer);
        m_amount->setObjectName(QStringLiteral("openOrderAmount"));
        QFont amountFont = appTheme().text(AppTextStyle::titleMedium).font();
        amountFont.setBold(true);
        m_amount->setFont(amountFont);
        m_add = new AppButton(texts.addItems(), AppButton::Variant::tonal, m_footer);
        m_add->setObjectName(QStringLiteral("openOrderAddItems"));
        m_add->setIcon(appIcon(AppIconKind::add, appTheme().colors.onSecondaryContainer));
        connect(m_add, &QAbstractButton::clicked, this, [onAdd = std::move(onAdd)] { onAdd(); });
        m_close = new AppButton(texts.closeSale(), AppButton::Variant::filled, m_footer);
        m_close->setObjectName(QStringLiteral("openOrderClose"));
        m_close->setIcon(appIcon(AppIconKind::check, appTheme().filledButton.foreground));
        connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
        column->addWidget(m_footer);
        // A footer without a layout would not place its children, so the first arrangement is
        // forced here; later ones come from resizeEvent.
        layoutFooter(true);

        // The callback ignores its argument and lets showLines read m_previews, so the first
        // drawing below and every later one take the same path.
        m_previews =
            scope[openOrderLinePreviewsProvider].watch(order.id, [this](const auto&) { showLines(); });
        showLines();
    }

protected:
    // Opens the order on a left release inside the card. A release outside its bounds does not
    // count, so a press can be called off by dragging away. Clicks on the two footer buttons are
    // handled by the buttons themselves.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }
    void resizeEvent(QResizeEvent* event) override {
        AppCard::resizeEvent(event);
        layoutFooter(false);
    }

private:
    // One row from 360 wide: the amount at the start, the buttons at the end;
    // narrower, the amount above the buttons. Labels longer than the English
    // ones ("Artikel hinzufügen", "Verkauf abschließen") keep whole:
    // the row gives way to the stack, and buttons that still do not fit side
    // by side stand one above the other.
    void layoutFooter(bool force) {
        // Worked through with buttons 278 wide together, gap included, and an amount of 90: the
        // row needs 90 + 16 + 278 = 384. A footer 400 wide gets the row; 370 passes the 360 limit
        // but not the 384, so it gets the stack; 260 cannot hold the buttons side by side and gets
        // the column.
        const int width = m_footer->width();
        const int buttons = m_add->sizeHint().width() + 8 + m_close->sizeHint().width();
        const int amount = m_amount->fontMetrics().horizontalAdvance(m_amount->text());
        const FooterShape shape = width >= 360 && amount + 16 + buttons <= width ? FooterShape::row
                                  : buttons <= width                             ? FooterShape::stacked
                                                                                 : FooterShape::column;
        // Most resizes keep the shape, so the layout is rebuilt only when a limit is crossed.
        if (!force && shape == m_footerShape) return;
        m_footerShape = shape;
        // A widget holds one layout at a time, so the old one must go before a new one is set on
        // m_footer. Deleting a layout also deletes the layouts nested in it but not the widgets;
        // the amount and the buttons remain children of m_footer and are added again below.
        delete m_footer->layout();
        QBoxLayout* buttonBox =
            shape == FooterShape::column ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
        buttonBox->setSpacing(8);
        buttonBox->addWidget(m_add, 0, shape == FooterShape::column ? Qt::AlignTrailing : Qt::Alignment());
        buttonBox->addWidget(m_close, 0, shape == FooterShape::column ? Qt::AlignTrailing : Qt::Alignment());
        if (shape == FooterShape::row) {
            auto* row = new QHBoxLayout(m_footer);
            row->setContentsMargins(0, 0, 0, 0);
            // The stretch gives the amount all the spare width, which moves the buttons to the end
            // of the row.
            row->addWidget(m_amount, 1);
            row->addLayout(buttonBox);
        } else {
            auto* stack = new QVBoxLayout(m_footer);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->addWidget(m_amount);
            auto* end = new QHBoxLayout;
            end->addStretch(1);
            end->addLayout(buttonBox);
            stack->addLayout(end);
        }
    }

    // Draws the lines anew from the watched value, in three cases tested in this order: a settled
    // error, no value yet, then the previews. The error comes first, so it replaces the lines even
    // if older previews are still held. While a reload is running the error is passed over, and
    // the bar or the held previews show instead.
    void showLines() {
        clearLayout(m_lines);
        const auto& value = m_previews.value();
        const auto* previews = value.valueOrNull();
        if (value.hasError() && !value.isLoading()) {
            // The error box has the same height of 72 as the loading box, so the card does not
            // jump when one replaces the other.
            auto* box = busyBox(this, 72, false);
            box->setObjectName(QStringLiteral("openOrderLinesError"));
            box->layout()->addWidget(new AppIconView(
                AppIconKind::errorCircle, 24, [](const AppThemeData& t) { return t.colors.error; }, box));
            m_lines->addWidget(box);
            return;
        }
        if (!previews) {
            m_lines->addWidget(busyBox(this, 72, true));
            return;
        }
        for (const OpenOrderLinePreview& preview : *previews) {
            auto* row = new QWidget(this);
            row->setObjectName(QStringLiteral("openOrderLine"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            auto* quantity = plainLabel(QString::number(preview.quantity) + QChar(0x00D7), row);
            quantity->setObjectName(QStringLiteral("openOrderLineQuantity"));
            quantity->setFixedWidth(28);
            QFont bold = appTheme().text(AppTextStyle::bodyMedium).font();
            bold.setBold(true);
            quantity->setFont(bold);
            line->addWidget(quantity);
            auto* name = plainLabel(preview.displayName, row);
            name->setObjectName(QStringLiteral("openOrderLineName"));
            // The name is the part of the row that gives way: it is cut down to 40 at the
            // narrowest, while the quantity keeps its fixed width and the badges their own size.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            name->setMinimumWidth(40);
            // Latin names on an Arabic page still start beside the quantity.
            alignToReadingStart(name);
            line->addWidget(name, 1);
            auto* badges = new QHBoxLayout;
            badges->setSpacing(4);
            // Counts appear only when the line is split over several statuses. Two of one status
            // and one of another give 2× and 1× before their badges; a line with a single status
            // shows just the badge.
            const bool counted = preview.statusQuantities.size() > 1;
            for (const auto& [status, count] : preview.statusQuantities) {
                if (counted) {
                    auto* countLabel = plainLabel(QString::number(count) + QChar(0x00D7), row);
                    countLabel->setObjectName(QStringLiteral("openOrderStatusCount"));
                    styleLabel(countLabel, appTheme().text(AppTextStyle::labelSmall),
                               appTheme().colors.onSurfaceVariant);
                    badges->addWidget(countLabel);
                }
                badges->addWidget(new KitchenStatusBadge(status, true, row));
            }
            line->addLayout(badges);
            m_lines->addWidget(row);
        }
    }

    std::function<void()> m_onTap;
    Watch<QList<OpenOrderLinePreview>> m_previews;
    QVBoxLayout* m_lines;
    QWidget* m_footer;
    QLabel* m_amount;
    AppButton* m_add;
    AppButton* m_close;
    // The value none stands for a footer not yet arranged. layoutFooter never computes it, so it
    // differs from any shape the first call can find.
    enum class FooterShape { none, row, stacked, column };
    FooterShape m_footerShape = FooterShape::none;
};

} // namespace

// Both values depend on the screen's width, and both change at 720: 719 gives one column with
// margins of 16, 720 gives two columns with 24. At 1200 a third column is added and the margin
// stays 24.
OpenOrdersGridLayout openOrdersGridLayoutFor(int width) {
    OpenOrdersGridLayout layout;
    layout.columns = width >= 1200 ? 3 : width >= 720 ? 2 : 1;
    layout.sideMargin = width >= 720 ? 24 : 16;
    return layout;
}

// Text for the count in the title bar. Zero or less gives nothing, which sync takes as the sign to
// hide the count; 99 stays "99" and 100 becomes "99+".
std::optional<QString> openOrdersBadgeText(int count) {
    if (count <= 0) return std::nullopt;
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// Builds the title bar and the five pages of the stack, then starts listening. The widgets must
// all exist before screenReady, because once isScreenReady is true a change of language or theme
// runs sync, which uses them. The last call to follow reads the business and the staff for the
// first time and picks the first page.
OpenOrdersScreen::OpenOrdersScreen(AppScope& scope, ShellSession& session, Actions actions, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("openOrdersScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The back button is shown only when the caller gave a back action, so the handler below never
    // calls an empty function.
    m_titleBar = new AppTitleBar(QStringLiteral("openOrders"),
                                 m_actions.back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    if (m_actions.back) connect(m_titleBar, &AppTitleBar::backRequested, this, [this] { m_actions.back(); });
    m_count = new QWidget(m_titleBar);
    m_count->setObjectName(QStringLiteral("openOrdersCount"));
    auto* countRow = new QHBoxLayout(m_count);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(2);
    countRow->addWidget(new AppIconView(
        AppIconKind::roomService, 24, [](const AppThemeData& t) { return t.colors.onSurface; }, m_count));
    m_countText = plainLabel(QString(), m_count);
    m_countText->setObjectName(QStringLiteral("openOrdersBadge"));
    countRow->addWidget(m_countText, 0, Qt::AlignTop);
    m_titleBar->addAction(m_count);
    m_refresh = new AppIconButton(AppIconKind::refresh, m_titleBar);
    m_refresh->setObjectName(QStringLiteral("openOrdersRefresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, &OpenOrdersScreen::refresh);
    m_titleBar->addAction(m_refresh);
    m_titleBar->addAction(new StaffAccountMenuButton(session));
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_noBusiness = plainLabel(QString(), m_stack);
    m_noBusiness->setObjectName(QStringLiteral("openOrdersNoBusiness"));
    m_noBusiness->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_noBusiness);
    m_loading = busyBox(m_stack, 200, true);
    // busyBox fixes the height, but this page has to fill the stack. Resetting the minimum and the
    // maximum undoes that.
    m_loading->setMinimumHeight(0);
    m_loading->setMaximumHeight(QWIDGETSIZE_MAX);
    m_stack->addWidget(m_loading);
    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);
    m_empty = new QWidget(m_stack);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new AppIconView(
            AppIconKind::table, 72, [](const AppThemeData& t) { return t.colors.outline; }, m_empty),
        0, Qt::AlignHCenter);
    m_emptyText = plainLabel(QString(), m_empty);
    m_emptyText->setObjectName(QStringLiteral("openOrdersEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_stack->addWidget(m_empty);

    // The overview line over the order cards; only the cards on screen exist,
    // each with its own watch of its lines.
    m_scroll = new AppListView(m_stack);
    m_scroll->setObjectName(QStringLiteral("openOrdersList"));
    m_scroll->setSpacing(16);
    m_scroll->setHeaderSpacing(16);
    m_scroll->setNaturalHeights(true);
    m_scroll->setModel(&m_rows);
    // Runs whenever the list needs a card. m_business must hold a value by then; rebuildCards sets
    // rows only after checking that. The order is copied into the three callbacks, so each card
    // acts on the order as it was when the card was made, whatever happens to the row later.
    m_scroll->setRowFactory([this](int row) -> QWidget* {
        const SaleEntity order = m_rows.at(row);
        return new OpenOrderCard(
            m_scope, order, *m_business, [this, order] { openDetail(order); },
            [this, order] { closeOrder(order); }, [this, order] { addItems(order); }, m_scroll->viewport());
    });
    auto* overviewBox = new QWidget;
    auto* overview = new QHBoxLayout(overviewBox);
    overview->setContentsMargins(0, 0, 0, 0);
    overview->setSpacing(8);
    overview->addWidget(new AppIconView(
        AppIconKind::roomService, 28, [](const AppThemeData& t) { return t.colors.primary; }, overviewBox));
    m_overviewTitle = plainLabel(QString(), overviewBox);
    overview->addWidget(m_overviewTitle);
    m_overviewCount = plainLabel(QString(), overviewBox);
    m_overviewCount->setObjectName(QStringLiteral("openOrdersOverviewCount"));
    overview->addWidget(m_overviewCount);
    overview->addStretch(1);
    m_scroll->setHeader(overviewBox);
    m_stack->addWidget(m_scroll);

    connect(&session, &ShellSession::changed, this, &OpenOrdersScreen::follow);
    m_businessWatch = scope[effectiveBusinessProvider].watch([this](const auto&) { follow(); });
    screenReady();
    follow();
}

OpenOrdersScreen::~OpenOrdersScreen() = default;

// Works out whose orders to show, from the business and the signed-in staff member, and swaps the
// list watch when that changes. It runs for every session or business change, also for those that
// leave the key as it was.
void OpenOrdersScreen::follow() {
    const auto* business = m_businessWatch.value().usableValue();
    // Two kinds of absence end up as nullopt here: no usable value yet, and a value saying there
    // is no business. sync tells them apart by asking m_businessWatch whether it is still loading.
    m_business = business ? *business : std::nullopt;
    m_cardsStale = true; // cards hold the business they were made with
    std::optional<OpenOrdersKey> key;
    if (m_business) {
        const std::optional<StaffEntity> staff = m_session.currentStaff();
        key = OpenOrdersKey{m_business->id, staff ? openOrdersUserIdFor(*staff) : std::nullopt};
    }
    // With an unchanged key the existing watch stays, so new details of the same business do not
    // restart the list. Without a key the old watch is dropped and none replaces it, which leads
    // sync to the loading or the no-business page.
    if (key != m_key || (key && !m_orders)) {
        m_key = key;
        m_orders.reset();
        if (m_key) m_orders = m_scope[openOrdersProvider].watch(*m_key, [this](const auto&) { sync(); });
    }
    sync();
}

// Chooses the page from the current state and can be called at any time. The order of the tests
// matters: first the key, then a usable list, and only without one the error or the loading page.
// An error is therefore not shown as long as a usable list is there.
void OpenOrdersScreen::sync() {
    m_refresh->setVisible(bool(m_key));
    if (!m_key || !m_orders) {
        m_count->hide();
        // The business is still being read: no "none selected" flash.
        const bool reading = m_businessWatch && m_businessWatch.value().isLoading();
        m_stack->setCurrentWidget(reading ? m_loading : static_cast<QWidget*>(m_noBusiness));
        return;
    }
    const auto& value = m_orders.value();
    const QList<SaleEntity>* orders = value.usableValue();
    if (!orders) {
        m_count->hide();
        if (value.hasError() && !value.isLoading()) {
            // The earlier panel is removed first, or every failed retry would add another below
            // it. The key is copied into the retry, so the button reloads the list that failed
            // even if m_key has changed since.
            clearLayout(m_errorHolder->layout());
            const OpenOrdersKey key = *m_key;
            m_errorHolder->layout()->addWidget(new AppErrorPanel(
                value.error()->message, [this, key] { m_scope[openOrdersProvider].invalidate(key); },
                m_errorHolder));
            m_stack->setCurrentWidget(m_errorHolder);
        } else {
            m_stack->setCurrentWidget(m_loading);
        }
        return;
    }
    const std::optional<QString> badge = openOrdersBadgeText(int(orders->size()));
    m_count->setVisible(bool(badge));
    m_countText->setText(badge.value_or(QString()));
    // This must come before the return for an empty list: when the order being paid was the last
    // open one, the empty list is exactly what the dialog has to hear about.
    followPayment();
    if (orders->isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_stack->setCurrentWidget(m_scroll);
    rebuildCards();
}

// Passes the current balance of the order being paid to the open payment dialog. A list that is
// still loading is skipped, since it may be out of date and an order missing from it would prove
// nothing. If the balance is now 1500, the dialog gets 1500; if the order has left the list, it
// gets nullopt.
void OpenOrdersScreen::followPayment() {
    const QList<SaleEntity>* orders = m_orders ? m_orders.value().usableValue() : nullptr;
    if (!m_paying || !orders || m_orders.value().isLoading()) return;
    // Gone from the open orders: closed, or taken away, elsewhere.
    const auto order = std::find_if(orders->begin(), orders->end(),
                                    [this](const SaleEntity& open) { return open.id == m_payingOrder; });
    m_paying->follow(order == orders->end() ? std::nullopt : std::optional(order->balanceAmount));
}

// Brings the rows, the columns and the padding in line with the list and the width. New columns or
// margins mark the cards stale, as do a new language, theme or business; without such a mark the
// call costs no more than the changed orders.
void OpenOrdersScreen::rebuildCards() {
    const QList<SaleEntity>* orders = m_orders ? m_orders.value().usableValue() : nullptr;
    if (!orders || !m_business) return;
    const OpenOrdersGridLayout layout = openOrdersGridLayoutFor(width());
    if (layout.columns != m_layout.columns || layout.sideMargin != m_layout.sideMargin) m_cardsStale = true;
    m_layout = layout;
    m_scroll->setPadding({m_layout.sideMargin, 16, m_layout.sideMargin, 24});
    m_scroll->setColumns(m_layout.columns);
    m_overviewCount->setText(QString::number(orders->size()));
    // The list makes cards only for orders that came, went or changed; texts,
    // colours and the layout are taken when a card is made, so a change of
    // those makes every card again.
    m_rows.setRows(*orders);
    if (!m_cardsStale) return;
    m_cardsStale = false;
    m_scroll->rebuildRows();
}

// Makes an order's previews and the whole list load again. Both are needed because they come from
// separate providers: a refreshed list alone would leave old lines on the card. Without a key
// there is no list to reload, only the previews.
void OpenOrdersScreen::invalidateOrder(const QString& saleId) {
    m_scope[openOrderLinePreviewsProvider].invalidate(saleId);
    if (m_key) m_scope[openOrdersProvider].invalidate(*m_key);
}

// Opens the order through the caller's action if there is one, otherwise as a page on the
// surrounding shell. The detail page does not report whether it changed anything, so the order is
// reloaded each time it closes. The screen may be gone by then, hence the QPointer.
void OpenOrdersScreen::openDetail(const SaleEntity& order) {
    QPointer<OpenOrdersScreen> self = this;
    const QString saleId = order.id;
    auto onClosed = [self, saleId] {
        if (self) self->invalidateOrder(saleId);
    };
    if (m_actions.openDetail) {
        // The move empties onClosed, so this branch has to return before the shell path below,
        // which needs it.
        m_actions.openDetail(saleId, std::move(onClosed));
        return;
    }
    RoleBasedShell* shell = RoleBasedShell::of(this);
    if (!shell) return;
    // The back action runs long after this method has ended, so it checks through the guard that
    // the shell still exists.
    QPointer<RoleBasedShell> guard = shell;
    SaleDetailScreen::Actions actions;
    actions.back = [guard, onClosed] {
        if (guard) guard->popPage();
        onClosed();
    };
    shell->pushPage(new SaleDetailScreen(m_scope, m_session, saleId, std::move(actions)));
}

// Like openDetail, but the page reports whether items were stored, so leaving it without adding
// anything causes no reload.
void OpenOrdersScreen::addItems(const SaleEntity& order) {
    if (!m_business) return;
    QPointer<OpenOrdersScreen> self = this;
    const QString saleId = order.id;
    auto done = [self, saleId](bool added) {
        if (added && self) self->invalidateOrder(saleId);
    };
    if (m_actions.addItems) {
        m_actions.addItems(*m_business, order, std::move(done));
        return;
    }
    pushAddOrderItems(m_scope, this, *m_business, order, std::move(done));
}

// Closes an order in steps: load the payment methods, ask for the payment, store it, then show the
// receipt. A failure before or during storing ends the run with a message and leaves the list
// alone.
void OpenOrdersScreen::closeOrder(const SaleEntity& order) {
    if (!m_business) return;
    // The lambda captures nothing and takes its data as parameters, because parameters are copied
    // into the coroutine frame while captures would die with the lambda object at the first
    // suspension. The copied order also survives the removal of its card. After each co_await,
    // self can be null and must be checked before use.
    spawnGuarded([](QPointer<OpenOrdersScreen> self, BusinessEntity business,
                    SaleEntity order) -> QCoro::Task<void> {
        // Taken before the first suspension, so later steps can reach the providers without going
        // through self. The scope itself must outlive the coroutine.
        AppScope& scope = self->m_scope;
        QStringList names;
        try {
            auto methods =
                watched(scope[paymentMethodRepositoryProvider].read()->listActiveForBusiness(business.id));
            const QList<PaymentMethodEntity> active = co_await std::move(methods);
            for (const PaymentMethodEntity& method : active)
                names << method.name;
        } catch (...) {
            const QString error = errorText(std::current_exception());
            if (self) AppSnackBar::error(self, textsFor(self).couldNotLoadPaymentMethods(error));
            co_return;
        }
        if (!self) co_return;
        // A business without active payment methods can still close its orders: the dialog then
        // offers cash alone.
        if (names.isEmpty()) names << textsFor(self).cash();
        auto dialog =
            showCloseOrderPaymentDialog(self, business.currency, names, order.balanceAmount,
                                        scope.scheduler(), [self, id = order.id](ClearBalanceDialog& open) {
                                            if (!self) return;
                                            self->m_paying = &open;
                                            self->m_payingOrder = id;
                                            self->followPayment();
                                        });
        const auto parts = co_await std::move(dialog);
        if (!parts || !self) co_return;
        // Read after the dialog, so the sale is stored under whoever is signed in when the payment
        // is confirmed; with nobody signed in, no staff id is passed.
        const std::optional<StaffEntity> staff = self->m_session.currentStaff();
        // Holds the error text until the check of self below, which success and failure share.
        std::optional<QString> failure;
        try {
            auto closing = watched(scope[salesRepositoryProvider].read()->closeOpenOrder(
                business.id, *parts, order.id, staff ? std::optional<QString>(staff->id) : std::nullopt));
            co_await std::move(closing);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (!self) co_return;
        const AppLocalizations texts = textsFor(self);
        if (failure) {
            AppSnackBar::error(self, texts.couldNotCloseSale(*failure));
            co_return;
        }
        AppSnackBar::success(self, texts.orderClosedSuccessfully());
        // Done before the receipt is awaited, so the list does not wait for the receipt to be
        // finished with.
        self->invalidateOrder(order.id);
        // By now the sale is closed, so trouble with the receipt has its own handler: it gives a
        // general error instead of saying that the sale could not be closed, and undoes nothing.
        try {
            const StoredReceiptSources sources{
                scope[salesRepositoryProvider].read(), scope[productRepositoryProvider].read(),
                scope[staffRepositoryProvider].read(), scope.appConfigProvider()};
            auto receipt = showSavedSaleReceipt(business, self, sources, order.id);
            co_await std::move(receipt);
        } catch (...) {
            const QString error = errorText(std::current_exception());
            if (self) AppSnackBar::error(self, texts.unexpectedError(error));
        }
    }(this, *m_business, order));
}

// Reloads the list and the line previews of each order in it. Invalidating the list alone would
// leave unchanged orders with their old lines. If no list has been read yet, only the list is
// asked for again.
void OpenOrdersScreen::refresh() {
    if (!m_key) return;
    m_scope[openOrdersProvider].invalidate(*m_key);
    const QList<SaleEntity>* orders = m_orders ? m_orders.value().valueOrNull() : nullptr;
    if (!orders) return;
    for (const SaleEntity& order : *orders)
        m_scope[openOrderLinePreviewsProvider].invalidate(order.id);
}

QString OpenOrdersScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_noBusiness) return QStringLiteral("noBusiness");
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorHolder) return QStringLiteral("error");
    if (current == m_empty) return QStringLiteral("empty");
    return QStringLiteral("grid");
}

// Asks whether the count would show if the screen did, rather than isVisible, so the answer is
// also right while the screen itself is hidden.
std::optional<QString> OpenOrdersScreen::badgeText() const {
    if (!m_count->isVisibleTo(this)) return std::nullopt;
    return m_countText->text();
}

// Reads the rows and not the card widgets, since orders scrolled out of view have no card.
QStringList OpenOrdersScreen::cardTitles() const {
    QStringList titles;
    for (const SaleEntity& order : m_rows.rows())
        titles << QStringLiteral("#") + order.saleNumber;
    return titles;
}

void OpenOrdersScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setTitle(texts.openOrders());
    m_refresh->setLabel(texts.refresh());
    m_noBusiness->setText(texts.noBusinessSelected());
    m_emptyText->setText(texts.noOpenOrders());
    m_overviewTitle->setText(texts.openOrders());
    // Cards took their texts when they were made, so they must all be built again. Before the
    // screen is ready the mark is enough, as the first follow at the end of the constructor calls
    // sync anyway.
    m_cardsStale = true;
    if (isScreenReady()) sync();
}

void OpenOrdersScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_noBusiness, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_emptyText, theme.text(AppTextStyle::titleMedium), theme.colors.onSurfaceVariant);
    QFont bold = theme.text(AppTextStyle::titleLarge).font();
    bold.setBold(true);
    m_overviewTitle->setFont(bold);
    m_countText->setStyleSheet(
        QStringLiteral(
            "QLabel { background: %1; color: %2; border-radius: 8px; padding: 0px 5px; font-weight: bold; }")
            .arg(theme.colors.error.name(), theme.colors.onError.name()));
    m_overviewCount->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px; "
                       "font-weight: bold; }")
            .arg(theme.colors.secondaryContainer.name(), theme.colors.onSecondaryContainer.name()));
    m_cardsStale = true;
    if (isScreenReady()) sync(); // cards take their colours when built
}

// Rebuilds only when the new width crosses a limit: 719 to 720 does, 800 to 900 does not. With
// another page showing nothing is done, because sync calls rebuildCards when the list returns and
// the width is measured again there.
void OpenOrdersScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    if (!isScreenReady() || m_stack->currentWidget() != m_scroll) return;
    const OpenOrdersGridLayout layout = openOrdersGridLayoutFor(width());
    if (layout.columns != m_layout.columns || layout.sideMargin != m_layout.sideMargin) rebuildCards();
}

} // namespace quorvane

#include "moc_open_orders_screen.cpp"
