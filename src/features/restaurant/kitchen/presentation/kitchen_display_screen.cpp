/*
 * Shows the kitchen display: a queue whose cards can move items forward and a history that is for
 * reading. The screen follows the effective business id, watches two live lists for it and hands
 * their values to two item views, which show cards, a busy bar, an error or an empty text. A
 * button press goes through the controller to the repository; the controller's changed signal
 * refreshes the busy state, and the new status arrives through the watch.
 */
#include "features/restaurant/kitchen/presentation/kitchen_display_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/utils/local_time_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_flow_layout.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_tab_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/restaurant/kitchen/kitchen_providers.h"
#include "features/restaurant/kitchen/presentation/kitchen_display_controller.h"
#include "features/restaurant/kitchen/presentation/kitchen_status_badge.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Compared with the window's width, not the card's, so narrow and compact can differ: a page of
// 1100 has three cards of 345, whose headers are compact while their rows keep the larger sizes.
constexpr int kNarrowWindow = 600;

// The held rows in the state the window is in.
AsyncValue<QList<KitchenOrderItem>> heldRows(const AsyncValue<WindowedList<KitchenOrderItem>>& value) {
    using Rows = AsyncValue<QList<KitchenOrderItem>>;
    // The state is put together again because the view wants the rows without their window: first
    // the value, then the error, then the loading mark.
    Rows rows = value.hasValue() ? Rows::data(value.value().rows) : Rows::loading();
    if (value.hasError()) rows = rows.withError(*value.error());
    // A first load is already covered by loading() above; a load that runs over an older value or
    // error needs its own mark, and reloading stays apart from refreshing.
    if (value.isLoading() && (value.hasValue() || value.hasError()))
        rows = value.isReloading() ? rows.reloading() : rows.refreshing();
    return rows;
}

// The colour is passed as a plain value, so the label keeps it until it is styled again or
// replaced.
QLabel* styled(const QString& text, AppTextStyle style, const QColor& color, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    styleLabel(label, appTheme().text(style), color);
    return label;
}

