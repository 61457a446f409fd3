/*
 * Paints a catalogue of products as a wrapping grid of cards and turns clicks and keys on a card
 * into requests to open it, toggle it or show its menu. The item model reads its rows live from a
 * product list it is given and answers one role at a time; the delegate draws a card purely from
 * those roles. Pictures arrive late: the first paint that asks for one starts the load, and a
 * later data change repaints the cards. Painting and hit testing share the same static rectangles,
 * so what is drawn and what reacts stay in step. The view sizes its cells from its own width,
 * padding and scroll bar.
 */
#include "features/products/presentation/products_grid.h"

#include "core/utils/local_asset_paths.h"
#include "core/utils/money_format.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"
#include "features/categories/presentation/category_icon.h"
#include "shared/widgets/product_image.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace quorvane {

namespace {

constexpr int kImageWidth = 96;
// Ink and ground of the pill of an available product. They are fixed, while the unavailable pill
// takes its colours from the theme.
const QColor kOnGreen = QColor::fromRgb(0x06, 0x4E, 0x3B);
const QColor kGreen = QColor::fromRgb(0xD1, 0xFA, 0xE5);

// Shrinks a cell by half the spacing on each side, so two neighbouring cards stand one full
// spacing apart. Painting, pill, menu and click tests all start from this rectangle.
QRect cardOf(const QRect& cell) {
    const int half = ProductsGridView::kSpacing / 2;
    return cell.adjusted(half, half, -half, -half);
}

// Holds no state of its own: whatever differs between cards comes from the model's roles, the
// style option and the theme at the moment of painting.
class CatalogueCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every card fills its grid cell.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The view's grid size already includes the spacing. The fixed size below serves only when
        // the option carries no list view.
        if (const auto* view = qobject_cast<const QListView*>(option.widget)) return view->gridSize();
        return {320, ProductsGridView::kCardHeight + ProductsGridView::kSpacing};
    }

    // Paints from back to front: ground, focus ring, picture, then the texts, badge and pill. The
    // outer save and restore keep pens, fonts and hints from leaking into the next card.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppThemeData& theme = appTheme();
        const QRect card = cardOf(option.rect);
        const bool available = index.data(ProductsListItemModel::AvailableRole).toBool();
        const bool rtl = option.direction == Qt::RightToLeft;
        // The side is already resolved from the direction here. AlignAbsolute stops Qt from
        // mirroring left and right a second time in a right-to-left layout.
        const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);

        // An unavailable product fades back.
        p->setPen(QPen(available ? theme.card.borderColor : withOpacity(theme.card.borderColor, 0.5), 1));
        p->setBrush(available ? theme.card.color : withOpacity(theme.card.color, 0.6));
        // The half pixel puts the one-pixel border on pixel centres, so it stays sharp and inside
        // the card.
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        // The ring is two pixels wide, so it is inset by one and its radius drops from 16 to 15 to
        // follow the card's outer edge.
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            p->setPen(QPen(theme.colors.primary, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 15, 15);
        }

        // Image area at the reading start.
        const QRect image = QStyle::visualRect(
            option.direction, card, QRect(card.left() + 8, card.top() + 8, kImageWidth, card.height() - 16));
        QPainterPath clip;
        clip.addRoundedRect(image, 12, 12);
        // The clip belongs to this inner save. The matching restore below must come before the
        // texts, or they would be cut to the image area.
        p->save();
        p->setClipPath(clip);
        const QImage picture = index.data(ProductsListItemModel::ImageRole).value<QImage>();
        if (!picture.isNull()) {
            // Scales the picture to cover the area and lets the clip cut what sticks out. In an
            // area of 96 by 120, a picture of 400 by 200 becomes 240 by 120, centred, and loses 72
            // on either side.
            const QSizeF scaled = QSizeF(picture.size()).scaled(image.size(), Qt::KeepAspectRatioByExpanding);
            p->drawImage(
                QRectF(QPointF(image.center()) - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
                picture);
        } else {
            // Stands in while the picture is still loading, when it failed to load and when the
            // product has none.
            p->fillRect(image, withOpacity(theme.colors.primary, 0.08));
            const QRectF icon(QPointF(image.center()) - QPointF(20, 20), QSizeF(40, 40));
            paintAppIcon(*p, icon, AppIconKind(index.data(ProductsListItemModel::CategoryIconRole).toInt()),
                         withOpacity(theme.colors.primary, 0.6));
        }
        // Drawn last inside the clip, so the veil dims picture and icon alike and keeps the
        // rounded corners.
        if (!available) p->fillRect(image, withOpacity(theme.colors.surface, 0.48));
        p->restore();

        // The text column takes what the image leaves, with 12 pixels of air at both ends. On a
        // very narrow card its width stops at zero.
        const int textLeft = rtl ? card.left() + 12 : image.right() + 12;
        const int textRight = rtl ? image.left() - 12 : card.right() - 12;
        const QRect text(textLeft, card.top() + 10, std::max(0, textRight - textLeft), card.height() - 20);

        // Name, up to two lines, with the menu button at its end.
        const QRect menu = ProductsGridView::menuRect(option.rect, option.direction);
        paintAppIcon(*p, QRectF(menu).adjusted(8, 8, -8, -8), AppIconKind::moreHoriz,
                     theme.colors.onSurfaceVariant);
        QFont nameFont = theme.text(AppTextStyle::titleSmall).font();
        nameFont.setBold(true);
        p->setFont(nameFont);
        p->setPen(available ? theme.colors.onSurface : theme.colors.onSurfaceVariant);
        // The name ends 4 pixels before the menu button, so long names never run under it. The
        // height of 40 holds two lines of 20.
        const QRect nameRect = rtl ? QRect(menu.right() + 4, text.top(), text.right() - menu.right() - 4, 40)
                                   : QRect(text.left(), text.top(), menu.left() - 4 - text.left(), 40);
        // Two lines at most, the second cut with an ellipsis; a name of one
        // line stands in the middle of both. Either reads in its own direction.
        const QString name = index.data(Qt::DisplayRole).toString();
        if (QFontMetrics(nameFont).horizontalAdvance(name) <= nameRect.width())
            drawElidedLine(*p, nameRect, Qt::Alignment(align), name);
        else
            drawTwoElidedLines(*p, QRect(nameRect.topLeft(), QSize(nameRect.width(), nameRect.height() / 2)),
                               Qt::Alignment(align), name);

        // Category and stock badge.
        const int line2 = card.top() + 62;
        QFont small = theme.text(AppTextStyle::bodySmall).font();
        p->setFont(small);
        const QFontMetrics smallMetrics(small);
        const int badgeKind = index.data(ProductsListItemModel::BadgeKindRole).toInt();
        int badgeWidth = 0;
        // The model answers -1 for a product without a badge. The badge width then stays 0 and the
        // category gets the room.
        if (badgeKind >= 0) {
            const QString badge = index.data(ProductsListItemModel::BadgeTextRole).toString();
            const auto kind = StockBadgeKind(badgeKind);
            const QColor ink = kind == StockBadgeKind::service      ? theme.colors.secondary
                               : kind == StockBadgeKind::outOfStock ? theme.colors.error
                                                                    : theme.colors.onSurfaceVariant;
            // The 34 extra pixels are 26 before the text (8 margin, 14 glyph, 4 gap) and 8 after
            // it. A text of 60 asks for 94; in a column of 150 the cap of half gives 75, and the
            // text is elided to 75 - 32 = 43. The cap keeps room for the category beside it.
            badgeWidth = std::min(text.width() / 2, smallMetrics.horizontalAdvance(badge) + 34);
            const QRect badgeRect = rtl ? QRect(text.left(), line2, badgeWidth, 24)
                                        : QRect(text.right() - badgeWidth, line2, badgeWidth, 24);
            p->setPen(Qt::NoPen);
            p->setBrush(withOpacity(ink, 0.12));
            p->drawRoundedRect(badgeRect, 12, 12);
            const AppIconKind glyph = kind == StockBadgeKind::service      ? AppIconKind::roomService
                                      : kind == StockBadgeKind::notTracked ? AppIconKind::inventory
                                                                           : AppIconKind::layers;
            const QRect glyphRect = QStyle::visualRect(option.direction, badgeRect,
                                                       QRect(badgeRect.left() + 8, line2 + 5, 14, 14));
            paintAppIcon(*p, glyphRect, glyph, ink);
            p->setPen(ink);
            const QRect badgeText = QStyle::visualRect(
                option.direction, badgeRect, QRect(badgeRect.left() + 26, line2, badgeRect.width() - 32, 24));
            p->drawText(badgeText, align, smallMetrics.elidedText(badge, Qt::ElideRight, badgeText.width()));
        }
        const QString category = index.data(ProductsListItemModel::CategoryNameRole).toString();
        if (!category.isEmpty()) {
            const int room = text.width() - badgeWidth - 8;
            const QRect area =
                rtl ? QRect(text.right() - room, line2, room, 24) : QRect(text.left(), line2, room, 24);
            const QRect glyph =
                QStyle::visualRect(option.direction, area, QRect(area.left(), line2 + 4, 16, 16));
            paintAppIcon(*p, glyph, AppIconKind(index.data(ProductsListItemModel::CategoryIconRole).toInt()),
                         theme.colors.onSurfaceVariant);
            p->setPen(theme.colors.onSurfaceVariant);
            const QRect label = QStyle::visualRect(option.direction, area,
                                                   QRect(area.left() + 20, line2, area.width() - 20, 24));
            p->drawText(label, align, smallMetrics.elidedText(category, Qt::ElideRight, label.width()));
        }

        // Price and availability pill.
        const QRect pill = ProductsGridView::pillRect(option.rect, option.direction);
        QFont priceFont = theme.text(AppTextStyle::titleMedium).font();
        priceFont.setBold(true);
        p->setFont(priceFont);
        p->setPen(theme.colors.primary);
        const QRect price =
            rtl ? QRect(pill.right() + 8, pill.top(), text.right() - pill.right() - 8, pill.height())
                : QRect(text.left(), pill.top(), pill.left() - 8 - text.left(), pill.height());
        p->drawText(
            price, align,
            QFontMetrics(priceFont).elidedText(index.data(ProductsListItemModel::PriceTextRole).toString(),
                                               Qt::ElideRight, price.width()));
        if (index.data(ProductsListItemModel::InFlightRole).toBool()) {
            p->setPen(QPen(theme.colors.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
            p->setBrush(Qt::NoBrush);
            // Angles count in sixteenths of a degree, and a negative span runs clockwise: the arc
            // starts at twelve o'clock and covers three quarters, ending at nine. It is a still
            // drawing that takes the pill's place while the product is in flight.
            p->drawArc(QRectF(pill.center() - QPointF(10, 10), QSizeF(20, 20)), 90 * 16, -270 * 16);
        } else {
            const QColor back = available ? kGreen : withOpacity(theme.colors.errorContainer, 0.65);
            const QColor ink = available ? kOnGreen : theme.colors.onErrorContainer;
            // Only the middle 32 of the pill's 48 pixels are painted. The full height stays
            // clickable, which makes the target larger than it looks.
            const QRect body = pill.adjusted(0, 8, 0, -8);
            p->setPen(Qt::NoPen);
            p->setBrush(back);
            p->drawRoundedRect(body, body.height() / 2.0, body.height() / 2.0);
            const QRect glyph = QStyle::visualRect(option.direction, body,
                                                   QRect(body.left() + 10, body.center().y() - 8, 16, 16));
            paintAppIcon(*p, glyph, available ? AppIconKind::check : AppIconKind::eyeOff, ink);
            QFont pillFont = theme.text(AppTextStyle::labelLarge).font();
            p->setFont(pillFont);
            p->setPen(ink);
            // The label starts after 10 of margin, 16 of glyph and 4 of gap, and keeps 8 free at
            // the end: 84 - 38 leaves 46 pixels for the word.
            const QRect label =
                QStyle::visualRect(option.direction, body,
                                   QRect(body.left() + 30, body.top(), body.width() - 38, body.height()));
            p->drawText(label, align, index.data(ProductsListItemModel::PillTextRole).toString());
        }
        p->restore();
    }
};

} // namespace

