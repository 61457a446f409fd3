/*
 * Builds the sale page and keeps it in step with a PosController. Typing, scans, card taps and
 * chips go to the controller; its changed signal comes back to sync, which picks the page and
 * refreshes the bar, chips, grid and cart layout from the controller's state. The grid is a model
 * over catalogue positions, a view that works out its own cells, and a delegate that caches
 * painted cards. The cart shows beside the products or in a bottom sheet, and both use the
 * controller's one cart. Event filters bring the keyboard back to the search field so that a
 * scanner can type there.
 */
#include "features/sales/presentation/pos_screen.h"

#include "core/diagnostics/crash_logger.h"
#include "core/providers/preference_providers.h"
#include "core/state/app_scope.h"
#include "core/utils/layout_helpers.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/money_format.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_chip_scroller.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_navigation.h"
#include "core/widgets/app_search_field.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/categories/categories_providers.h"
#include "features/categories/presentation/category_icon.h"
#include "features/products/products_providers.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/sales/presentation/cart_panel.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/shell_destinations.h"
#include "features/shell/presentation/shell_session.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"
#include "platform/platform_registry.h"
#include "shared/widgets/list_chip.h"
#include "shared/widgets/product_image.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCache>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quorvane {

// An empty text is what makes setBadge hide the badge, so 0 shows no pill at all. 99 is written
// out and 100 becomes "99+", which bounds the width of the pill.
QString countBadgeText(int count) {
    if (count <= 0) return {};
    if (count >= 100) return QStringLiteral("99+");
    return QString::number(count);
}

// The count is of cart lines, not units: two lines holding five units together count as 2. The
// amount is left off while the subtotal is zero, so a cart of free items shows just its count.
QString floatingCartLabel(const AppLocalizations& texts, const CartState& cart, const QString& currency) {
    if (cart.lines.isEmpty()) return texts.cart();
    const QString counted = texts.cartWithCount(cart.lines.size());
    if (cart.subtotalMinor() <= 0) return counted;
    QString amount = formatMoney(currency, cart.subtotal());
    // Inside right-to-left text the amount keeps its own order ("$3.98", not "3.98$").
    if (texts.appLanguage() == AppLanguage::ar) amount = QChar(0x2066) + amount + QChar(0x2069);
    return counted + QStringLiteral("  \u00B7  ") + amount;
}

namespace {

constexpr int kGridSpacing = 12;
// Applied to the card without its spacing; updateCells adds the spacing back afterwards.
constexpr double kCellAspect = 0.88; // width : height

// Plain text is forced because these labels also carry names typed by users: a business called
// "<b>A</b>" must show its brackets and not turn bold. The object name is also how restyle and
// sync find the labels of the empty page.
QLabel* namedLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A count in a small pill, drawn by hand so the button under it cannot restyle it.
class CountBadge : public QLabel {
public:
    using QLabel::QLabel;
    // On a filled button the error colour can match the button; it inverts there.
    bool onFilled = false;
    // The width never falls below the height of 18, so a single digit sits in a circle and longer
    // texts stretch it into a pill: a text 20 wide gives 30.
    QSize sizeHint() const override {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        return {std::max(18, textWidth + 10), 18};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(onFilled ? theme.colors.onPrimary : theme.colors.error);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(onFilled ? theme.colors.primary : theme.colors.onError);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Hidden until setBadge gives it a count. The label made here is a CountBadge behind a QLabel
// pointer, which the cast for the floating button's badge depends on.
QLabel* badge(const QString& name, QWidget* parent) {
    auto* label = new CountBadge(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

void styleBadge(QLabel* label) {
    QFont font = appTheme().text(AppTextStyle::labelSmall).font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
}

// A badge lies in no layout, so nothing else resizes it: adjustSize must follow the new text, or
// "99+" would be cut to the width of the digit before it.
void setBadge(QLabel* label, int count) {
    const QString text = countBadgeText(count);
    label->setText(text);
    label->setVisible(!text.isEmpty());
    label->adjustSize();
}

// What a product's card shows of it.
bool sameCard(const ProductEntity& a, const ProductEntity& b) {
    // This must cover each product field that ProductGridModel::data turns into something visible.
    // A field shown there but not compared here would leave the old card on screen after a stock
    // update. Fields such as the barcode are left out, since they change nothing on the card.
    return a.id == b.id && a.name == b.name && a.price == b.price && a.stockQty == b.stockQty &&
           a.image == b.image && a.categoryId == b.categoryId && a.isService == b.isService &&
           a.tracksStock == b.tracksStock;
}

// The positions whose card differs between two versions of the catalogue, in
// order, reading only the chunks a change touched; none when the lists are
// not row for row the same products.
std::optional<QList<qsizetype>> changedCards(const ProductList& before, const ProductList& after) {
    if (before.chunkCount() != after.chunkCount()) return std::nullopt;
    QList<qsizetype> changed;
    qsizetype start = 0;
    for (qsizetype c = 0; c < after.chunkCount(); ++c) {
        const ProductList::Chunk& old = before.chunk(c);
        const ProductList::Chunk& now = after.chunk(c);
        if (old.size() != now.size()) return std::nullopt;
        if (!ProductList::sameChunk(old, now)) {
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (old.at(i).id != now.at(i).id) return std::nullopt;
                if (!sameCard(old.at(i), now.at(i))) changed.append(start + i);
            }
        }
        // Turns a place in a chunk into a position in the whole list: after a first chunk of 3,
        // item 1 of the second is position 4. Chunks are walked in order, so the result is
        // ascending, as the binary search in setProducts requires.
        start += now.size();
    }
    return changed;
}

} // namespace

// Paints one product card per grid cell. Each card is kept as a picture
// keyed by everything it shows: a sale, a toast or a sheet over the grid
// repaints the grid several times, and rasterising rounded cards, icons and
// shaped text again for each is most of that work.
class ProductCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by ProductGridView::updateCells, and empty until the view has first been measured.
    QSize cell;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell; }