// An icon and a one-line label, cut with an ellipsis past its width.
class KitchenHeaderChip : public QWidget {
public:
    // The label is kept whole and cut only while painting, so label() and the accessible name give
    // the full text.
    KitchenHeaderChip(AppIconKind icon, const QString& label, bool compact, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_label(label)
        , m_maxWidth(compact ? 210 : 260) {
        setObjectName(QStringLiteral("kitchenHeaderChip"));
        setFont(appTheme().text(AppTextStyle::labelMedium).font());
        setAccessibleName(label);
        // Maximum lets a layout squeeze the chip below its size hint but not stretch it beyond.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QString label() const { return m_label; }
    QSize sizeHint() const override {
        // Icon, gap and padding as painted, with room for the text's overhang.
        const int natural = 10 + 22 + fontMetrics().horizontalAdvance(m_label) + 4 + 10;
        // A text 100 wide gives 10 + 22 + 100 + 4 + 10 = 146. One of 300 would need 346 and is
        // held at 260, or at 210 when compact.
        return {std::min(natural, m_maxWidth), 28};
    }
    // At 48 the padding takes 20 and the icon with its gap 22, which leaves 6 for the text.
    QSize minimumSizeHint() const override { return {48, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& c = appTheme().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surfaceContainerHigh);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRect content = rect().adjusted(10, 0, -10, 0);
        // QRect::right() is the last pixel inside the rectangle, so right() - 15 places a 16 px
        // icon flush with the content's end.
        const QRect icon(rtl ? content.right() - 15 : content.left(), (height() - 16) / 2, 16, 16);
        paintAppIcon(p, icon, m_icon, c.onSurfaceVariant, layoutDirection());
        if (rtl)
            content.setRight(content.right() - 22);
        else
            content.setLeft(content.left() + 22);
        p.setPen(c.onSurface);
        p.drawText(content, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   fontMetrics().elidedText(m_label, Qt::ElideRight, content.width()));
    }

private:
    AppIconKind m_icon;
    QString m_label;
    int m_maxWidth;
};

// The quantity followed by "×" on the primary container colour.
class QuantityTile : public QWidget {
public:
    QuantityTile(qint64 quantity, int size, QWidget* parent)
        : QWidget(parent)
        , m_text(QString::number(quantity) + QChar(0x00D7)) {
        setObjectName(QStringLiteral("kitchenItemQuantity"));
        setAccessibleName(m_text);
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.primaryContainer);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        QFont heavy = theme.text(AppTextStyle::labelLarge).font();
        heavy.setWeight(QFont::Black);
        p.setFont(heavy);
        p.setPen(theme.colors.onPrimaryContainer);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// next follows some current status, so it is never "new", and the last return is left for
// "completed".
QString actionLabel(const QString& next, const AppLocalizations& texts) {
    if (next == KitchenItemStatus::preparing) return texts.kitchenMarkPreparing();
    if (next == KitchenItemStatus::ready) return texts.kitchenMarkReady();
    return texts.kitchenMarkCompleted();
}

// Builds one item's row: quantity, name and status badge on a line, with the advance button below
// where one applies. The row is not updated afterwards; a changed item gets a new card.
QWidget* itemRow(const KitchenOrderItem& item, bool inFlight, const KitchenItemsView::Advance& advance,
                 bool narrow, const AppLocalizations& texts, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("kitchenItemRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(new QuantityTile(item.quantity, narrow ? 30 : 34, row));
    auto* name = plainLabel(item.productName, row);
    name->setObjectName(QStringLiteral("kitchenItemName"));
    name->setWordWrap(true);
    // Latin names on an Arabic page still start beside the quantity.
    alignToReadingStart(name);
    QFont bold = appTheme().text(AppTextStyle::titleSmall).font();
    bold.setBold(true);
    name->setFont(bold);
    // The name alone takes the spare width, which puts the badge at the far end of the row.
    line->addWidget(name, 1);
    line->addWidget(new KitchenStatusBadge(item.status, narrow, row));
    column->addLayout(line);
    const std::optional<QString> next = item.nextStatus();
    // The history passes an empty action and a completed item has no next status, so neither gets
    // a button.
    if (advance && next) {
        auto* button = new AppButton(actionLabel(*next, texts), AppButton::Variant::filled, row);
        button->setObjectName(QStringLiteral("kitchenAdvance"));
        button->setFixedHeight(narrow ? 34 : 38);
        button->setIconAfterText(false);
        // The arrow is made for one reading direction. A change of direction needs a new row,
        // which changeEvent brings about by raising the look epoch.
        button->setIcon(appIcon(AppIconKind::arrowForward, appTheme().filledButton.foreground,
                                parent ? parent->layoutDirection() : Qt::LeftToRight));
        // The in-flight flag is part of the card's signature, so the card is made again when the
        // write starts and when it ends.
        button->setBusy(inFlight);
        button->setEnabled(!inFlight);
        // The handler owns copies of the action and the item, so a click sends the item as this
        // card shows it. With the row as context, the connection ends when the row is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, row, [advance, item] { advance(item); });
        column->addWidget(button, 0, Qt::AlignTrailing);
    }
    return row;
}

// The holder's left margin makes the indent: 0 below the header, 16 between items.
QWidget* divider(QWidget* parent, int indent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(indent, 0, 0, 0);
    auto* line = new QFrame(holder);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(appTheme().colors.outlineVariant.name()));
    layout->addWidget(line);
    return holder;
}

// The card of one sale: a header, then a row for each item. The group must hold at least one item,
// since the header reads the first; groupKitchenItemsBySale creates each group with one.
class KitchenOrderCard : public AppCard {
public:
    KitchenOrderCard(const KitchenOrderGroup& group, const QSet<QString>& inFlight,
                     const KitchenItemsView::Advance& advance, bool compact, bool narrow,
                     const AppLocalizations& texts, const QLocale& locale, QWidget* parent)
        : AppCard(parent) {
        setObjectName(QStringLiteral("kitchenOrderCard"));
        // The items of a group share their sale, so its number, time, table and sender can be read
        // from any of them.
        const KitchenOrderItem& first = group.items.first();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 4);
        column->setSpacing(0);

        auto* header = new QWidget(this);
        header->setObjectName(compact ? QStringLiteral("kitchenCompactHeader")
                                      : QStringLiteral("kitchenWideHeader"));
        auto* number = plainLabel(QStringLiteral("#") + first.saleNumber, header);
        number->setObjectName(QStringLiteral("kitchenOrderNumber"));
        alignToReadingStart(number);
        QFont heavy = appTheme().text(AppTextStyle::titleMedium).font();
        heavy.setWeight(QFont::Black);
        number->setFont(heavy);
        auto* time = styled(shortDateTimeText(first.createdAt, locale), AppTextStyle::bodySmall,
                            appTheme().colors.onSurfaceVariant, header);
        time->setObjectName(QStringLiteral("kitchenOrderTime"));
        QList<QWidget*> chips;
        // The label can be present but empty, because a table's name wins even when it is empty;
        // such a label gets no chip.
        if (first.tableLabel && !first.tableLabel->isEmpty())
            chips << new KitchenHeaderChip(AppIconKind::table, *first.tableLabel, compact, header);
        if (first.senderName && !first.senderName->isEmpty())
            chips << new KitchenHeaderChip(AppIconKind::person, texts.orderSentBy(*first.senderName), compact,
                                           header);
        auto* headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(16, 12, 16, 12);
        // The compact header has number and time on one line and the chips in a flow below. The
        // wide one lets number and chips share a flow and keeps the time at the end.
        if (compact) {
            headerColumn->setSpacing(5);
            auto* top = new QHBoxLayout;
            top->addWidget(number, 1);
            top->addWidget(time);
            headerColumn->addLayout(top);
            if (!chips.isEmpty()) {
                // The flow is made without a parent because addLayout hands it to the header's
                // layout.
                auto* flow = new AppFlowLayout(nullptr, 6);
                for (QWidget* chip : chips)
                    flow->addWidget(chip);
                headerColumn->addLayout(flow);
            }
        } else {
            auto* top = new QHBoxLayout;
            top->setSpacing(8);
            auto* run = new AppFlowLayout(nullptr, 8);
            run->addWidget(number);
            for (QWidget* chip : chips)
                run->addWidget(chip);
            // The stretch goes to the flow, so number and chips wrap within the width that the
            // time label leaves.
            top->addLayout(run, 1);
            top->addWidget(time, 0, Qt::AlignVCenter);
            headerColumn->addLayout(top);
        }
        column->addWidget(header);
        column->addWidget(divider(this, 0));
        for (qsizetype i = 0; i < group.items.size(); ++i) {
            const KitchenOrderItem& item = group.items[i];
            column->addWidget(itemRow(item, inFlight.contains(item.itemId), advance, narrow, texts, this));
            // Dividers stand between items and not after the last: three items get two.
            if (i + 1 < group.items.size()) column->addWidget(divider(this, 16));
        }
    }
};

} // namespace

// Builds the four pages once; later calls switch between them. The retry action goes to each error
// panel, and advance may be empty, which leaves the cards without buttons.
KitchenItemsView::KitchenItemsView(QString emptyText, std::function<void()> retry, Advance advance,
                                   QWidget* parent)
    : QWidget(parent)
    , m_retry(std::move(retry))
    , m_advance(std::move(advance)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_loading = new QWidget(m_stack);
    auto* busy = new QProgressBar(m_loading);
    // An empty range from 0 to 0 makes QProgressBar show a moving busy bar instead of a share
    // done.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    (new QVBoxLayout(m_loading))->addWidget(busy, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    // This page has a layout but no content until rebuild puts an error panel into it.
    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);