ProductsListItemModel::ProductsListItemModel(QObject* parent)
    : QAbstractListModel(parent) {}

// Swaps list and look inside one model reset, so views never see the new rows with the old
// currency. The list is kept as a plain pointer and read on each call, so it must stay alive while
// it is set. Null empties the model. Pictures already loaded survive the reset.
void ProductsListItemModel::setSource(const ProductsListModel* list, Look look) {
    beginResetModel();
    m_list = list;
    m_look = std::move(look);
    endResetModel();
}

void ProductsListItemModel::setTexts(const AppLocalizations& texts) {
    m_texts = texts;
    // No roles are named, which tells views that everything may have changed. An empty model has
    // no first or last index to announce.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// Call this after the product's in-flight state changes: the state is asked for on each paint, so
// the model cannot notice a change by itself. An id that is not shown emits nothing.
void ProductsListItemModel::refreshProduct(const QString& productId) {
    for (int row = 0; row < rowCount(); ++row) {
        if (productAt(row).id == productId) emit dataChanged(index(row), index(row), {InFlightRole});
    }
}

// A flat list, so a valid parent has no children. Answering 0 without a list also protects data(),
// which checks the row against this count before it touches the list.
int ProductsListItemModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_list) return 0;
    return int(m_list->shownCount());
}