    // Colours and fonts are not part of the key, so a change of theme would go on finding pictures
    // in the old style. The owner has to call this whenever the style changes.
    void forgetPaintedCards() { m_painted.clear(); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        const QString key = cardKey(option, index, ratio);
        if (const QPixmap* painted = m_painted.object(key)) {
            p->drawPixmap(option.rect.topLeft(), *painted);
            return;
        }
        // The picture is made in device pixels and then marked with the ratio, so a cell of 200 by
        // 240 at ratio 2 has 400 by 480 pixels, is drawn at 200 by 240 and stays sharp.
        QPixmap picture(option.rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter card(&picture);
            QStyleOptionViewItem at = option;
            // The card is painted at the picture's own origin. Its place in the grid is not in the
            // key either, so scrolling a card to another spot finds the same picture again.
            at.rect.moveTopLeft(QPoint(0, 0));
            paintCard(&card, at, index);
        }
        // Drawn before it is handed over: the next steps move the picture into the cache, and
        // QCache deletes an entry at once when its cost is above the limit. A picture of 400 by
        // 480 at 32 bits costs 750 KiB, so about 21 of them fit into the 16384 allowed.
        p->drawPixmap(option.rect.topLeft(), picture);
        const int costKb = int(qint64(picture.width()) * picture.height() * picture.depth() / 8 / 1024);
        m_painted.insert(key, new QPixmap(std::move(picture)), std::max(1, costKb));
    }

private:
    // What the card shows, in one text.
    static QString cardKey(const QStyleOptionViewItem& option, const QModelIndex& index, qreal ratio) {
        const QImage image = index.data(ProductGridModel::ImageRole).value<QImage>();
        const QVariant stock = index.data(ProductGridModel::StockTextRole);
        // The separator keeps neighbouring texts apart; without one, "ab" followed by "c" would
        // give the same key as "a" followed by "bc".
        const QChar gap(0x1F);
        // Anything that alters the drawing has to appear here, or a stale picture is shown. A
        // missing stock text is "-" and a present one starts with "+", so even a stock text of "-"
        // differs from none. The image counts by its cache key, which changes when a loaded image
        // takes the place of the icon.
        return index.data(ProductGridModel::ProductIdRole).toString() + gap +
               index.data(Qt::DisplayRole).toString() + gap +
               index.data(ProductGridModel::PriceTextRole).toString() + gap +
               (stock.isNull() ? QStringLiteral("-") : QStringLiteral("+") + stock.toString()) + gap +
               QString::number(index.data(ProductGridModel::OutOfStockRole).toBool()) +
               QString::number(index.data(Qt::UserRole).toBool()) +
               QString::number(index.flags().testFlag(Qt::ItemIsEnabled)) +
               QString::number(option.state.testFlag(QStyle::State_HasFocus) ||
                               option.state.testFlag(QStyle::State_Selected)) +
               QString::number(option.direction) + gap +
               QString::number(index.data(ProductGridModel::IconRole).toInt()) + gap +
               QString::number(image.isNull() ? 0 : image.cacheKey()) + gap +
               QString::number(option.rect.width()) + u'x' + QString::number(option.rect.height()) + u'@' +
               QString::number(ratio);
    }