    m_empty = new QWidget(m_stack);
    m_empty->setObjectName(QStringLiteral("kitchenEmptyState"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(32, 32, 32, 32);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new AppIconView(
            AppIconKind::soupKitchen, 56, [](const AppThemeData& t) { return t.colors.outline; }, m_empty),
        0, Qt::AlignHCenter);
    m_emptyText = plainLabel(emptyText, m_empty);
    m_emptyText->setObjectName(QStringLiteral("kitchenEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_stack->addWidget(m_empty);

    // Only the order cards on screen exist; a card whose items changed is made again.
    m_scroll = new AppListView(m_stack);
    m_scroll->setObjectName(QStringLiteral("kitchenOrders"));
    m_scroll->setPadding({16, 16, 16, 16});
    m_scroll->setSpacing(16);
    m_scroll->setNaturalHeights(true);
    m_scroll->setModel(&m_cards);
    // The factory reads the view's fields at the moment a card is made, so rebuild must set the
    // compact and narrow flags before it hands over new rows.
    m_scroll->setRowFactory([this](int row) {
        // Made on the viewport: the card reads the page's direction as it is built.
        return new KitchenOrderCard(m_cards.at(row).group, m_inFlight, m_advance, m_compact, m_narrow,
                                    textsFor(this), locale(), m_scroll->viewport());
    });
    m_stack->addWidget(m_scroll);
    // This label lives as long as the view, unlike those in the cards, so changeEvent styles it
    // again when the palette changes.
    styleLabel(m_emptyText, appTheme().text(AppTextStyle::titleMedium), appTheme().colors.onSurfaceVariant);
}

void KitchenItemsView::setEmptyText(const QString& text) {
    m_emptyText->setText(text);
}

// Both values are stored before the rebuild, because the signatures and the row factory read the
// in-flight set from the member.
void KitchenItemsView::setItems(const AsyncValue<QList<KitchenOrderItem>>& items,
                                const QSet<QString>& inFlight) {
    m_items = items;
    m_inFlight = inFlight;
    rebuild();
}

// rebuild and resizeEvent both measure through this method, so they come to the same column count
// for the same size.
int KitchenItemsView::availableWidth() const {
    return width();
}

// Picks the page for the held value and, when there are items, gives the list one row per sale
// with a signature of its look. It runs for new data, resizes and changes of look, so a card that
// has not changed must get the same signature again.
void KitchenItemsView::rebuild() {
    const QList<KitchenOrderItem>* items = m_items.valueOrNull();
    // A settled error takes the page even when rows are held. While a retry runs, held rows stay
    // in view, and without rows the busy bar shows instead of the old error.
    if (!items || (m_items.hasError() && !m_items.isLoading())) {
        if (m_items.hasError() && !m_items.isLoading()) {
            // The holder and its layout outlive each error, so the former panel is cleared before
            // the new one goes in.
            clearLayout(m_errorHolder->layout());
            m_errorHolder->layout()->addWidget(
                new AppErrorPanel(m_items.error()->message, m_retry, m_errorHolder));
            m_stack->setCurrentWidget(m_errorHolder);
        } else {
            m_stack->setCurrentWidget(m_loading);
        }
        return;
    }
    if (items->isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    const AppLocalizations texts = textsFor(this);
    const int width = availableWidth();
    m_columns = kitchenColumnsFor(width);
    // A width of 1000 has two columns and cards of (1000 - 32 - 16) / 2 = 476, below 480 and so
    // compact; at 1010 the cards are 481 and get the wide header.
    m_compact = kitchenHeaderIsCompact(kitchenCardWidth(width, m_columns));
    m_narrow = window() ? window()->width() < kNarrowWindow : width < kNarrowWindow;
    // These settings shape all cards alike and open each signature. Compact, not narrow, language
    // value 0, epoch 2 and 3 columns give "100:2:3|".
    const QString look = QStringLiteral("%1%2%3:%4:%5|")
                             .arg(int(m_compact))
                             .arg(int(m_narrow))
                             .arg(int(texts.appLanguage()))
                             .arg(m_lookEpoch)
                             .arg(m_columns);
    const QList<KitchenOrderGroup> groups = groupKitchenItemsBySale(*items);
    QStringList signatures;
    signatures.reserve(groups.size());
    for (const KitchenOrderGroup& group : groups) {
        // A value that the card draws has to be part of its signature, or a change in that value
        // alone would leave the old card standing.
        QString signature = look;
        for (const KitchenOrderItem& item : group.items) {
            // Two of Tea with the id a7, ready and not in flight, add "a7:ready:2:Tea:0;".
            signature += item.itemId + u':' + item.status + u':' + QString::number(item.quantity) + u':' +
                         item.productName + u':' + (m_inFlight.contains(item.itemId) ? u'1' : u'0') + u';';
        }
        // The header's values come from the first item, as in the card. A missing label and an
        // empty one sign alike, which is right because the card shows no chip for either.
        const KitchenOrderItem& first = group.items.first();
        signature += first.saleNumber + u'|' + first.tableLabel.value_or(QString()) + u'|' +
                     first.senderName.value_or(QString()) + u'|' + first.createdAt.toString(Qt::ISODate);
        signatures << signature;
    }
    QList<KitchenCardRow> cards;
    cards.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i)
        cards.append({groups[i], signatures[i]});
    m_scroll->setColumns(m_columns);
    // Cards whose items look the same are kept, so one status change
    // rebuilds one card, not the whole queue.
    m_cards.setRows(std::move(cards));
    m_stack->setCurrentWidget(m_scroll);
}

void KitchenItemsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The other pages do not depend on the column count, and rebuild measures afresh when cards
    // come back.
    if (m_stack->currentWidget() != m_scroll) return;
    const int width = availableWidth();
    const int columns = kitchenColumnsFor(width);
    const bool narrow = window() ? window()->width() < kNarrowWindow : width < kNarrowWindow;
    // Cards are made again when the size crosses a limit, as from 1099 to 1100, where two columns
    // become three. Between limits the present cards stay.
    if (columns != m_columns || kitchenHeaderIsCompact(kitchenCardWidth(width, columns)) != m_compact ||
        narrow != m_narrow)
        rebuild();
}

void KitchenItemsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        styleLabel(m_emptyText, appTheme().text(AppTextStyle::titleMedium),
                   appTheme().colors.onSurfaceVariant);
        // The cards' labels took their colours when they were made.
        ++m_lookEpoch;
        // On another page the raised epoch is enough: the next rebuild with items puts it into the
        // signatures.
        if (m_stack->currentWidget() == m_scroll) rebuild();
    }
}

