/*
 * Places items in rows at their size hints and starts a new row when the next item does not fit.
 * heightForWidth and setGeometry share place(), the first to measure and the second to move the
 * items, so the height reported agrees with the arrangement made. The layout owns its items until
 * takeAt hands one to the caller, which is how the destructor frees them.
 */
#include "core/widgets/app_flow_layout.h"

#include <QStyle>
#include <QWidget>

namespace quorvane {

AppFlowLayout::AppFlowLayout(QWidget* parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AppFlowLayout::~AppFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AppFlowLayout::addItem(QLayoutItem* item) {
    m_items.emplace_back(item);
}

int AppFlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* AppFlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr;
}

QLayoutItem* AppFlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = m_items[size_t(index)].release();
    m_items.erase(m_items.begin() + index);
    return item;
}

int AppFlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return place(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize AppFlowLayout::minimumSize() const {
    QSize size;
    for (const auto& item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void AppFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect.marginsRemoved(contentsMargins()), true);
}

int AppFlowLayout::place(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (const auto& item : m_items) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: items of 40 and 52 with a gap of 8 fill
        // a width of 100 exactly and stay on one row. The first test keeps an item wider than the
        // row from leaving an empty row above it.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + (m_lineSpacing >= 0 ? m_lineSpacing : m_spacing);
            rowHeight = 0;
        }
        if (apply) {
            const QRect cell(QPoint(x, y), size);
            const Qt::LayoutDirection direction =
                parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
            // Rows are computed left to right, then mirrored within rect.
            item->setGeometry(QStyle::visualRect(direction, rect, cell));
        }
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.y();
}

} // namespace quorvane