    void paintCard(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const AppThemeData& theme = appTheme();
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Set before the first stroke, so the whole card fades, its image and texts included; the
        // restore at the end takes it back.
        if (!enabled) p->setOpacity(0.55);
        // Each card gives up half the spacing on every side, so two neighbours with 6 each are 12
        // apart, and the outer edge of the grid keeps a margin of 6.
        const QRectF card =
            QRectF(option.rect)
                .adjusted(kGridSpacing / 2.0, kGridSpacing / 2.0, -kGridSpacing / 2.0, -kGridSpacing / 2.0);
        p->setPen(QPen(theme.card.borderColor, 1));
        p->setBrush(theme.card.color);
        p->drawRoundedRect(card, 16, 16);
        if (option.state.testFlag(QStyle::State_HasFocus) || option.state.testFlag(QStyle::State_Selected)) {
            p->setPen(QPen(theme.colors.primary, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(card.adjusted(1, 1, -1, -1), 15, 15);
        }
        const QRectF inner = card.adjusted(10, 10, -10, -10);
        // The height kept for text: two name lines of 20 and a price line of 22 make 62, and a
        // stock line makes it 82. The same steps are walked by y further down, so a changed line
        // height has to be changed in both places.
        const qreal textBlock = 20 * 2 + 22 + (index.data(ProductGridModel::StockTextRole).isNull() ? 0 : 20);
        // The image takes what the text leaves, yet at least 24, so a very low cell still gets a
        // valid rectangle to clip and draw in.
        const QRectF imageRect(inner.left(), inner.top(), inner.width(),
                               std::max<qreal>(24, inner.height() - textBlock));
        QPainterPath clip;
        clip.addRoundedRect(imageRect, 12, 12);
        p->save();
        p->setClipPath(clip);
        const QImage image = index.data(ProductGridModel::ImageRole).value<QImage>();
        if (!image.isNull()) {
            // The image covers the whole rectangle and keeps its proportions: 200 by 100 pixels in
            // a square of 100 stay 200 wide, and the clip cuts 50 off each side. The centring
            // makes the cut even.
            const QSizeF scaled =
                QSizeF(image.size()).scaled(imageRect.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(imageRect.center() - QPointF(scaled.width() / 2, scaled.height() / 2),
                                scaled);
            p->drawImage(target, image);
        } else {
            p->fillRect(imageRect, withOpacity(theme.colors.primary, 0.08));
            // Half the shorter side, at most 40: an area of 100 by 60 gets an icon of 30.
            const qreal side = std::min<qreal>(40, std::min(imageRect.width(), imageRect.height()) * 0.5);
            const QRectF iconRect(imageRect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            paintAppIcon(*p, iconRect, AppIconKind(index.data(ProductGridModel::IconRole).toInt()),
                         withOpacity(theme.colors.primary, 0.7));
        }
        p->restore();

        const bool rtl = option.direction == Qt::RightToLeft;
        // AlignAbsolute stops Qt from mirroring left and right by itself. The side has been chosen
        // from the page's direction already, and a second swap would undo it.
        const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        qreal y = imageRect.bottom() + 6;
        QFont nameFont = theme.text(AppTextStyle::titleSmall).font();
        p->setFont(nameFont);
        p->setPen(theme.colors.onSurface);
        // The name reads in its own direction ("=SUM(A1)" stays so on an
        // Arabic page) and still sits on the page's side of the card.
        drawTwoElidedLines(*p, QRectF(inner.left(), y, inner.width(), 20).toAlignedRect(),
                           Qt::Alignment(align) | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        // Room for both name lines is used up even when the name needs just one, so the prices of
        // the cards in a line stand at the same height.
        y += 40;
        p->setFont(theme.text(AppTextStyle::titleSmall).font());
        p->setPen(theme.colors.primary);
        p->drawText(QRectF(inner.left(), y, inner.width(), 22), align | Qt::AlignVCenter,
                    index.data(ProductGridModel::PriceTextRole).toString());
        y += 22;
        const QVariant stock = index.data(ProductGridModel::StockTextRole);
        if (!stock.isNull()) {
            const bool out = index.data(ProductGridModel::OutOfStockRole).toBool();
            const QColor ink = out ? theme.colors.error : theme.colors.onSurfaceVariant;
            // The icon stands at the side where reading starts. Its 14 and a gap of 4 make the 18
            // that the text rectangle gives up, on the right of the card in a right-to-left page
            // and on the left otherwise.
            const QRectF iconRect(rtl ? inner.right() - 14 : inner.left(), y + 3, 14, 14);
            const bool layered = index.data(Qt::UserRole).toBool();
            paintAppIcon(*p, iconRect, layered ? AppIconKind::layers : AppIconKind::roomService, ink);
            QFont stockFont = theme.text(AppTextStyle::bodySmall).font();
            if (out) stockFont.setWeight(QFont::DemiBold);
            p->setFont(stockFont);
            p->setPen(ink);
            const QRectF textRect(rtl ? inner.left() : inner.left() + 18, y, inner.width() - 18, 20);
            p->drawText(
                textRect, align | Qt::AlignVCenter,
                QFontMetricsF(stockFont).elidedText(stock.toString(), Qt::ElideRight, textRect.width()));
        }
        p->restore();
    }

    // Costs in KiB: a few screenfuls of cards at a large window's size.
    mutable QCache<QString, QPixmap> m_painted{16 * 1024};
};

// The delegate is a child of the view, so it lives as long as the view and m_delegate needs no
// check. Scrolling is per pixel because the scroll bar's value is used directly as the pixel
// offset of the cells.
ProductGridView::ProductGridView(QWidget* parent)
    : QAbstractItemView(parent)
    , m_delegate(new ProductCardDelegate(this)) {
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

// Emptying the cache changes nothing on screen by itself; the update has the visible cards painted
// afresh.
void ProductGridView::forgetPaintedCards() {
    m_delegate->forgetPaintedCards();
    viewport()->update();
}

// Splits the viewport's width among the columns and derives the height from the card's aspect.
// With 800 and 4 columns a cell is 200 wide, its card 188, which gives 188 / 0.88 = 214 rounded,
// and 226 with the spacing. An unchanged size returns early, so calling this on every sync costs
// no repaint.
void ProductGridView::updateCells() {
    const int columns = productGridCrossAxisCount(this);
    const int width = viewport()->width();
    const int cellWidth = std::max(80, width / std::max(1, columns));
    const QSize cell(cellWidth, int(std::round((cellWidth - kGridSpacing) / kCellAspect)) + kGridSpacing);
    if (m_delegate->cell == cell && m_columns == columns) return;
    m_delegate->cell = cell;
    m_cell = cell;
    m_columns = columns;
    updateGeometries();
    viewport()->update();
}

// Gives the place in the full content, unscrolled; visualRect takes the scroll offset off. On a
// right-to-left page column 0 is at the right edge: x is 600 for cells of 200 in a viewport of
// 800.
QRect ProductGridView::cellRect(int row) const {
    const int column = row % m_columns;
    const int line = row / m_columns;
    const int x =
        isRightToLeft() ? viewport()->width() - (column + 1) * m_cell.width() : column * m_cell.width();
    return {x, line * m_cell.height(), m_cell.width(), m_cell.height()};
}

QRect ProductGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    return cellRect(index.row()).translated(0, -verticalOffset());
}

int ProductGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Scrolls as little as it can towards the card and ignores the hint, so walking by keyboard does
// not make the grid jump. A card above the viewport is brought to its top edge, one below to its
// bottom edge.
void ProductGridView::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!index.isValid()) return;
    const QRect rect = cellRect(index.row());
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < bar->value()) {
        bar->setValue(rect.top());
    } else if (rect.bottom() > bar->value() + viewport()->height()) {
        // QRect::bottom() is the last pixel inside, hence the 1: a bottom of 899 in a viewport 600
        // high gives 300, which shows pixels 300 to 899.
        bar->setValue(rect.bottom() - viewport()->height() + 1);
    }
}

// The reverse of cellRect. It returns no index before the cells have a size, which also keeps the
// divisions below from dividing by zero.
QModelIndex ProductGridView::indexAt(const QPoint& point) const {
    if (!model() || m_cell.isEmpty()) return {};
    const int y = point.y() + verticalOffset();
    int column = point.x() / m_cell.width();
    if (isRightToLeft()) column = (viewport()->width() - point.x()) / m_cell.width();
    // The sign is tested on its own because integer division rounds towards zero: an x of -5 would
    // land in column 0. The leftover strip beside the last column gives a column number too high
    // and so hits no card.
    if (point.x() < 0 || column >= m_columns || y < 0) return {};
    const int row = (y / m_cell.height()) * m_columns + column;
    if (row >= model()->rowCount(rootIndex())) return {};
    return model()->index(row, 0, rootIndex());
}

// Works on row numbers and leaves the limits to the clamp at the end. Without a current card the
// walk starts from row 0, and with no rows there is nothing to move to.
QModelIndex ProductGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    if (!model()) return {};
    const int count = model()->rowCount(rootIndex());
    if (count == 0) return {};
    int row = currentIndex().isValid() ? currentIndex().row() : 0;
    // A page is the number of whole lines in view times the columns: a viewport of 600 with cells
    // of 226 moves by 2 lines, or 8 rows with 4 columns. It is at least one line, so a very low
    // window still moves.
    const int page = std::max(1, viewport()->height() / std::max(1, m_cell.height())) * m_columns;
    // On a right-to-left page the next product lies to the left, so the arrow keys swap their
    // meaning.
    const int step = isRightToLeft() ? -1 : 1;
    switch (action) {
    case MoveLeft:
        row -= step;
        break;
    case MoveRight:
        row += step;
        break;
    case MoveUp:
        row -= m_columns;
        break;
    case MoveDown:
        row += m_columns;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveNext:
        row += 1;
        break;
    case MovePrevious:
        row -= 1;
        break;
    }
    // With 10 products in 4 columns, down from row 7 asks for 11 and stops at 9, the last one; up
    // from row 2 asks for -2 and stops at 0.
    return model()->index(std::clamp(row, 0, count - 1), 0, rootIndex());
}

// The scroll bar works in pixels. Its range depends on the row count, the cell height and the
// viewport height, so it has to be worked out again when one of them changes.
void ProductGridView::updateGeometries() {
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    // Rounds up, so a last line that is only partly filled counts: 10 products in 4 columns give
    // 13 / 4 = 3 lines.
    const int lines = (count + m_columns - 1) / std::max(1, m_columns);
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(std::max(1, m_cell.height() / 4));
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, lines * m_cell.height() - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void ProductGridView::paintEvent(QPaintEvent* event) {
    if (!model()) return;
    QPainter painter(viewport());
    const int count = model()->rowCount(rootIndex());
    const int top = verticalOffset() + event->rect().top();
    const int bottom = verticalOffset() + event->rect().bottom();
    const int firstLine = std::max(0, top / std::max(1, m_cell.height()));
    const int lastLine = bottom / std::max(1, m_cell.height());
    // A toast or a sheet sliding over the grid dirties a strip: only the
    // cards under it are drawn again.
    const QRegion dirty = event->region();
    QStyleOptionViewItem option;
    // Direction, font and palette are the same for all cards and are filled in once; the rectangle
    // and the state are set anew for each card in the loop.
    initViewItemOption(&option);
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int column = 0; column < m_columns; ++column) {
            const int row = line * m_columns + column;
            // Row numbers only rise in these loops, so the first one past the end finishes the
            // painting.
            if (row >= count) return;
            const QModelIndex index = model()->index(row, 0, rootIndex());
            option.rect = visualRect(index);
            if (!dirty.intersects(option.rect)) continue;
            option.state = QStyle::State_None;
            if (index.flags().testFlag(Qt::ItemIsEnabled)) option.state |= QStyle::State_Enabled;
            // The focus ring needs both the current card and the keys in the grid, so it goes away
            // once the search field takes the keys back.
            if (index == currentIndex() && hasFocus()) option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

// updateCells does nothing when only the height changed, as a cell depends on the width. The
// scroll range depends on the height, so it is renewed in any case.
void ProductGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    updateCells();
    updateGeometries();
}

// Gathers what a card needs beyond the product itself, so that setProducts can tell with one
// comparison whether the cards have to change. Without a business the currency and the blocking
// keep their defaults.
static ProductGridModel::Look lookOf(const PosController& controller) {
    ProductGridModel::Look look;
    if (const auto& business = controller.business()) {
        look.currency = business->currency;
        look.blockSaleWhenOutOfStock = business->blockSaleWhenOutOfStock;
    }
    look.restaurant = controller.isRestaurant();
    look.iconNames = controller.categoryIconNames();
    return look;
}

ProductGridModel::ProductGridModel(QObject* parent)
    : QAbstractListModel(parent) {}

void ProductGridModel::setProducts(std::shared_ptr<const ProductSearch> catalogue, QList<qsizetype> rows,
                                   Look look) {
    // Rows are positions in the catalogue and mean nothing without one.
    if (!catalogue) rows.clear();
    // With the same rows and look, only the contents of products can differ, and telling the
    // changed cards is enough. Anything else goes through a reset, which makes the view forget its
    // current card.
    if (rows == m_rows && look == m_look && bool(catalogue) == bool(m_catalogue)) {
        if (catalogue == m_catalogue) return;
        // The old catalogue is held here until the end of the comparison, while m_catalogue
        // already answers with the new one when the view asks on dataChanged.
        const std::shared_ptr<const ProductSearch> before = std::exchange(m_catalogue, std::move(catalogue));
        if (m_rows.isEmpty()) return;
        // A sale changes the stock of a few products: only their cards are
        // told, as a range over the whole list has the view measure every row.
        constexpr qsizetype kFewCards = 64;
        const std::optional<QList<qsizetype>> changed =
            changedCards(before->products(), m_catalogue->products());
        if (changed && changed->size() <= kFewCards) {
            // The changed positions belong to the catalogue and the signal needs rows of the
            // filtered list: with changes at 5 and 9 and visible positions 2, 5 and 7, only row 1
            // is told.
            for (int row = 0; row < m_rows.size() && !changed->isEmpty(); ++row) {
                if (std::binary_search(changed->begin(), changed->end(), m_rows.at(row)))
                    emit dataChanged(index(row), index(row));
            }
            return;
        }
        // Reached when the lists do not match row for row or more than 64 cards changed: one
        // signal for the whole range then replaces many single ones.
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_catalogue = std::move(catalogue);
    m_rows = m_catalogue ? std::move(rows) : QList<qsizetype>();
    m_look = std::move(look);
    endResetModel();
}

// The language stands for the texts, so calling this on every sync is cheap. A change concerns all
// rows, as their stock texts are put together in the language.
void ProductGridModel::setTexts(const AppLocalizations& texts) {
    if (texts.appLanguage() == m_texts.appLanguage()) return;
    m_texts = texts;
    if (!m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a product has no rows below it, and the model convention asks for 0 there.
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool ProductGridModel::outOfStock(const ProductEntity& product) const {
    return product.tracksStock && !product.isService && product.stockQty < 1;
}

// In a restaurant a product without tracked stock has no stock line, as "not tracked" would tell
// the cashier nothing. Elsewhere the line stays and stockText fills it.
bool ProductGridModel::stockHidden(const ProductEntity& product) const {
    return m_look.restaurant && !product.tracksStock;
}

// The order decides: a service is called a service whatever its stock fields say, and a quantity
// is shown only for a product that tracks stock and has at least 1 left.
QString ProductGridModel::stockText(const ProductEntity& product) const {
    if (product.isService) return m_texts.service();
    if (!product.tracksStock) return m_texts.stockNotTracked();
    if (outOfStock(product)) return m_texts.outOfStock();
    return m_texts.stockCount(product.stockQty);
}

// Loads on demand: the first request for a path starts the load and returns nothing, so the
// delegate draws the category icon. When the image arrives, dataChanged has the card ask again,
// and this time it is found in m_images.
QVariant ProductGridModel::imageOf(int row) const {
    const ProductEntity& product = productAt(row);
    const auto path = LocalAssetPaths::normalizeStoredPath(product.image);
    if (!path || LocalAssetPaths::isSyncAssetMarker(*path)) return {};
    if (const auto it = m_images.constFind(*path); it != m_images.cend()) return *it;
    // One load per path, however often a card is painted while it runs and however many products
    // share the image.
    if (!m_requested.contains(*path)) {
        m_requested.insert(*path);
        auto* self = const_cast<ProductGridModel*>(this);
        const QString key = *path;
        loadStoredImage(key).then(self, [self, key](const LoadedStoredImage& loaded) {
            // A failed load is stored as a null image. It counts as found from then on, so the
            // card keeps its icon and the file is not tried again at each paint. All rows are
            // told, because several may use this path.
            self->m_images.insert(key, loaded.path ? loaded.image : QImage());
            if (!self->m_rows.isEmpty())
                emit self->dataChanged(self->index(0), self->index(int(self->m_rows.size()) - 1),
                                       {ImageRole});
        });
    }
    return {};
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const ProductEntity& product = productAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return product.name;
    case ProductIdRole:
        return product.id;
    case PriceTextRole:
        return formatMoney(m_look.currency, product.price);
    case StockTextRole:
        // A null value means no stock line. The delegate tests for it to leave the line out and to
        // give its height to the image.
        return stockHidden(product) ? QVariant() : QVariant(stockText(product));
    case OutOfStockRole:
        return outOfStock(product);
    // A product without a category, or with one missing from the icon names, passes an empty key
    // on, and categoryIcon decides what to draw for it.
    case IconRole: {
        std::optional<QString> key;
        if (product.categoryId) {
            const auto it = m_look.iconNames.constFind(*product.categoryId);
            if (it != m_look.iconNames.cend()) key = *it;
        }
        return int(categoryIcon(key));
    }
    case ImageRole:
        return imageOf(index.row());
    case Qt::UserRole: // the stacked-layers icon of a stock-tracked product
        return product.tracksStock && !product.isService;
    case Qt::AccessibleTextRole: {
        // The same parts as on the painted card, which a screen reader cannot see; a hidden stock
        // line is left out here too.
        QStringList parts{product.name, formatMoney(m_look.currency, product.price)};
        if (!stockHidden(product)) parts << stockText(product);
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

// A card without flags is drawn faded, and both the click and the Enter handler pass it over. It
// happens only when the business blocks sales beyond stock; otherwise a product that has run out
// can still be sold.
Qt::ItemFlags ProductGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return Qt::NoItemFlags;
    const ProductEntity& product = productAt(index.row());
    if (m_look.blockSaleWhenOutOfStock && outOfStock(product)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// The controller is made first because the slots and the views use it, and its signals are
// connected only after the widgets exist, as sync touches nearly all of them. The business comes
// last and sets off the first full sync.
PosScreen::PosScreen(AppScope& scope, ShellSession& session, Actions actions, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("posScreen"));
    CrashLogger::breadcrumb(QStringLiteral("POS screen initialization started"));
    auto& registry = PlatformRegistry::instance();
    m_controller = new PosController(
        PosController::Sources{scope[productSearchProvider], scope[productsForBusinessProvider],
                               scope[categoriesForBusinessProvider], scope[posCartProvider],
                               scope[posFeedbackPreferencesProvider], scope.scheduler(), registry.audio(),
                               registry.haptics()},
        textsFor(this), this);
    CrashLogger::breadcrumb(QStringLiteral("POS screen feedback initialization completed"));
    // Set while changed is not connected yet, so it starts no sync on a half-built page.
    m_controller->setRestaurant(scope.appConfigProvider().flavor == AppFlavor::restaurant);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("posAppBar"));
    m_bar->setFixedHeight(64);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(AppSpacing::lg, 0, AppSpacing::sm, 0);
    bar->setSpacing(AppSpacing::xs);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = namedLabel(QStringLiteral("posTitle"), m_bar);
    m_subtitle = namedLabel(QStringLiteral("posSubtitle"), m_bar);
    titles->addStretch();
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch();
    bar->addLayout(titles, 1);
    // The badge is a child of the button and placed by hand over its corner, so it moves with the
    // button and takes no room in the bar.
    auto iconWithBadge = [this, bar](AppIconKind kind, const QString& name, QLabel*& badgeLabel) {
        auto* button = new AppIconButton(kind, m_bar);
        button->setObjectName(name);
        badgeLabel = badge(name + QStringLiteral("Badge"), button);
        badgeLabel->move(26, 4);
        bar->addWidget(button);
        return button;
    };
    m_openOrdersButton =
        iconWithBadge(AppIconKind::table, QStringLiteral("posOpenOrders"), m_openOrdersBadge);
    connect(m_openOrdersButton, &QAbstractButton::clicked, this, [this] {
        // The actions are looked up at the click and not when connecting, so setActions can
        // replace them later; an action left empty makes the button do nothing.
        if (m_actions.openOrders) m_actions.openOrders();
    });
    m_scanButton = new AppIconButton(AppIconKind::barcodeScanner, m_bar);
    m_scanButton->setObjectName(QStringLiteral("posScan"));
    connect(m_scanButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openScanner) m_actions.openScanner();
    });
    bar->addWidget(m_scanButton);
    bar->addWidget(new StaffAccountMenuButton(session, m_bar));
    m_cartButton = iconWithBadge(AppIconKind::cart, QStringLiteral("posCartButton"), m_cartBadge);
    connect(m_cartButton, &QAbstractButton::clicked, this, [this] { openCartSheet(); });
    column->addWidget(m_bar);

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("posBody"));
    column->addWidget(m_body, 1);

    m_emptyPage = new QWidget;
    m_emptyPage->setObjectName(QStringLiteral("posNoBusiness"));
    {
        auto* layout = new QVBoxLayout(m_emptyPage);
        layout->addStretch();
        layout->addWidget(new AppIconView(
                              AppIconKind::pointOfSale, 56,
                              [](const AppThemeData& t) { return t.colors.primary; }, m_emptyPage),
                          0, Qt::AlignHCenter);
        layout->addWidget(namedLabel(QStringLiteral("posNoBusinessTitle"), m_emptyPage), 0, Qt::AlignHCenter);
        layout->addWidget(namedLabel(QStringLiteral("posNoBusinessText"), m_emptyPage), 0, Qt::AlignHCenter);
        layout->addStretch();
    }
    m_body->addWidget(m_emptyPage);

    m_loadingPage = new QWidget;
    m_loadingPage->setObjectName(QStringLiteral("posLoading"));
    {
        auto* layout = new QVBoxLayout(m_loadingPage);
        auto* busy = new QProgressBar(m_loadingPage);
        // A range from 0 to 0 makes QProgressBar show movement without a percentage, since the
        // length of the load is not known.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        layout->addStretch();
        layout->addWidget(busy, 0, Qt::AlignCenter);
        layout->addStretch();
    }
    m_body->addWidget(m_loadingPage);

    m_errorHolder = new QWidget;
    m_errorHolder->setObjectName(QStringLiteral("posError"));
    // Stays empty until an error comes: sync puts a new panel in, as the text depends on the
    // failure.
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    // Products beside the cart.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("posContent"));
    m_contentLayout = new QHBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_pane = new QWidget(m_content);
    m_pane->setObjectName(QStringLiteral("posProductPane"));
    auto* pane = new QVBoxLayout(m_pane);
    pane->setSpacing(AppSpacing::md);
    m_search = new AppSearchField(m_pane);
    m_search->setObjectName(QStringLiteral("posSearch"));
    m_search->setMinimumHeight(48);
    QAction* clear = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("posSearchClear"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, [this] {
        m_search->clear();
        m_search->setFocus();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        // The key's time is used once and set back to 0. Text that changes without a key, such as
        // by the clear button, then counts as having an unknown time and not as the follow-up of
        // an old key.
        m_controller->setSearchText(text, std::exchange(m_searchKeyAt, 0));
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_controller->submitSearch();
        m_search->setFocus();
    });
    // A scanner's keys are told from a person's by when they were pressed.
    m_search->installEventFilter(this);
    pane->addWidget(m_search);

    m_chipsRow = new QWidget(m_pane);
    m_chipsRow->setObjectName(QStringLiteral("posChips"));
    auto* chipsScroll = new AppChipScroller(m_pane);
    chipsScroll->setObjectName(QStringLiteral("posChipsScroll"));
    chipsScroll->setRowHeight(44);
    new QHBoxLayout(m_chipsRow);
    m_chipsRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_chipsRow->layout()->setSpacing(AppSpacing::sm);
    // QScrollArea puts the row into its viewport, so the scroller is two parents up; syncChips
    // climbs there to hide it.
    chipsScroll->setWidget(m_chipsRow);
    pane->addWidget(chipsScroll);

    m_gridStack = new QStackedWidget(m_pane);
    m_model = new ProductGridModel(this);
    m_grid = new ProductGridView(m_gridStack);
    m_grid->setObjectName(QStringLiteral("posGrid"));
    m_grid->setModel(m_model);
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // A click can also reach a disabled card, so the flag is tested here again before the
        // product goes to the cart.
        if (!index.isValid() || !index.flags().testFlag(Qt::ItemIsEnabled)) return;
        m_controller->add(m_model->productAt(index.row()));
        // A tapped card hands the keys back to the scanner; Enter on a card
        // keeps them in the grid for whoever walks it by keyboard.
        focusSearch();
    });
    connect(m_grid, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // Enter on a focused card; a click already went through clicked().
        if (!index.isValid() || !index.flags().testFlag(Qt::ItemIsEnabled) || !m_grid->hasFocus()) return;
        // Qt also sends activated for mouse clicks, single or double depending on the platform. A
        // button still held means the mouse caused it, and adding here as well would count the
        // product twice.
        if (QApplication::mouseButtons() != Qt::NoButton) return;
        m_controller->add(m_model->productAt(index.row()));
    });
    m_gridStack->addWidget(m_grid);
    m_gridEmpty = namedLabel(QStringLiteral("posGridEmpty"), m_gridStack);
    m_gridEmpty->setAlignment(Qt::AlignCenter);
    m_gridEmpty->setWordWrap(true);
    m_gridStack->addWidget(m_gridEmpty);
    pane->addWidget(m_gridStack, 1);
    m_contentLayout->addWidget(m_pane, 3);