QString KitchenItemsView::stateName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorHolder) return QStringLiteral("error");
    if (current == m_empty) return QStringLiteral("empty");
    // The list of cards is the one page left after the three tests.
    return QStringLiteral("cards");
}

// The model keeps its rows while another page is shown, because rebuild returns before it reaches
// them; the count is therefore tied to the visible page.
int KitchenItemsView::cardCount() const {
    return m_stack->currentWidget() == m_scroll ? m_cards.rowCount() : 0;
}

// Builds the widgets first and starts following the business last, since followBusiness and sync
// use the controller, the pages and both views.
KitchenDisplayScreen::KitchenDisplayScreen(AppScope& scope, ShellSession& session, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("kitchenDisplayScreen"));
    auto& repository = scope[kitchenRepositoryProvider];
    // The controller gets a function that reads the repository when an item is advanced, not an
    // instance fetched here. The function refers to the scope's entry, so the scope must outlive
    // the controller.
    m_controller = new KitchenDisplayController([&repository] { return repository.read(); }, this);
    connect(m_controller, &KitchenDisplayController::updateFailed, this, [this](const QString& error) {
        AppSnackBar::error(this, textsFor(this).kitchenUpdateFailed(error));
    });
    // Without this connection a button would turn busy only when the live list next delivered.
    connect(m_controller, &KitchenDisplayController::changed, this, &KitchenDisplayScreen::sync);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new AppTitleBar(QStringLiteral("kitchen"), AppTitleBar::Back::none, this);
    m_titleBar->addAction(new StaffAccountMenuButton(session));
    column->addWidget(m_titleBar);
    // The tabs stand in the order of the pages added below: 0 is the queue, 1 the history. Their
    // labels stay empty until retranslate sets them.
    m_tabs = new AppTabBar({{AppIconKind::soupKitchen, QString()}, {AppIconKind::history, QString()}}, this);
    m_tabs->setObjectName(QStringLiteral("kitchenTabs"));
    column->addWidget(m_tabs);

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);
    m_noBusiness = plainLabel(QString(), m_body);
    m_noBusiness->setObjectName(QStringLiteral("kitchenNoBusiness"));
    m_noBusiness->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_noBusiness);
    m_pages = new QStackedWidget(m_body);
    m_queue = new KitchenItemsView(
        QString(),
        [this] {
            // The business may have gone since the error panel was made, so the id is tested at
            // the time of the click.
            if (m_businessId) m_scope[kitchenQueueProvider].invalidate(*m_businessId);
        },
        [this](const KitchenOrderItem& item) {
            // Nothing waits for the task here; a failed write comes back through updateFailed as a
            // snack bar.
            if (m_businessId) spawnGuarded(m_controller->advanceItem(*m_businessId, item));
        },
        m_pages);
    m_queue->setObjectName(QStringLiteral("kitchenQueueView"));
    // The empty action passed below leaves the history's cards without advance buttons.
    m_history = new KitchenItemsView(
        QString(),
        [this] {
            if (m_businessId) m_scope[kitchenHistoryProvider].invalidate(*m_businessId);
        },
        {}, m_pages);
    m_history->setObjectName(QStringLiteral("kitchenHistoryView"));
    m_pages->addWidget(m_queue);
    m_pages->addWidget(m_history);
    m_body->addWidget(m_pages);
    connect(m_tabs, &AppTabBar::currentIndexChanged, m_pages, [this](int index) {
        // The page changes first, because loadMoreHistoryNearEnd returns unless the history is the
        // current page.
        m_pages->setCurrentIndex(index);
        loadMoreHistoryNearEnd();
    });
    // The history holds the newest orders; scrolling near its end reads more.
    connect(m_history->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &KitchenDisplayScreen::loadMoreHistoryNearEnd);
    // A history too short to scroll never changes the bar's value, so a change of range asks again
    // as well.
    connect(m_history->scrollArea()->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &KitchenDisplayScreen::loadMoreHistoryNearEnd);

    m_businessWatch = scope[effectiveBusinessIdProvider].watch([this](const auto& value) {
        // Two kinds of absence become one here: no usable value yet, and a value that says there
        // is no business.
        followBusiness(value.usableValue() ? *value.usableValue() : std::nullopt);
    });
    screenReady();
    // The present value is applied directly too. If the watch has already delivered the same id,
    // followBusiness finds it unchanged and returns.
    const auto* first = m_businessWatch.value().usableValue();
    followBusiness(first ? *first : std::nullopt);
}