// Returns the picture if it is cached; otherwise starts its load and returns nothing for now. It
// runs during painting, so it must not wait.
QVariant ProductsListItemModel::imageOf(const ProductEntity& product) const {
    const auto path = LocalAssetPaths::normalizeStoredPath(product.image);
    if (!path || LocalAssetPaths::isSyncAssetMarker(*path)) return {};
    // A failed load is cached too, as a null image. It is found here and not tried again, and the
    // delegate draws the category icon for it.
    if (const auto it = m_images.constFind(*path); it != m_images.cend()) return *it;
    // Painting may ask many times before the picture arrives, and several products may share one
    // path; the set lets each path be loaded once.
    if (!m_requested.contains(*path)) {
        m_requested.insert(*path);
        QPointer<ProductsListItemModel> self = const_cast<ProductsListItemModel*>(this);
        const QString key = *path;
        // No context object: the page may be gone when the picture arrives.
        loadStoredImage(key).then([self, key](const LoadedStoredImage& loaded) {
            const QImage image = loaded.path ? loaded.image : QImage();
            // Moves the rest to the application object's thread, whichever thread delivers the
            // picture. The check that the model still exists and the write to the cache must
            // happen there, together.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, key, image] {
                if (!self) return;
                self->m_images.insert(key, image);
                // Announces all rows, since several may show this path and rows may have changed
                // while it loaded.
                if (self->rowCount() > 0)
                    emit self->dataChanged(self->index(0), self->index(self->rowCount() - 1), {ImageRole});
            });
        });
    }
    return {};
}