    m_divider = new QWidget(m_content);
    m_divider->setObjectName(QStringLiteral("posDivider"));
    m_divider->setFixedWidth(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_contentLayout->addWidget(m_divider);

    m_floating = new AppButton(QString(), AppButton::Variant::filled, m_content);
    m_floating->setObjectName(QStringLiteral("posFloatingCart"));
    m_floating->setMinimumHeight(52);
    m_floatingBadge = badge(QStringLiteral("posFloatingCartBadge"), m_floating);
    // badge() makes a CountBadge every time, which is what allows this cast.
    static_cast<CountBadge*>(m_floatingBadge)->onFilled = true;
    connect(m_floating, &QAbstractButton::clicked, this, [this] { openCartSheet(); });
    m_body->addWidget(m_content);
    m_content->installEventFilter(this);

    connect(m_controller, &PosController::changed, this, &PosScreen::sync);
    // Emptied at once: a scanner's next code may already be queued behind
    // the Enter or the pause that ended this one, and its keys must land in
    // an empty field, not be cleared with it.
    connect(m_controller, &PosController::searchConsumed, this, [this] { m_search->clear(); });
    connect(m_controller, &PosController::refused, this,
            [this](const QString& message) { AppSnackBar::warning(this, message); });
    connect(m_controller, &PosController::notFound, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });

    // Hears later changes of the business. A value that is not usable, while loading or after a
    // failure, is passed on as no business.
    m_business = scope[effectiveBusinessProvider].watch([this](const auto& value) {
        m_controller->setBusiness(value.usableValue() ? *value.usableValue() : std::nullopt);
    });
    connect(&session, &ShellSession::changed, this, &PosScreen::sync);
    // sync returns at once until the screen is ready, so this has to come before the first
    // business is set. The value already held by the watch is then read by hand.
    screenReady();
    const auto* first = m_business.value().usableValue();
    m_controller->setBusiness(first ? *first : std::nullopt);
}

ProductGridView* PosScreen::grid() const {
    return m_grid;
}

// The application and the window outlive the screen, so both filters are taken off here. An open
// cart sheet shows this screen's cart and is closed with it.
PosScreen::~PosScreen() {
    qApp->removeEventFilter(this);
    if (m_keysWindow) m_keysWindow->removeEventFilter(this);
    if (m_sheet) m_sheet->close();
}

void PosScreen::setActions(Actions actions) {
    m_actions = std::move(actions);
    sync();
}

void PosScreen::showEvent(QShowEvent* event) {
    AppScreen::showEvent(event);
    // What covers the page (a dialog, a sheet, a toast) comes and goes in
    // its window: the screen hears it there.
    if (m_keysWindow != window()) {
        if (m_keysWindow) m_keysWindow->removeEventFilter(this);
        m_keysWindow = window();
        m_keysWindow->installEventFilter(this);
    }
    // A click reaches the part clicked, or only its parents while it is
    // disabled: the application hears every one of them.
    qApp->installEventFilter(this);
    searchTakesKeysBack();
}

// While the page is hidden it has no use for clicks elsewhere in the application, so it stops
// listening to them; showEvent starts again.
void PosScreen::hideEvent(QHideEvent* event) {
    AppScreen::hideEvent(event);
    qApp->removeEventFilter(this);
}

void PosScreen::searchTakesKeysBack(bool afterClick) {
    // Each time the screen comes back (from the rail, a pushed page, a
    // dialog, a sheet, a toast) a keyboard-wedge scanner types into the field
    // without a click, not into the button that opened the checkout or into
    // nothing once a sheet has gone. Whatever still holds the keys over the
    // page (a dialog, a sheet, a menu) keeps them, and so does a navigation
    // walked by keyboard, which would lose its place.
    // A click on the page that leaves the keys on no text field (a disabled
    // button, the grid's background, a card) gives them to the field too.
    QTimer::singleShot(0, this, [this, afterClick] {
        // Runs after the event that caused it, when a closing dialog or sheet has let go of the
        // keys and a click has moved them. All conditions are therefore tested here and not at the
        // call, and the page may have been hidden in between.
        if (!isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
        for (const AppBottomSheet* sheet : window()->findChildren<AppBottomSheet*>())
            if (sheet->isVisible()) return;
        const QWidget* keys = window()->focusWidget();
        if (afterClick) {
            // Widgets that accept text carry this attribute, so it tells a text field, which keeps
            // the keys after a click, from a button or a card, which gives them up.
            if (keys && keys->testAttribute(Qt::WA_InputMethodEnabled)) return;
        } else if (const auto* nav = qobject_cast<const AppNavigationBase*>(keys);
                   nav && nav->showsFocusRing()) {
            return;
        }
        m_search->setFocus(Qt::OtherFocusReason);
    });
}

void PosScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_controller->setTexts(texts);
    // The bar's fixed texts change only with the language, not with a sale.
    m_subtitle->setText(texts.pointOfSale());
    m_openOrdersButton->setLabel(texts.openOrders());
    m_scanButton->setLabel(texts.scanBarcode());
    m_cartButton->setLabel(texts.cart());
    m_search->setPlaceholderText(texts.searchNameSkuBarcode());
    // The clear action is not kept in a member; it is found among the field's actions by its
    // object name, here and in restyle.
    for (QAction* action : m_search->actions()) {
        if (action->objectName() == QLatin1String("posSearchClear")) action->setToolTip(texts.clear());
    }
    sync();
    m_grid->forgetPaintedCards();
}

void PosScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    // A Latin business name would otherwise start at the left of a right-to-left bar.
    const Qt::Alignment leading =
        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    m_title->setAlignment(leading | Qt::AlignVCenter);
    m_subtitle->setAlignment(leading | Qt::AlignVCenter);
    styleBadge(m_openOrdersBadge);
    styleBadge(m_cartBadge);
    styleBadge(m_floatingBadge);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.divider)));
    for (QAction* action : m_search->actions()) {
        if (action->objectName() == QLatin1String("posSearchClear"))
            action->setIcon(appIcon(AppIconKind::close, theme.colors.onSurfaceVariant));
    }
    auto* noBusinessTitle = m_emptyPage->findChild<QLabel*>(QStringLiteral("posNoBusinessTitle"));
    auto* noBusinessText = m_emptyPage->findChild<QLabel*>(QStringLiteral("posNoBusinessText"));
    styleLabel(noBusinessTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(noBusinessText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_gridEmpty, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_floating->setIcon(appIcon(AppIconKind::cart, theme.filledButton.foreground));
    // The key describes only the chips' contents. Emptying it makes the following sync build the
    // chips again, with icons in the new colours.
    m_chipsKey.clear();
    sync();
    m_grid->forgetPaintedCards();
}

void PosScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    syncLayout();
}