KitchenDisplayScreen::~KitchenDisplayScreen() = default;

// Moves the screen to another business, or to none, by replacing both watches. An empty id counts
// as none.
void KitchenDisplayScreen::followBusiness(const std::optional<QString>& businessId) {
    const std::optional<QString> id = businessId && !businessId->isEmpty() ? businessId : std::nullopt;
    // An unchanged id keeps its watches and their rows. With no business at the start this returns
    // as well, and the body already shows the label for that case because it was the first widget
    // added.
    if (id == m_businessId && (m_queueWatch || !id)) return;
    m_businessId = id;
    // The old watches end before new ones begin, so rows of the former business do not arrive
    // under the new id.
    m_queueWatch.reset();
    m_historyWatch.reset();
    if (m_businessId) {
        // The in-flight set is asked for at each delivery, so fresh rows are shown with the busy
        // state of that moment.
        m_queueWatch = m_scope[kitchenQueueProvider].watch(*m_businessId, [this](const auto& value) {
            m_queue->setItems(heldRows(value), m_controller->inFlight());
        });
        m_historyWatch = m_scope[kitchenHistoryProvider].watch(
            *m_businessId, [this](const auto& value) { m_history->setItems(heldRows(value), {}); });
    }
    // Shows what the new watches hold now, without waiting for their next delivery.
    sync();
}

