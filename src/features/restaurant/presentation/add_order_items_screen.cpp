/*
 * Lets staff pick products for an open order and send them in one submit, with a card grid, a
 * search field, category chips and, on wide windows, a side panel of chosen lines. The controller
 * holds catalogue, filter and selection; the widgets here keep no copy of them. User actions call
 * the controller, its changed signal runs sync, and sync redraws everything from the controller's
 * state. The grid paints its cards itself, so painting, hit testing and keyboard scrolling all
 * rest on the same rectangle functions. Closing and scanning go through callbacks, which
 * pushAddOrderItems at the end ties to the shell's page stack.
 */
#include "features/restaurant/presentation/add_order_items_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_chip_scroller.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_search_field.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/categories/categories_providers.h"
#include "features/categories/presentation/category_icon.h"
#include "features/products/products_providers.h"
#include "features/restaurant/presentation/order_items_barcode_scan_screen.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/role_based_shell.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/product_image.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The gap between cards, also kept above the first line of them; kButton is the side of the square
// that each painted round button fills.
constexpr int kSpacing = 14;
constexpr int kButton = 32;

// The quantity row at the foot of a card.
struct CardParts {
    // Every rectangle is in the coordinates of the card handed to partsOf. The grid passes
    // unscrolled content coordinates, so callers that need viewport positions must subtract the
    // scroll value themselves.
    QRectF image;
    QRectF name;
    QRectF price;
    QRectF minus;
    QRectF quantity;
    QRectF plus;
};

// Painting and hit testing both call this, so a changed measure moves the drawn button and its
// clickable area together. For a 200 x 250 card at the origin the inner box is 180 x 230: the
// image is 124 high, the name spans y 140 to 180, the price 180 to 202, and the buttons start at
// 208.
CardParts partsOf(const QRectF& card, bool rtl) {
    const QRectF inner = card.adjusted(10, 10, -10, -10);
    CardParts parts;
    // Height kept free under the image: two name lines, one price line, a gap of 6 and the button
    // row, 100 in total. The further 6 taken off in the image height is the gap between image and
    // name.
    const qreal below = 40 + 22 + 6 + kButton;
    parts.image =
        QRectF(inner.left(), inner.top(), inner.width(), std::max<qreal>(24, inner.height() - below - 6));
    parts.name = QRectF(inner.left(), parts.image.bottom() + 6, inner.width(), 40);
    parts.price = QRectF(inner.left(), parts.name.bottom(), inner.width(), 22);
    // The button row is anchored to the bottom edge, not stacked under the price, so buttons line
    // up across a line of cards.
    const qreal y = inner.bottom() - kButton;
    QRectF start(inner.left(), y, kButton, kButton);
    QRectF end(inner.right() - kButton, y, kButton, kButton);
    // Minus sits on the side where reading starts, so in a right-to-left layout the two squares
    // swap.
    parts.minus = rtl ? end : start;
    parts.plus = rtl ? start : end;
    parts.quantity = QRectF(inner.left() + kButton, y, inner.width() - 2 * kButton, kButton);
    return parts;
}

// Draws one round button without a widget behind it. The enabled flag only dims it; whether a
// click counts is decided in the mouse handler, so both places have to apply the same conditions.
void paintRoundButton(QPainter& p, const QRectF& rect, AppIconKind icon, bool enabled, bool filled) {
    const AppColorScheme& c = appTheme().colors;
    // Save and restore keep the reduced opacity from leaking into whatever the caller paints next.
    p.save();
    if (!enabled) p.setOpacity(0.38);
    p.setPen(filled ? Qt::NoPen : QPen(c.outline, 1));
    p.setBrush(filled ? c.primary : Qt::transparent);
    p.drawEllipse(rect.adjusted(1, 1, -1, -1));
    const QRectF glyph = rect.adjusted(7, 7, -7, -7);
    paintAppIcon(p, glyph, icon, filled ? c.onPrimary : c.onSurface);
    p.restore();
}

QWidget* busyPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* busy = new QProgressBar(page);
    // An empty range makes QProgressBar show an endless busy animation instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    (new QVBoxLayout(page))->addWidget(busy, 0, Qt::AlignCenter);
    return page;
}