// Brings the whole page in line with the controller and may be called at any time and any number
// of times. The parts compare with what they already show, where that saves work: syncChips by its
// key, the model by rows and look, the cells by size.
void PosScreen::sync() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    const auto body = m_controller->body();
    m_bar->setVisible(body != PosController::Body::noBusiness);
    switch (body) {
    case PosController::Body::noBusiness: {
        m_emptyPage->findChild<QLabel*>(QStringLiteral("posNoBusinessTitle"))
            ->setText(texts.addBusinessToStartSelling());
        m_emptyPage->findChild<QLabel*>(QStringLiteral("posNoBusinessText"))
            ->setText(texts.createOrSelectBusinessFromDashboard());
        m_body->setCurrentWidget(m_emptyPage);
        break;
    }
    case PosController::Body::loading:
        m_body->setCurrentWidget(m_loadingPage);
        break;
    case PosController::Body::error: {
        QLayout* layout = m_errorHolder->layout();
        // The panel is replaced as a whole. deleteLater and not delete, because this can run from
        // the panel's own retry button: the retry changes the controller, which calls sync while
        // the click is still being handled. The layout item belongs to nobody once taken and is
        // deleted here.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        auto* panel = new AppErrorPanel(
            texts.couldNotLoadProducts(m_controller->errorText()), [this] { m_controller->retry(); },
            m_errorHolder);
        panel->setObjectName(QStringLiteral("posErrorPanel"));
        layout->addWidget(panel);
        m_body->setCurrentWidget(m_errorHolder);
        break;
    }
    case PosController::Body::data:
        m_body->setCurrentWidget(m_content);
        break;
    }
    syncBar();
    // Chips and grid have meaning only with a catalogue; on the other pages they are covered and
    // keep what they had.
    if (body == PosController::Body::data) {
        syncChips();
        syncGrid();
    }
    syncLayout();
}