// Brings the page and both views in line with the current business and watches. It can be called
// at any time after the widgets exist, and the controller's changed signal does so around each
// write.
void KitchenDisplayScreen::sync() {
    // Both watches are made together, so testing the queue's covers the history's value read
    // below.
    if (!m_businessId || !m_queueWatch) {
        m_body->setCurrentWidget(m_noBusiness);
        return;
    }
    m_body->setCurrentWidget(m_pages);
    m_queue->setItems(heldRows(m_queueWatch.value()), m_controller->inFlight());
    m_history->setItems(heldRows(m_historyWatch.value()), {});
}

// Asks for more history when no more than one view height is left below. With a maximum of 3000
// and a height of 800, position 2100 leaves 900 and does nothing, while 2200 leaves 800 and loads.
// A list with no room to scroll has 0 left and loads too.
void KitchenDisplayScreen::loadMoreHistoryNearEnd() {
    const QScrollBar* bar = m_history->scrollArea()->verticalScrollBar();
    // While the queue is in front the history does not grow, whatever its scroll bar reports.
    if (!m_historyWatch || m_pages->currentWidget() != m_history) return;
    // Within a screenful of the end.
    if (bar->maximum() - bar->value() > m_history->height()) return;
    // Without a usable value there is no window to extend, so the request is dropped; a later
    // scroll or range change asks again.
    if (const auto* list = m_historyWatch.value().usableValue()) list->loadMore();
}

bool KitchenDisplayScreen::showsNoBusiness() const {
    return m_body->currentWidget() == m_noBusiness;
}

// Sets the texts that belong to the screen and its two views. The texts inside cards are not set
// here: each view makes its cards again when its own changeEvent sees the new language.
void KitchenDisplayScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setTitle(texts.kitchen());
    m_tabs->setLabels({texts.kitchenQueue(), texts.kitchenHistory()});
    m_noBusiness->setText(texts.noBusinessSelected());
    m_queue->setEmptyText(texts.noKitchenOrders());
    m_history->setEmptyText(texts.noKitchenHistory());
}

// The views restyle themselves in their changeEvent, which leaves the no-business label to the
// screen.
void KitchenDisplayScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_noBusiness, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
}

void KitchenDisplayScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // The tab bar shrinks at the same window width as the rows in the cards: 42 high at 599, 48
    // from 600.
    m_tabs->setFixedHeight(window()->width() < kNarrowWindow ? 42 : 48);
}

} // namespace quorvane

#include "moc_kitchen_display_screen.cpp"