// One selected product in the side panel.
QWidget* selectedTile(const ProductEntity& product, qint64 quantity, const QString& currency, bool canAdd,
                      std::function<void()> increase, std::function<void()> decrease, QWidget* parent) {
    // A tile has no way to update itself: rebuildPanel throws the tiles away and builds new ones
    // whenever the panel is synced. Quantity and the state of the plus button are therefore fixed
    // at construction.
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("selectedOrderItem"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = plainLabel(product.name, tile);
    name->setObjectName(QStringLiteral("selectedOrderItemName"));
    name->setWordWrap(true);
    // Caps a wrapped name at two lines plus 2 pixels, so a long name can't push the other tiles
    // far down.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    // The multiplication is done on whole hundredths so that no floating-point error builds up: a
    // price of 2.35 times 3 is 235 * 3 = 705, shown as 7.05.
    auto* amount =
        plainLabel(formatMoney(currency, fromMinorUnits(toMinorUnits(product.price) * quantity)), tile);
    amount->setObjectName(QStringLiteral("selectedOrderItemAmount"));
    styleLabel(amount, appTheme().text(AppTextStyle::bodySmall), appTheme().colors.onSurfaceVariant);
    texts->addWidget(name);
    texts->addWidget(amount);
    row->addLayout(texts, 1);
    auto* minus = new AppIconButton(AppIconKind::remove, tile);
    minus->setObjectName(QStringLiteral("selectedOrderItemMinus"));
    minus->setFixedSize(36, 36);
    // The tile is the context object of the connection, so the stored callback goes away together
    // with the tile.
    QObject::connect(minus, &QAbstractButton::clicked, tile,
                     [decrease = std::move(decrease)] { decrease(); });
    auto* count = plainLabel(QString::number(quantity), tile);
    count->setObjectName(QStringLiteral("selectedOrderItemQuantity"));
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(24);
    auto* plus = new AppIconButton(AppIconKind::add, tile);
    plus->setObjectName(QStringLiteral("selectedOrderItemPlus"));
    plus->setFixedSize(36, 36);
    plus->setEnabled(canAdd);
    QObject::connect(plus, &QAbstractButton::clicked, tile, [increase = std::move(increase)] { increase(); });
    row->addWidget(minus);
    row->addWidget(count);
    row->addWidget(plus);
    return tile;
}

} // namespace

// Takes the width of the grid's viewport, not of the window, so an open side panel lowers the
// column count. A width of 900 gives 4 columns, and anything below 560 gives 2.
int orderProductsGridColumns(int width) {
    if (width >= 1050) return 5;
    if (width >= 820) return 4;
    if (width >= 560) return 3;
    return 2;
}