QVariant ProductsListItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ProductEntity& product = productAt(index.row());
    // Null when the product has no category to show. The name then becomes empty, which the
    // delegate skips, and the icon is chosen from no name at all.
    const CategoryEntity* category = m_list->categoryOf(product);
    switch (role) {
    case Qt::DisplayRole:
        return product.name;
    case Qt::AccessibleTextRole:
        return productAccessibleLabel(product, formatMoney(m_look.currency, product.price), m_look.restaurant,
                                      m_texts);
    case PriceTextRole:
        return formatMoney(m_look.currency, product.price);
    case CategoryNameRole:
        return category ? category->name : QString();
    case CategoryIconRole:
        return int(categoryIcon(category ? std::optional<QString>(category->iconName) : std::nullopt));
    case BadgeKindRole: {
        const auto badge = stockBadgeOf(product, m_look.restaurant);
        // The badge kind travels as a plain number, with -1 for none; the delegate casts it back
        // to the enum.
        return badge ? int(*badge) : -1;
    }
    case BadgeTextRole: {
        const auto badge = stockBadgeOf(product, m_look.restaurant);
        return badge ? stockBadgeText(*badge, product, m_texts) : QString();
    }
    case AvailableRole:
        return product.isAvailable;
    case PillTextRole:
        return product.isAvailable ? m_texts.on() : m_texts.off();
    case InFlightRole:
        // Without a callback set, no product counts as in flight.
        return m_inFlight && m_inFlight(product.id);
    case ImageRole:
        return imageOf(product);
    default:
        return {};
    }
}

// Left-to-right flow with wrapping turns the list view into a grid. Items are laid out in batches
// of 400, so a long catalogue does not block the window in one go.
ProductsGridView::ProductsGridView(QWidget* parent)
    : QListView(parent) {
    auto* delegate = new CatalogueCardDelegate(this);
    setItemDelegate(delegate);
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(400);
    // Nothing gets selected, but the current index still moves; the keyboard actions and the focus
    // ring depend on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setObjectName(QStringLiteral("productsGrid"));
    updateCells();
}