void PosScreen::syncBar() {
    const AppLocalizations texts = textsFor(this);
    const auto& business = m_controller->business();
    m_title->setText(business ? business->name : QString());

    const bool restaurant = m_controller->isRestaurant();
    m_openOrdersButton->setVisible(restaurant);
    const QString businessId = business ? business->id : QString();
    if (restaurant && !businessId.isEmpty()) {
        const auto staff = m_session.currentStaff();
        const std::optional<QString> userId = staff ? openOrdersUserIdFor(*staff) : std::nullopt;
        const QString key = businessId + u'|' + userId.value_or(QString());
        // The subscription is renewed only when the business or the staff member's filter changes.
        // sync also runs after every sale, and opening the watch again each time would drop a good
        // count and load the orders anew.
        if (property("openOrdersKey").toString() != key) {
            setProperty("openOrdersKey", key);
            m_openOrderCount = 0;
            auto& family = m_scope[openOrdersProvider];
            auto watch = family.watch(OpenOrdersKey{businessId, userId}, [this](const auto& value) {
                const auto* list = value.usableValue();
                m_openOrderCount = list ? int(list->size()) : 0;
                setBadge(m_openOrdersBadge, m_openOrderCount);
            });
            // The callback hears later changes only, so a list that is already there is counted by
            // hand before the watch moves into m_openOrders. That assignment also lets go of the
            // subscription held before.
            const auto* list = watch.value().usableValue();
            m_openOrderCount = list ? int(list->size()) : 0;
            m_openOrders = LiveSubscription(std::make_shared<decltype(watch)>(std::move(watch)));
        }
    }
    setBadge(m_openOrdersBadge, restaurant ? m_openOrderCount : 0);
    m_scanButton->setVisible(bool(m_actions.openScanner));

    const CartState& cart = m_controller->cart().state();
    // The number of lines again, the same count as in the floating button's label.
    setBadge(m_cartBadge, int(cart.lines.size()));
    setBadge(m_floatingBadge, int(cart.lines.size()));
    m_floating->setText(floatingCartLabel(texts, cart, business ? business->currency : QString()));
    m_floating->adjustSize();
}

void PosScreen::syncChips() {
    const auto& listed = m_controller->listedCategories();
    const auto effective = m_controller->effectiveCategoryId();
    // Holds all that the chips show: the active choice, the text for all, and each category's id,
    // name and icon. An equal key means the row is already right, so a sale leaves the chips and
    // their scroll position alone.
    QString key = effective.value_or(QStringLiteral("*")) + u'|' + textsFor(this).all();
    for (const CategoryEntity& category : listed)
        key += u'|' + category.id + u'/' + category.name + u'/' + category.iconName;
    if (key == m_chipsKey) return;
    m_chipsKey = key;
    QLayout* row = m_chipsRow->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater takes effect only once control is back in the event loop; hiding keeps
            // the old chips from showing next to the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Hides the scroller itself and not just the row, so no empty strip of 44 stays above the
    // grid.
    m_chipsRow->parentWidget()->parentWidget()->setVisible(!listed.isEmpty());
    if (listed.isEmpty()) return;
    auto* all = new ListChip(textsFor(this).all(), std::nullopt, !effective, m_chipsRow);
    all->setObjectName(QStringLiteral("posChipAll"));
    // The choice is made after the click has been handled, because it runs sync, and that replaces
    // the very chip that was clicked.
    connect(all, &QAbstractButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { m_controller->selectCategory(std::nullopt); }); });
    row->addWidget(all);
    for (const CategoryEntity& category : listed) {
        auto* chip = new ListChip(category.name, categoryIcon(category.iconName), effective == category.id,
                                  m_chipsRow);
        chip->setObjectName(QStringLiteral("posChip"));
        chip->setProperty("categoryId", category.id);
        // Copied for the slot: the list behind the reference is rebuilt by the controller, while
        // the chip can be clicked much later.
        const QString id = category.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            QTimer::singleShot(0, this, [this, id] { m_controller->selectCategory(id); });
        });
        row->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(row)->addStretch();
}

void PosScreen::syncGrid() {
    // Mid-scan (the cart took the code before the scanner paused) the grid
    // keeps what it shows instead of searching the catalogue for the code.
    if (m_controller->rowsPending()) return;
    const AppLocalizations texts = textsFor(this);
    // Texts go first, so that cards asked for by the product change already speak the new
    // language.
    m_model->setTexts(texts);
    m_model->setProducts(m_controller->catalogue(), m_controller->visibleRows(), lookOf(*m_controller));
    if (!m_controller->visibleRows().isEmpty()) {
        m_gridStack->setCurrentWidget(m_grid);
        return;
    }
    // Two reasons for an empty grid: products exist but the search or the chip lets none through,
    // or there is no available product at all and the cashier is told where to add some.
    m_gridEmpty->setText(m_controller->hasAvailableProducts() ? texts.noProductsMatchSearch()
                                                              : texts.noProductsYetAddInProductsScreen());
    m_gridStack->setCurrentWidget(m_gridEmpty);
}