// Keeps a reference to the controller and asks it for rows, quantities and limits on each paint or
// input event. The controller must exist before the grid and stay alive as long as the grid
// handles events.
OrderProductsGrid::OrderProductsGrid(AddOrderItemsController& controller, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("orderProductsGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Strong focus lets both Tab and a click focus the grid, which keyPressEvent needs to get any
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
}

void OrderProductsGrid::setWide(bool wide) {
    if (wide == m_wide) return;
    m_wide = wide;
    relayout();
}

// To be called whenever the listed rows or quantities may have changed. It pulls the keyboard
// position back into the list: with row 9 current and 5 rows left it becomes 4. An empty list
// gives 0, which is no valid row, so users of m_current must check the count first.
void OrderProductsGrid::refresh() {
    const int count = int(m_controller.listedRows().size());
    m_current = std::clamp(m_current, 0, std::max(0, count - 1));
    relayout();
}

// Derives all geometry from viewport width, row count and the wide flag. A narrow layout 600 wide
// has 3 columns and margins of 16, so a card is (600 - 32 - 28) / 3 = 180 wide and 180 / 0.72 =
// 250 high. Seven rows need 3 lines, or 3 * 264 + 28 = 820 of content; a viewport 500 high then
// scrolls from 0 to 320.
void OrderProductsGrid::relayout() {
    const int width = viewport()->width();
    m_columns = orderProductsGridColumns(width);
    m_margin = m_wide ? 20 : 16;
    const qreal cellWidth =
        std::max<qreal>(60, (width - 2 * m_margin - (m_columns - 1) * kSpacing) / m_columns);
    m_cell = QSizeF(cellWidth, cellWidth / (m_wide ? 0.8 : 0.72));
    const int count = int(m_controller.listedRows().size());
    // Rounds up, so a partly filled last line still gets its full height.
    const int lines = (count + m_columns - 1) / m_columns;
    const int content = int(std::ceil(lines * (m_cell.height() + kSpacing) + 2 * kSpacing));
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(std::max(1, int(m_cell.height() / 4)));
    bar->setPageStep(viewport()->height());
    // The lower bound of 0 covers content shorter than the viewport; setRange also pulls the
    // current scroll value back inside when the content shrinks.
    bar->setRange(0, std::max(0, content - viewport()->height()));
    viewport()->update();
}

QRectF OrderProductsGrid::cardRect(int row) const {
    const int column = row % m_columns;
    const int line = row / m_columns;
    const qreal step = m_cell.width() + kSpacing;
    const qreal x = layoutDirection() == Qt::RightToLeft
                        ? viewport()->width() - m_margin - (column + 1) * m_cell.width() - column * kSpacing
                        : m_margin + column * step;
    return {x, kSpacing + line * (m_cell.height() + kSpacing), m_cell.width(), m_cell.height()};
}

// The card as seen on screen: scrolled into viewport coordinates and rounded to whole pixels.
QRect OrderProductsGrid::cellRect(int row) const {
    return cardRect(row).translated(0, -verticalScrollBar()->value()).toRect();
}

// Uses the same partsOf split as the painter, shifted by the scroll value, so it can be compared
// directly with mouse positions.
QRect OrderProductsGrid::minusRect(int row) const {
    return partsOf(cardRect(row), layoutDirection() == Qt::RightToLeft)
        .minus.translated(0, -verticalScrollBar()->value())
        .toRect();
}

QRect OrderProductsGrid::plusRect(int row) const {
    return partsOf(cardRect(row), layoutDirection() == Qt::RightToLeft)
        .plus.translated(0, -verticalScrollBar()->value())
        .toRect();
}

// Two lookups: the row picks an entry of listedRows, and that entry is a position in the full
// catalogue. The catalogue must be set and the row within the list. The reference points into the
// catalogue, so callers that go on to change the selection take a copy.
const ProductEntity& OrderProductsGrid::productAt(int row) const {
    return m_controller.catalogue()->products().at(m_controller.listedRows().at(row));
}

int OrderProductsGrid::rowAt(const QPoint& point) const {
    const int count = int(m_controller.listedRows().size());
    const QPointF content(point.x(), point.y() + verticalScrollBar()->value());
    const int line = int((content.y() - kSpacing) / (m_cell.height() + kSpacing));
    if (line < 0) return -1;
    for (int column = 0; column < m_columns; ++column) {
        const int row = line * m_columns + column;
        if (row < count && cardRect(row).contains(content)) return row;
    }
    return -1;
}

// Returns at once with what is known, since it is called while painting. The first request for a
// path starts a load and yields a null image, for which the caller draws a placeholder; when the
// load ends, the viewport is repainted and the cached picture is found.
QImage OrderProductsGrid::imageOf(const ProductEntity& product) const {
    const auto path = LocalAssetPaths::normalizeStoredPath(product.image);
    if (!path || LocalAssetPaths::isSyncAssetMarker(*path)) return {};
    if (const auto it = m_images.constFind(*path); it != m_images.cend()) return *it;
    // Each repaint comes through here, so without this set a slow load would be started again for
    // every paint until it finished.
    if (!m_requested.contains(*path)) {
        m_requested.insert(*path);
        auto* self = const_cast<OrderProductsGrid*>(this);
        const QString key = *path;
        loadStoredImage(key).then(self, [self, key](const LoadedStoredImage& loaded) {
            // A failed load is stored as a null image. The cache then answers for that path, and
            // the card keeps its placeholder.
            self->m_images.insert(key, loaded.path ? loaded.image : QImage());
            self->viewport()->update();
        });
    }
    return {};
}

void OrderProductsGrid::paintEvent(QPaintEvent* event) {
    // Without a catalogue there is nothing productAt could read, so this test has to come before
    // any row is touched.
    if (!m_controller.catalogue()) return;
    const AppThemeData& theme = appTheme();
    const QString currency = m_controller.business().currency;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int offset = verticalScrollBar()->value();
    // From here on the painter works in content coordinates, so cardRect can be used without
    // correcting for the scroll position.
    p.translate(0, -offset);
    const int count = int(m_controller.listedRows().size());
    const qreal top = offset + event->rect().top();
    const qreal bottom = offset + event->rect().bottom();
    const int firstLine = std::max(0, int((top - kSpacing) / (m_cell.height() + kSpacing)));
    const int lastLine = int((bottom - kSpacing) / (m_cell.height() + kSpacing));
    // AlignAbsolute stops Qt from mirroring left and right for right-to-left text; the side has
    // already been chosen here from the layout direction.
    const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int column = 0; column < m_columns; ++column) {
            const int row = line * m_columns + column;
            // Rows rise steadily through both loops, so the first one past the end means no later
            // one exists and the whole paint can stop.
            if (row >= count) return;
            const ProductEntity& product = productAt(row);
            const qint64 quantity = m_controller.selectedQuantity(product.id);
            const bool canAdd = m_controller.canAdd(product);
            const QRectF card = cardRect(row);
            const CardParts parts = partsOf(card, rtl);
            const bool selected = quantity > 0;
            p.setPen(QPen(selected ? theme.colors.primary : theme.card.borderColor, selected ? 2 : 1));
            p.setBrush(selected ? withOpacity(theme.colors.primary, 0.08) : theme.card.color);
            p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
            // The ring marks the row that the keys act on. It reaches 2 pixels beyond the card,
            // which the gap of 14 leaves room for.
            if (hasFocus() && m_focusRing && row == m_current) {
                p.setPen(QPen(theme.colors.primary, 3));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(card.adjusted(-2, -2, 2, 2), 18, 18);
            }
            QPainterPath clip;
            clip.addRoundedRect(parts.image, 12, 12);
            // The rounded clip is meant for the picture alone; the matching restore lifts it
            // before badge and texts are drawn.
            p.save();
            p.setClipPath(clip);
            const QImage image = imageOf(product);
            if (!image.isNull()) {
                // Scales the picture until it covers the whole area and lets the clip cut the
                // rest. A 400 x 200 picture in a 160 x 120 area becomes 240 x 120 and, being
                // centred, loses 40 on each side.
                const QSizeF scaled =
                    QSizeF(image.size()).scaled(parts.image.size(), Qt::KeepAspectRatioByExpanding);
                p.drawImage(
                    QRectF(parts.image.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
                    image);
            } else {
                // Placeholder for a product without a usable picture as well as for one still
                // loading: a tinted area with the icon of the product's category.
                p.fillRect(parts.image, withOpacity(theme.colors.primary, 0.08));
                const qreal side =
                    std::min<qreal>(40, std::min(parts.image.width(), parts.image.height()) * 0.5);
                paintAppIcon(
                    p, QRectF(parts.image.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                    categoryIcon(m_controller.iconNameOf(product)), withOpacity(theme.colors.primary, 0.7));
            }
            p.restore();
            if (selected) {
                const QString badge = QString::number(quantity);
                QFont font = theme.text(AppTextStyle::labelMedium).font();
                font.setBold(true);
                p.setFont(font);
                // The badge is a circle of 24 for short numbers and widens into a pill as the
                // digits grow, with 12 of padding in total.
                const qreal w = std::max<qreal>(24, QFontMetricsF(font).horizontalAdvance(badge) + 12);
                const QRectF pill(rtl ? parts.image.left() + 6 : parts.image.right() - 6 - w,
                                  parts.image.top() + 6, w, 24);
                p.setPen(Qt::NoPen);
                p.setBrush(theme.colors.primary);
                p.drawRoundedRect(pill, 12, 12);
                p.setPen(theme.colors.onPrimary);
                p.drawText(pill, Qt::AlignCenter, badge);
            }
            QFont nameFont = theme.text(AppTextStyle::titleSmall).font();
            p.setFont(nameFont);
            p.setPen(theme.colors.onSurface);
            // Two lines at most, each in the name's own direction.
            drawTwoElidedLines(
                p, QRectF(parts.name.left(), parts.name.top(), parts.name.width(), 20).toAlignedRect(),
                Qt::Alignment(align), product.name);
            p.setPen(theme.colors.primary);
            p.drawText(parts.price, align, formatMoney(currency, product.price));
            // Both enabled states repeat the conditions of mouseReleaseEvent, so a dimmed button
            // is one whose click does nothing.
            paintRoundButton(p, parts.minus, AppIconKind::remove, quantity > 0, false);
            paintRoundButton(p, parts.plus, AppIconKind::add, canAdd, true);
            QFont quantityFont = theme.text(AppTextStyle::titleSmall).font();
            quantityFont.setBold(true);
            p.setFont(quantityFont);
            p.setPen(theme.colors.onSurface);
            p.drawText(parts.quantity, Qt::AlignCenter, QString::number(quantity));
        }
    }
}

// The column count and card size depend on the viewport width, so each resize needs a full
// relayout, not just a repaint.
void OrderProductsGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The whole card acts as the plus button, except the minus square. A click on minus is used up
// even at quantity 0; otherwise it would fall through and add one.
void OrderProductsGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    if (row < 0) return;
    // Moves the keyboard position along with the mouse, so arrow keys go on from the card last
    // clicked.
    m_current = row;
    // A copy, not a reference into the catalogue, because changeQuantity sets off updates while
    // the product is still in use.
    const ProductEntity product = productAt(row);
    if (minusRect(row).contains(at)) {
        if (m_controller.selectedQuantity(product.id) > 0) m_controller.changeQuantity(product, -1);
        return;
    }
    if (m_controller.canAdd(product)) m_controller.changeQuantity(product, +1);
}