// Must run whenever the width, the padding or the scroll bar's size may have changed, and before
// the list lays out its rows.
void ProductsGridView::updateCells() {
    // The count follows the grid's whole width: read from the viewport, a
    // scroll bar that comes with more rows would take a column away and keep
    // itself there.
    m_columns = productGridColumns(width());
    // The list wraps its rows short of a scroll bar's width whether one shows
    // or not; cells sized from the viewport of a short list would wrap a
    // column away.
    const int bar = std::max(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()),
                             verticalScrollBar()->sizeHint().width());
    const int room = maximumViewportSize().width() - bar;
    // The spare pixel keeps a full row narrower than the room. With 1000 pixels, a bar of 14 and
    // three columns, a cell gets 985 / 3 = 328, and three take 984 of 986. The division needs a
    // column count of at least one.
    const int cellWidth = std::max(120, (room - 1) / m_columns);
    setGridSize(QSize(cellWidth, kCardHeight + kSpacing));
}

void ProductsGridView::setPadding(const QMargins& padding) {
    // Cells carry half the spacing around each card already.
    const int half = kSpacing / 2;
    // The bottom margin stays 0, because a real margin would cut the cards off above the padding.
    // That room is added to the scroll range instead, so cards pass through it while scrolling.
    const QMargins margins(std::max(0, padding.left() - half), std::max(0, padding.top() - half),
                           std::max(0, padding.right() - half), 0);
    const int room = std::max(0, padding.bottom() - half);
    if (margins == viewportMargins() && room == m_bottomRoom) return;
    m_bottomRoom = room;
    setViewportMargins(margins);
    // A change of the bottom room alone does not resize the viewport, so the scroll range has to
    // be renewed here.
    updateGeometries();
}

// The base class sets the range from the content alone, so the extension must follow it each time.
// Content of 1200 with a bottom room of 60 in a viewport of 800 scrolls to 460 instead of 400.
void ProductsGridView::updateGeometries() {
    QListView::updateGeometries();
    if (m_bottomRoom > 0 && model() && model()->rowCount() > 0)
        verticalScrollBar()->setRange(
            0, std::max(0, contentsSize().height() + m_bottomRoom - viewport()->height()));
}

// Takes the whole cell, not the card, and answers in the same coordinates. The place is worked out
// for left-to-right and then mirrored within the card.
QRect ProductsGridView::pillRect(const QRect& cell, Qt::LayoutDirection direction) {
    const QRect card = cardOf(cell);
    const QRect leftToRight(card.right() - 12 - 84, card.bottom() - 10 - 48, 84, 48);
    return QStyle::visualRect(direction, card, leftToRight);
}

// A square of 36 at the card's upper end corner. The icon is painted 8 pixels further in, so the
// click area is wider than the dots.
QRect ProductsGridView::menuRect(const QRect& cell, Qt::LayoutDirection direction) {
    const QRect card = cardOf(cell);
    return QStyle::visualRect(direction, card, QRect(card.right() - 6 - 36, card.top() + 4, 36, 36));
}

void ProductsGridView::resizeEvent(QResizeEvent* event) {
    // Comes first so that the base class lays out the rows with the new cell size.
    updateCells();
    QListView::resizeEvent(event);
}

bool ProductsGridView::viewportEvent(QEvent* event) {
    // New padding resizes the viewport alone.
    if (event->type() == QEvent::Resize) updateCells();
    return QListView::viewportEvent(event);
}

// Acts on release, by the place where the button comes up. Other buttons and empty space go to the
// base class.
void ProductsGridView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) return QListView::mouseReleaseEvent(event);
    // Moves the current card to the clicked one, so the keyboard carries on from there.
    setCurrentIndex(index);
    const QRect cell = visualRect(index);
    const QPoint at = event->position().toPoint();
    // Pill and menu lie inside the card, so they are tested before it; otherwise each click on
    // them would open the product. A click in the spacing around the card requests nothing.
    if (pillRect(cell, layoutDirection()).contains(at))
        emit toggleRequested(index.row());
    else if (menuRect(cell, layoutDirection()).contains(at))
        emit menuRequested(index.row(),
                           viewport()->mapToGlobal(menuRect(cell, layoutDirection()).bottomLeft()));
    else if (cardOf(cell).contains(at))
        emit openRequested(index.row());
    event->accept();
}

// Gives the current card the same three actions as the mouse. Handled keys return early, so the
// base class does not act on them as well; without a current card every key goes to it.
void ProductsGridView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    if (index.isValid()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit openRequested(index.row());
            return;
        case Qt::Key_Space:
            emit toggleRequested(index.row());
            return;
        case Qt::Key_Menu:
            // There is no pointer position to use, so the menu opens at the middle of the cell.
            emit menuRequested(index.row(), viewport()->mapToGlobal(visualRect(index).center()));
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

} // namespace quorvane

#include "moc_products_grid.cpp"