// Chooses between the cart beside the products and the cart behind a button, by the room there is.
// The side panel is made when first needed, dropped when the window gets narrow or the data goes,
// and otherwise just given the latest business.
void PosScreen::syncLayout() {
    const bool side = useSideCart(this);
    const auto& business = m_controller->business();
    const bool hasData = m_controller->body() == PosController::Body::data && business;
    if (hasData && side && !m_sidePanel) {
        m_sidePanel = new CartPanel(
            *business, m_controller->cartHandle(), m_scope[productsForBusinessProvider](business->id),
            m_controller->isRestaurant(), [this] { runCheckout(); }, m_content);
        // The next scan goes to the search field, not to the pressed button.
        connect(m_sidePanel, &CartPanel::edited, this, &PosScreen::focusSearch);
        m_contentLayout->addWidget(m_sidePanel, 2);
    } else if (m_sidePanel && (!side || !hasData)) {
        // Hidden first so that the layout gives its room to the products at once. The pointer is
        // emptied in the same step, as the panel lives on until the event loop deletes it and must
        // not be used again.
        m_sidePanel->hide();
        m_sidePanel->deleteLater();
        m_sidePanel = nullptr;
    } else if (m_sidePanel && business) {
        m_sidePanel->setBusiness(*business);
    }
    m_sideCart = side;
    m_divider->setVisible(side);
    m_cartButton->setVisible(!side);
    m_floating->setVisible(!side && hasData);
    m_pane->layout()->setContentsMargins(screenPadding(this));
    // Comes after the panel and the margins, since both change the width that the cells are
    // divided from.
    m_grid->updateCells();
    placeFloatingButton();
    // With the cart now beside the products, an open cart sheet would show the same lines twice.
    if (side && m_sheet) m_sheet->dismiss();
}

bool PosScreen::eventFilter(QObject* watched, QEvent* event) {
    // A key press is seen here before the field handles it, so the time is ready when textChanged
    // comes out of that press. The release sets it back to 0, so a press that changed no text
    // leaves no time behind.
    if (watched == m_search && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        m_searchKeyAt = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->timestamp() : 0;
    // The filter sits on the whole application, so it sees clicks in other windows too; only this
    // screen and the widgets inside it count.
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
        (watched == this || isAncestorOf(static_cast<QWidget*>(watched))))
        searchTakesKeysBack(true);
    // The content area gets its size after the screen's own resize, and
    // again when it is first shown: the button follows its bottom edge.
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeFloatingButton();
    // A dialog over the window has closed, or a sheet or toast has left it.
    // Asked of the window and not of the keys: without a window manager the
    // window is not made active again, yet its keys go where it last had them.
    if (watched == m_keysWindow) {
        const QObject* left =
            event->type() == QEvent::ChildRemoved ? static_cast<QChildEvent*>(event)->child() : nullptr;
        // A toast never held the keys: one leaving over a walk of the grid or
        // the cart leaves them on the card or button walked to.
        const bool toastOverWalk =
            left && AppSnackBar::isToast(left) && isAncestorOf(m_keysWindow->focusWidget());
        if (event->type() == QEvent::WindowUnblocked || (left && !toastOverWalk)) searchTakesKeysBack();
    }
    // The events are only watched here: none is swallowed, so each still reaches its widget.
    return AppScreen::eventFilter(watched, event);
}

void PosScreen::placeFloatingButton() {
    // Asked of the button itself: while the screen is still hidden it is not
    // "visible", yet it must sit at the bottom before it is first drawn.
    if (m_floating->isHidden()) return;
    m_floating->adjustSize();
    // At least 160 by 52, so a short label still gives a button that is easy to hit. The button
    // lies over the grid outside any layout and is therefore sized, centred and raised by hand:
    // 200 wide in 800 stands at x 300.
    const QSize size = m_floating->sizeHint().expandedTo(QSize(160, 52));
    m_floating->resize(size);
    m_floating->move((m_content->width() - size.width()) / 2,
                     m_content->height() - size.height() - AppSpacing::lg);
    m_floating->raise();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // At the side where the label starts, 12 from the edge. The badge's own width is needed for a
    // right-to-left page, so it has to have its text before it is placed.
    m_floatingBadge->move(rtl ? size.width() - 12 - m_floatingBadge->width() : 12, 2);
    m_floatingBadge->raise();
}

AppBottomSheet* PosScreen::openCartSheet() {
    const auto& business = m_controller->business();
    // A second press while the sheet is up returns the same sheet and does not stack another one
    // on it.
    if (m_sheet && m_sheet->isVisible()) return m_sheet;
    if (!business) return nullptr;
    const bool restaurant = m_controller->isRestaurant();
    // Shared by the two slots below: the main button sets it, and the closed slot reads it to tell
    // a wish to pay from a sheet that was merely dismissed. A shared pointer, as both slots run
    // after this function has returned.
    auto proceed = std::make_shared<bool>(false);
    auto* panel = new CartPanel(*business, m_controller->cartHandle(),
                                m_scope[productsForBusinessProvider](business->id), restaurant, {});
    panel->setObjectName(QStringLiteral("cartSheetPanel"));
    panel->setTotalsScrollWithLines(true);
    m_sheet = AppBottomSheet::open(this, panel, int(cartSheetHeight(this)));
    // A guarded pointer for the slot, so a click that arrives when the sheet is already deleted
    // does nothing.
    QPointer<AppBottomSheet> sheet = m_sheet;
    connect(panel->mainButton(), &QAbstractButton::clicked, this, [sheet, proceed] {
        *proceed = true;
        if (sheet) sheet->dismiss();
    });
    connect(m_sheet, &AppBottomSheet::closed, this, [this, proceed] {
        if (!*proceed) {
            focusSearch();
            return;
        }
        // After the sheet has gone, if the screen is still there.
        QTimer::singleShot(0, this, [this] { runCheckout(); });
    });
    return m_sheet;
}

// Acts at once and without the tests of searchTakesKeysBack, for moments when the page itself is
// known to be in use, such as after a tapped card or an edit in the side panel.
void PosScreen::focusSearch() {
    if (isVisible()) m_search->setFocus(Qt::OtherFocusReason);
}

// The business is read again here and not carried over from the sheet: this can run from a timer,
// and by then the business may have changed or gone, in which case nothing is started.
void PosScreen::runCheckout() {
    const auto& business = m_controller->business();
    if (business && m_actions.checkout) m_actions.checkout(*business);
}

} // namespace quorvane

#include "moc_pos_screen.cpp"