// Scrolls just far enough to show the card with its gap. For a card from 278 to 528 in an
// unscrolled viewport 500 high, the value becomes 528 + 14 - 500 = 42. The second test reads the
// bar again, so if card and gaps don't fit the viewport, the bottom edge decides.
void OrderProductsGrid::ensureVisible(int row) {
    const QRectF card = cardRect(row);
    QScrollBar* bar = verticalScrollBar();
    if (card.top() - kSpacing < bar->value()) bar->setValue(int(card.top() - kSpacing));
    if (card.bottom() + kSpacing > bar->value() + viewport()->height())
        bar->setValue(int(card.bottom() + kSpacing - viewport()->height()));
}

// Arrows move the current row; the plus and minus groups change its quantity under the same
// conditions as the mouse and return before the moving code. Unhandled keys go to the base class.
void OrderProductsGrid::keyPressEvent(QKeyEvent* event) {
    const int count = int(m_controller.listedRows().size());
    // With an empty list m_current is 0 but names no product, so productAt below would read out of
    // bounds.
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int next = m_current;
    switch (event->key()) {
    case Qt::Key_Right:
        // Rows run from right to left in a mirrored layout, so the right arrow has to step back by
        // one.
        next += rtl ? -1 : 1;
        break;
    case Qt::Key_Left:
        next += rtl ? 1 : -1;
        break;
    case Qt::Key_Down:
        next += m_columns;
        break;
    case Qt::Key_Up:
        next -= m_columns;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Plus: {
        const ProductEntity product = productAt(m_current);
        if (m_controller.canAdd(product)) m_controller.changeQuantity(product, +1);
        return;
    }
    case Qt::Key_Minus:
    case Qt::Key_Backspace: {
        const ProductEntity product = productAt(m_current);
        if (m_controller.selectedQuantity(product.id) > 0) m_controller.changeQuantity(product, -1);
        return;
    }
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Clamps instead of refusing the move: with 7 rows in 3 columns, Down from row 4 aims at 7 and
    // lands on 6, the last card.
    m_current = std::clamp(next, 0, count - 1);
    ensureVisible(m_current);
    viewport()->update();
}

void OrderProductsGrid::focusInEvent(QFocusEvent* event) {
    // The ring is shown when focus came by keyboard and stays off after a mouse click, going by
    // the reason Qt passes along.
    m_focusRing = isKeyboardFocusReason(event->reason());
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void OrderProductsGrid::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Builds all widgets once and leaves their changing content to sync. The controller has to come
// first, since the grid and several connections take it.
AddOrderItemsScreen::AddOrderItemsScreen(AppScope& scope, BusinessEntity business, SaleEntity order,
                                         OnClosed onClosed, ScanBarcodes scan, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_onClosed(std::move(onClosed))
    , m_scan(std::move(scan)) {
    setObjectName(QStringLiteral("addOrderItemsScreen"));
    auto& session = scope[authSessionProvider];
    m_controller = new AddOrderItemsController(
        {scope[productSearchProvider], scope[productsForBusinessProvider],
         scope[categoriesForBusinessProvider], scope[salesRepositoryProvider].read(),
         [&session]() -> std::optional<QString> {
             // Looked up on each call, not once at construction, so a change of the signed-in
             // member is noticed. The session is captured by reference and must outlive the
             // controller.
             const auto& staff = session.currentStaff();
             return staff ? std::optional<QString>(staff->id) : std::nullopt;
         },
         scope.scheduler()},
        std::move(business), std::move(order), textsFor(this), this);
    // The single path from controller state to the widgets: whatever changes in the controller
    // ends up in sync.
    connect(m_controller, &AddOrderItemsController::changed, this, &AddOrderItemsScreen::sync);
    connect(m_controller, &AddOrderItemsController::warning, this,
            [this](const QString& message) { AppSnackBar::warning(this, message); });
    connect(m_controller, &AddOrderItemsController::failed, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new AppTitleBar(QStringLiteral("addOrderItems"), AppTitleBar::Back::shown, this);
    // Leaving by the back button reports false, meaning that nothing was added.
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] { close(false); });
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_loading = busyPage(m_stack);
    m_stack->addWidget(m_loading);
    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);

    m_content = new QWidget(m_stack);
    auto* contentRow = new QHBoxLayout(m_content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(0);
    auto* left = new QWidget(m_content);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 8, 0, 0);
    leftColumn->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    m_search = new AppSearchField(left);
    m_search->setObjectName(QStringLiteral("addOrderItemsSearch"));
    // Listens to textChanged, which unlike textEdited also fires on clear(), so the clear button
    // resets the controller's search without a call of its own.
    connect(m_search, &QLineEdit::textChanged, m_controller, &AddOrderItemsController::setSearchText);
    connect(m_search, &QLineEdit::returnPressed, m_controller, &AddOrderItemsController::submitSearch);
    connect(m_controller, &AddOrderItemsController::searchConsumed, m_search, [this] {
        // The controller has already used the code when it asks for this. Without the blocker,
        // clear() would emit textChanged and send an empty search straight back into it.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    });
    header->addWidget(m_search, 1);
    m_clear = new AppIconButton(AppIconKind::close, left);
    m_clear->setObjectName(QStringLiteral("addOrderItemsClear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_search->clear(); });
    header->addWidget(m_clear);
    m_camera = new AppIconButton(AppIconKind::barcodeScanner, left);
    m_camera->setObjectName(QStringLiteral("addOrderItemsScan"));
    connect(m_camera, &QAbstractButton::clicked, this, &AddOrderItemsScreen::scanBarcodes);
    header->addWidget(m_camera);
    leftColumn->addLayout(header);

    m_chipScroll = new AppChipScroller(left);
    m_chipScroll->setRowHeight(48);
    auto* chips = new QWidget(m_chipScroll);
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(16, 0, 16, 0);
    m_chipRow->setSpacing(8);
    m_chipScroll->setWidget(chips);
    leftColumn->addWidget(m_chipScroll);

    // Grid and no-match label share one place, so an empty result leaves search field and chips
    // where they are.
    m_gridStack = new QStackedWidget(left);
    m_grid = new OrderProductsGrid(*m_controller, m_gridStack);
    m_gridStack->addWidget(m_grid);
    m_noMatch = plainLabel(QString(), m_gridStack);
    m_noMatch->setObjectName(QStringLiteral("addOrderItemsNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_gridStack->addWidget(m_noMatch);
    leftColumn->addWidget(m_gridStack, 1);
    contentRow->addWidget(left, 1);

    m_divider = new QWidget(m_content);
    m_divider->setFixedWidth(1);
    m_divider->setAutoFillBackground(true);
    contentRow->addWidget(m_divider);

    m_panel = new QWidget(m_content);
    m_panel->setObjectName(QStringLiteral("selectedOrderItemsPanel"));
    auto* panelColumn = new QVBoxLayout(m_panel);
    panelColumn->setContentsMargins(16, 16, 16, 16);
    panelColumn->setSpacing(8);
    m_panelTitle = plainLabel(QString(), m_panel);
    m_panelCount = plainLabel(QString(), m_panel);
    m_panelCount->setObjectName(QStringLiteral("selectedOrderItemsCount"));
    panelColumn->addWidget(m_panelTitle);
    panelColumn->addWidget(m_panelCount);
    // Only the lines scroll; title, count, subtotal and submit button lie outside this area and
    // stay in view however long the selection gets.
    auto* linesScroll = new QScrollArea(m_panel);
    linesScroll->setFrameShape(QFrame::NoFrame);
    linesScroll->setWidgetResizable(true);
    linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lines = new QWidget(linesScroll);
    auto* linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    m_panelLines = new QVBoxLayout;
    m_panelLines->setSpacing(8);
    linesColumn->addLayout(m_panelLines);
    m_panelEmpty = new QWidget(lines);
    auto* emptyColumn = new QVBoxLayout(m_panelEmpty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new AppIconView(
            AppIconKind::touch, 40, [](const AppThemeData& t) { return t.colors.outline; }, m_panelEmpty),
        0, Qt::AlignHCenter);
    m_panelEmptyText = plainLabel(QString(), m_panelEmpty);
    m_panelEmptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_panelEmptyText);
    emptyColumn->addStretch(1);
    linesColumn->addWidget(m_panelEmpty, 1);
    linesColumn->addStretch(1);
    linesScroll->setWidget(lines);
    panelColumn->addWidget(linesScroll, 1);
    auto* rule = new QFrame(m_panel);
    rule->setFrameShape(QFrame::HLine);
    panelColumn->addWidget(rule);
    auto* subtotalRow = new QHBoxLayout;
    m_subtotalLabel = plainLabel(QString(), m_panel);
    m_subtotal = plainLabel(QString(), m_panel);
    m_subtotal->setObjectName(QStringLiteral("selectedOrderItemsSubtotal"));
    subtotalRow->addWidget(m_subtotalLabel, 1);
    subtotalRow->addWidget(m_subtotal);
    panelColumn->addLayout(subtotalRow);
    m_panelSubmit = new AppButton(QString(), AppButton::Variant::filled, m_panel);
    m_panelSubmit->setObjectName(QStringLiteral("addOrderItemsSubmit"));
    connect(m_panelSubmit, &QAbstractButton::clicked, this, &AddOrderItemsScreen::submit);
    panelColumn->addWidget(m_panelSubmit);
    contentRow->addWidget(m_panel);
    m_stack->addWidget(m_content);

    // Belongs to the screen's own column, below the stack, so sync must hide it explicitly while
    // the loading or error page is up.
    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("addOrderItemsBottomBar"));
    auto* barRow = new QHBoxLayout(m_bottomBar);
    barRow->setContentsMargins(16, 8, 16, 12);
    m_barSubmit = new AppButton(QString(), AppButton::Variant::filled, m_bottomBar);
    // The same object name as the button in the side panel. sync shows either the panel or this
    // bar, and submitButton tells which one applies.
    m_barSubmit->setObjectName(QStringLiteral("addOrderItemsSubmit"));
    m_barSubmit->setMinimumHeight(48);
    connect(m_barSubmit, &QAbstractButton::clicked, this, &AddOrderItemsScreen::submit);
    barRow->addWidget(m_barSubmit);
    column->addWidget(m_bottomBar);

    // Must follow the creation of all widgets: retranslate, restyle and resizeEvent call sync once
    // the screen counts as ready, and sync touches nearly every one of them.
    screenReady();
    sync();
}

AddOrderItemsScreen::~AddOrderItemsScreen() = default;

// Reports the result once. The flag is set before the callback runs, so a nested call returns at
// once. If Back was pressed while a submit was still running, false has been reported and the
// later true is dropped.
void AddOrderItemsScreen::close(bool added) {
    if (m_closed) return;
    m_closed = true;
    if (m_onClosed) m_onClosed(added);
}

AppButton* AddOrderItemsScreen::submitButton() const {
    return hasSidePanel() ? m_panelSubmit : m_barSubmit;
}

// The one test for the wide layout. It uses the screen's width, so it can change with every
// resize.
bool AddOrderItemsScreen::hasSidePanel() const {
    return width() >= 900;
}

// At a width of 1000 the panel takes 320 and the divider 1, which leaves 679 for the grid and so 3
// columns.
int AddOrderItemsScreen::sidePanelWidth() const {
    return width() >= 1200 ? 360 : 320;
}

// Reads the state from the pages actually shown, not from the controller, so it reflects the last
// sync.
QString AddOrderItemsScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorHolder) return QStringLiteral("error");
    return m_gridStack->currentWidget() == m_noMatch ? QStringLiteral("empty") : QStringLiteral("grid");
}

QStringList AddOrderItemsScreen::chipLabels() const {
    QStringList labels;
    // isHidden tells whether the chips were hidden explicitly; isVisible would also be false while
    // the screen itself isn't shown yet.
    if (m_chipScroll->isHidden()) return labels;
    for (int i = 0; i < m_chipRow->count(); ++i) {
        // The row ends in a stretch, which has no widget; the cast yields null for it and it is
        // skipped.
        if (auto* chip = qobject_cast<AppChip*>(m_chipRow->itemAt(i)->widget())) labels << chip->text();
    }
    return labels;
}

// Brings every widget in line with the controller and can be called at any time once the screen is
// built. Loading and error return early and leave the content page as it was, since it is updated
// in full when data is back.
void AddOrderItemsScreen::sync() {
    const AppLocalizations texts = textsFor(this);
    const bool wide = hasSidePanel();
    const auto body = m_controller->body();
    m_bottomBar->setVisible(!wide && body == AddOrderItemsController::Body::data);
    if (body == AddOrderItemsController::Body::loading) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (body == AddOrderItemsController::Body::error) {
        // The error panel is made anew on each pass, so the previous one must be cleared or the
        // panels would pile up.
        clearLayout(m_errorHolder->layout());
        auto* panel = new AppErrorPanel(
            m_controller->errorText(), [this] { m_controller->retry(); }, m_errorHolder);
        m_errorHolder->layout()->addWidget(panel);
        m_stack->setCurrentWidget(m_errorHolder);
        return;
    }
    // Must come before rebuildPanel: a stacked widget hides the pages that aren't current, and the
    // panel would then count as invisible.
    m_stack->setCurrentWidget(m_content);
    m_clear->setVisible(!m_controller->searchText().trimmed().isEmpty());
    rebuildChips();
    m_grid->setWide(wide);
    m_grid->refresh();
    // The cast gives both branches of the conditional a common type, which the compiler can't find
    // between two different widget classes.
    m_gridStack->setCurrentWidget(m_controller->listedRows().isEmpty() ? static_cast<QWidget*>(m_noMatch)
                                                                       : m_grid);
    m_divider->setVisible(wide);
    // Set before rebuildPanel, which checks the panel's visibility and does nothing while it is
    // hidden.
    m_panel->setVisible(wide);
    m_panel->setFixedWidth(sidePanelWidth());
    rebuildPanel();
    const qint64 total = m_controller->totalQuantity();
    m_barSubmit->setText(texts.addSelectedItems(total));
    m_barSubmit->setEnabled(total > 0 && !m_controller->isBusy());
    m_barSubmit->setBusy(m_controller->isBusy());
}

// Rebuilds the chips only if something they show has changed. sync runs on each quantity step too,
// and replacing the chips every time would be wasted work.
void AddOrderItemsScreen::rebuildChips() {
    const AppLocalizations texts = textsFor(this);
    const QList<CategoryEntity>& categories = m_controller->shownCategories();
    const std::optional<QString> active = m_controller->activeCategoryId();
    // Collects all that the chips depend on: the active id, the label for all categories, then id
    // and name of each category, for example "c2|All|c1:Drinks|c2:Food". Anything new shown on a
    // chip has to go in here as well.
    QString key = active.value_or(QString()) + QLatin1Char('|') + texts.all();
    for (const CategoryEntity& category : categories)
        key += QLatin1Char('|') + category.id + QLatin1Char(':') + category.name;
    m_chipScroll->setVisible(!categories.isEmpty());
    if (key == m_chipKey) return;
    m_chipKey = key;
    clearLayout(m_chipRow);
    if (categories.isEmpty()) return;
    auto addChip = [this](const QString& label, bool selected, std::optional<QString> id) {
        auto* chip = new AppChip(label, m_chipRow->parentWidget());
        chip->setObjectName(QStringLiteral("addOrderItemsChip"));
        chip->setCheckable(true);
        chip->setChecked(selected);
        connect(chip, &QAbstractButton::clicked, this, [this, chip, id] {
            // A checkable button toggles on click, so pressing the active chip would uncheck it.
            // The selection would stay the same, the key would match, and no rebuild would put the
            // check back.
            chip->setChecked(true);
            // Queued: the chip row is rebuilt by the change.
            QMetaObject::invokeMethod(
                m_controller, [controller = m_controller, id] { controller->selectCategory(id); },
                Qt::QueuedConnection);
        });
        m_chipRow->addWidget(chip);
    };
    // The first chip carries no id, which stands for no category filter, and is checked when none
    // is active.
    addChip(texts.all(), !active, std::nullopt);
    for (const CategoryEntity& category : categories)
        addChip(category.name, active == category.id, category.id);
    m_chipRow->addStretch(1);
}

void AddOrderItemsScreen::rebuildPanel() {
    // isVisibleTo ignores whether the screen itself is shown, so the panel is also filled before
    // the first show. In the narrow layout the work is skipped; the sync after a resize catches
    // up.
    if (!m_panel->isVisibleTo(this)) return;
    const AppLocalizations texts = textsFor(this);
    const QString currency = m_controller->business().currency;
    const auto lines = m_controller->selectedLines();
    qint64 count = 0;
    for (const auto& line : lines)
        count += line.second;
    m_panelCount->setText(lines.isEmpty() ? texts.noItemsYet() : texts.itemsSelected(count));
    clearLayout(m_panelLines);
    for (const auto& [product, quantity] : lines) {
        // The callbacks hold their own copy of the product, because a tile outlives both this loop
        // and the list it runs over.
        m_panelLines->addWidget(selectedTile(
            product, quantity, currency, m_controller->canAdd(product),
            [this, product] { m_controller->changeQuantity(product, +1); },
            [this, product] { m_controller->changeQuantity(product, -1); }, m_panel));
    }
    m_panelEmpty->setVisible(lines.isEmpty());
    m_subtotal->setText(formatMoney(currency, fromMinorUnits(m_controller->subtotalMinor())));
    m_panelSubmit->setText(texts.addSelectedItems(count));
    m_panelSubmit->setEnabled(m_controller->totalQuantity() > 0 && !m_controller->isBusy());
    m_panelSubmit->setBusy(m_controller->isBusy());
}

// Hands the scanner the available products and the current quantities, and gets back a tally to
// merge. Nothing happens without a scan callback or before the catalogue has loaded.
void AddOrderItemsScreen::scanBarcodes() {
    if (!m_scan || m_controller->body() != AddOrderItemsController::Body::data) return;
    // The scanner looks quantities up by id, so the ordered list becomes a hash; the order of
    // picking is not needed there.
    QHash<QString, qint64> selection;
    for (const auto& [id, quantity] : m_controller->selection())
        selection.insert(id, quantity);
    // The answer may come after this screen is gone, so the callback holds a guarded pointer,
    // which turns null by then.
    QPointer<AddOrderItemsScreen> self = this;
    m_scan(m_controller->availableProducts(), selection,
           [self](std::optional<QList<std::pair<QString, qint64>>> tally) {
               // No tally and an empty tally both leave the selection untouched.
               if (self && tally && !tally->isEmpty()) self->m_controller->mergeScanned(*tally);
           });
}

void AddOrderItemsScreen::submit() {
    // The screen is passed as a parameter, not captured: a coroutine copies its parameters into
    // its frame, while captures live in the lambda object, which is gone after the first
    // suspension.
    spawnGuarded([](QPointer<AddOrderItemsScreen> self) -> QCoro::Task<void> {
        const bool added = co_await self->m_controller->submit();
        // The screen may have been destroyed during the wait, so the pointer is tested before any
        // use. When nothing was added the screen stays open with its selection.
        if (!self || !added) co_return;
        // Comes before close, because close may take the page down, and both the message and its
        // text are looked up through this widget.
        AppSnackBar::success(self, textsFor(self).itemsAddedToOrder());
        self->close(true);
    }(this));
}

void AddOrderItemsScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // The controller words its warnings and errors itself, so it needs the new texts too.
    m_controller->setTexts(texts);
    m_titleBar->setTitle(texts.addItemsToOrder(m_controller->order().saleNumber));
    m_search->setPlaceholderText(texts.searchNameSkuBarcode());
    m_clear->setLabel(texts.clear());
    m_camera->setLabel(texts.scanBarcode());
    m_noMatch->setText(texts.noProductsMatchSearch());
    m_panelTitle->setText(texts.currentOrder());
    m_panelEmptyText->setText(texts.tapProductToAdd());
    m_subtotalLabel->setText(texts.subtotal());
    // A built key holds at least one separator, so an empty one can't match and the next sync
    // rebuilds the chips.
    m_chipKey.clear();
    if (isScreenReady()) sync();
}

void AddOrderItemsScreen::restyle() {
    const AppThemeData& theme = appTheme();
    QFont bold = theme.text(AppTextStyle::titleMedium).font();
    bold.setBold(true);
    m_panelTitle->setFont(bold);
    styleLabel(m_panelCount, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    styleLabel(m_panelEmptyText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_noMatch, theme.text(AppTextStyle::bodyLarge), theme.colors.onSurfaceVariant);
    styleLabel(m_subtotalLabel, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    QFont amount = theme.text(AppTextStyle::titleMedium).font();
    amount.setBold(true);
    m_subtotal->setFont(amount);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme.colors.outlineVariant.name()));
    // The icon is coloured when it is made, so a theme change needs a new one.
    m_panelSubmit->setIcon(appIcon(AppIconKind::soupKitchen, theme.filledButton.foreground));
    m_barSubmit->setIcon(appIcon(AppIconKind::soupKitchen, theme.filledButton.foreground));
    // Tiles take their label styles when they are built, so sync has to build them again for the
    // new theme.
    if (isScreenReady()) sync();
}

// The width decides between side panel and bottom bar and sets the panel's width, so the layout is
// worked out again on each resize.
void AddOrderItemsScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    if (isScreenReady()) sync();
}

// Opens the screen on the shell that holds the origin widget. With no origin or no shell it
// returns without calling done, so callers can't count on an answer. The scope is captured by
// reference and must outlive the pushed pages.
void pushAddOrderItems(AppScope& scope, QWidget* origin, const BusinessEntity& business,
                       const SaleEntity& order, std::function<void(bool)> done) {
    RoleBasedShell* shell = origin ? RoleBasedShell::of(origin) : nullptr;
    if (!shell) return;
    // The callbacks below may run long after this function returns, so they hold a guarded pointer
    // and test it before touching the shell.
    QPointer<RoleBasedShell> guard = shell;
    auto scan = [&scope, guard, business](const QList<ProductEntity>& available,
                                          const QHash<QString, qint64>& selection,
                                          std::function<void(std::optional<ScanTally>)> scanned) {
        if (!guard) return;
        guard->pushPage(new OrderItemsBarcodeScanScreen(
            business, available, selection, scope.clock(),
            [guard, scanned = std::move(scanned)](std::optional<ScanTally> tally) {
                // The scan page is taken away first, so the product screen is on top again when
                // the tally is merged and any warning appears.
                if (guard) guard->popPage();
                scanned(std::move(tally));
            }));
    };
    shell->pushPage(new AddOrderItemsScreen(
        scope, business, order,
        [guard, done = std::move(done)](bool added) {
            // Pops the page before telling the caller, who then finds the shell back on the
            // earlier page. done runs even if the shell is gone by then.
            if (guard) guard->popPage();
            if (done) done(added);
        },
        std::move(scan)));
}

} // namespace quorvane

#include "moc_add_order_items_screen.cpp"
