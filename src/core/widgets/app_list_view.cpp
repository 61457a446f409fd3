/*
 * Shows a model's rows as real widgets in a scrolling column or grid, building cards for the lines
 * near the viewport. Model signals, scrolling, resizing and setters lead to layoutRows, which
 * measures, builds, drops and places the cards. Cards are kept in m_built by row, while m_heights
 * and m_tops go by line, so a change of rows must keep the three in step. Lines not measured yet
 * stand on an estimate, and corrections hold the first visible line still. Keyboard focus is
 * carried across dropped cards by row, record key and object name.
 */
#include "core/widgets/app_list_view.h"

#include "core/widgets/app_list_model.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

namespace quorvane {

namespace {

// Lines built beyond each edge of the view, so a short scroll finds its cards ready.
constexpr int kOverscanLines = 1;
// A model that can fetch more is asked once the last card is this close.
constexpr int kFetchAheadRows = 20;

// A widget with a focus proxy is left out because setFocus on it would land on the proxy instead.
bool takesTab(const QWidget* w) {
    return w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The widgets of root (itself first) that may stand in the Tab order, in the
// order they stand there now.
QList<QWidget*> chainOf(QWidget* root) {
    // Visibility is not asked here, unlike in takesTab: a new card is put in order before it is
    // shown. The focus chain is a ring, so the walk ends back at root.
    QList<QWidget*> found;
    QWidget* w = root;
    do {
        if ((w == root || root->isAncestorOf(w)) && w->focusPolicy() != Qt::NoFocus) found.append(w);
        w = w->nextInFocusChain();
    } while (w && w != root);
    return found;
}

// Moves root's part of the Tab order to just after anchor; returns its last
// widget, or anchor when root has nothing that takes focus. A card made for
// a row scrolled to joins the window's order at its end, after whatever
// follows the list, and Tab would skip from the list to there.
QWidget* chainAfter(QWidget* anchor, QWidget* root) {
    // chainOf collects the widgets before the first setTabOrder call, since that call rewires the
    // ring the walk follows. Moving the anchor along keeps root's widgets in their own order.
    for (QWidget* w : chainOf(root)) {
        QWidget::setTabOrder(anchor, w);
        anchor = w;
    }
    return anchor;
}

} // namespace

AppListView::AppListView(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the cards and the header's controls, never to the list itself.
    // Click focus only, so the header and the cards can be placed after it in the Tab order.
    // (Not the viewport's: it hands its policy on to the list, its focus proxy.)
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(48);
}

AppListView::~AppListView() {
    // Qt would cut these connections by itself, but not before ~QObject, when the members the
    // lambdas work on are already destroyed.
    for (const auto& connection : std::as_const(m_modelConnections))
        disconnect(connection);
}

// Lets go of the old model without deleting it. The closing onReset drops the old model's cards,
// and a null model leaves an empty list.
void AppListView::setModel(QAbstractItemModel* model) {
    for (const auto& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        m_modelConnections = {
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex& parent, int first, int last) {
                        if (!parent.isValid()) onRowsInserted(first, last);
                    }),
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex& parent, int first, int last) {
                        if (!parent.isValid()) onRowsRemoved(first, last);
                    }),
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to) { onDataChanged(from, to); }),
            connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex& parent, int first, int last) {
                        if (!parent.isValid()) rememberFocusedKey(first, last);
                    }),
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                    [this] { rememberFocusedKey(0, rowCount() - 1); }),
            connect(model, &QAbstractItemModel::modelReset, this, [this] { onReset(); }),
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { onReset(); }),
            connect(model, &QAbstractItemModel::rowsMoved, this, [this] { onReset(); }),
        };
    }
    onReset();
}

void AppListView::setRowFactory(RowFactory factory) {
    m_factory = std::move(factory);
    rebuildRows();
}

void AppListView::setHeader(QWidget* header) {
    if (header == m_header) return;
    if (m_header) {
        m_header->hide();
        m_header->setParent(nullptr);
        m_header->deleteLater();
    }
    m_header = header;
    if (m_header) {
        m_header->setParent(viewport());
        m_header->show();
        chainAfter(this, m_header);
    }
    m_topsDirty = true;
    layoutRows();
}

void AppListView::setPlaceholder(QWidget* placeholder, bool fill) {
    if (placeholder != m_placeholder && m_placeholder) {
        m_placeholder->hide();
        m_placeholder->setParent(nullptr);
        m_placeholder->deleteLater();
    }
    m_placeholder = placeholder;
    m_placeholderFills = fill;
    if (m_placeholder) {
        m_placeholder->setParent(viewport());
        const QList<QWidget*> header = m_header ? chainOf(m_header) : QList<QWidget*>();
        chainAfter(header.isEmpty() ? this : header.last(), m_placeholder);
    }
    layoutRows();
}

void AppListView::setColumns(int columns) {
    columns = std::max(1, columns);
    if (columns == m_columns) return;
    m_columns = columns;
    // Lines now hold other rows, so the measured heights no longer fit them. The cards stay, as
    // m_built goes by row and not by line.
    m_heights.assign(lineCount(), -1);
    m_topsDirty = true;
    m_measuredWidth = -1;
    layoutRows();
}

void AppListView::setSpacing(int spacing) {
    if (spacing == m_spacing) return;
    m_spacing = spacing;
    m_topsDirty = true;
    layoutRows();
}

void AppListView::setHeaderSpacing(int spacing) {
    m_headerSpacing = spacing;
    layoutRows();
}

void AppListView::setPadding(const QMargins& padding) {
    if (padding == m_padding) return;
    m_padding = padding;
    layoutRows();
}

void AppListView::setRowHeight(int height) {
    if (height == m_rowHeight) return;
    m_rowHeight = std::max(0, height);
    m_topsDirty = true;
    layoutRows();
}

void AppListView::setEstimatedRowHeight(int height) {
    m_estimate = std::max(0, height);
    // Marks the guess as given, so the first measured line will not replace it in layoutRows.
    m_estimated = true;
    m_topsDirty = true;
    layoutRows();
}

void AppListView::setNaturalHeights(bool natural) {
    m_naturalHeights = natural;
    layoutRows();
}

void AppListView::rebuildRows() {
    dropAllRows();
    m_heights.assign(lineCount(), -1);
    m_topsDirty = true;
    layoutWhenShown();
}

QWidget* AppListView::rowWidget(int row) const {
    return m_built.value(row, nullptr);
}

QList<QWidget*> AppListView::rowWidgets() const {
    return m_built.values();
}

int AppListView::rowOf(const QWidget* w) const {
    // Climbs from w to its ancestor directly under the viewport, where the cards are parented. The
    // header and the placeholder sit there too but are not in m_built, so they give -1, as does a
    // widget outside the list.
    for (; w && w != viewport(); w = w->parentWidget()) {
        if (w->parentWidget() != viewport()) continue;
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
            if (it.value() == w) return it.key();
        return -1;
    }
    return -1;
}

int AppListView::rowCount() const {
    return m_model ? m_model->rowCount() : 0;
}

int AppListView::lineCount() const {
    // Rounds up so a part-filled last line counts: 7 rows in 3 columns give (7 + 2) / 3 = 3 lines.
    return (rowCount() + m_columns - 1) / m_columns;
}

int AppListView::lineHeight(int line) const {
    if (m_rowHeight > 0) return m_rowHeight;
    const int measured = line < int(m_heights.size()) ? m_heights[line] : -1;
    return measured >= 0 ? measured : m_estimate;
}

// Tops count from the first line, not from the viewport. One extra entry holds the end, including
// a spacing after the last line: heights 50 and 60 with spacing 8 give 0, 58 and 126.
void AppListView::recomputeTops() {
    const int lines = lineCount();
    if (int(m_heights.size()) != lines) m_heights.resize(lines, -1);
    m_tops.resize(lines + 1);
    int top = 0;
    for (int line = 0; line < lines; ++line) {
        m_tops[line] = top;
        top += lineHeight(line) + m_spacing;
    }
    m_tops[lines] = top;
    m_topsDirty = false;
}

int AppListView::measure(QWidget* w, int width) const {
    // A card not shown yet may lack its style and its layout may be stale, so both are brought up
    // to date before the size is asked.
    w->ensurePolished();
    if (QLayout* layout = w->layout()) layout->activate();
    const int wanted = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    // The upper bound is kept from falling below the lower one, as std::clamp requires: a minimum
    // of 80 with a maximum of 60 gives 80.
    return std::clamp(wanted, w->minimumHeight(), std::max(w->minimumHeight(), w->maximumHeight()));
}

QMargins AppListView::visualPadding() const {
    if (layoutDirection() != Qt::RightToLeft) return m_padding;
    return {m_padding.right(), m_padding.top(), m_padding.left(), m_padding.bottom()};
}

AppListView::Geometry AppListView::geometry() const {
    Geometry g;
    const QMargins padding = visualPadding();
    g.left = padding.left();
    g.contentWidth = std::max(0, viewport()->width() - padding.left() - padding.right());
    // Integer division: a content width of 1000 with 3 columns and spacing 10 gives (1000 - 20) /
    // 3 = 326, and the 2 pixels left over stay at the end of the line.
    g.cellWidth = std::max(0, (g.contentWidth - (m_columns - 1) * m_spacing) / m_columns);
    g.rowsTop = m_padding.top();
    if (m_header) {
        g.headerHeight = measure(m_header, g.contentWidth);
        g.rowsTop += g.headerHeight + (m_headerSpacing >= 0 ? m_headerSpacing : m_spacing);
    }
    return g;
}

int AppListView::cellX(const Geometry& g, int column) const {
    const int offset = column * (g.cellWidth + m_spacing);
    // Columns count from the right edge here: content 320 wide, cells of 100 and spacing 10 put
    // column 0 at 220 and column 1 at 110, plus the left padding.
    if (layoutDirection() == Qt::RightToLeft) return g.left + g.contentWidth - offset - g.cellWidth;
    return g.left + offset;
}

// Returns null for a row out of range, without a factory or model, or when the factory gives
// nothing, so callers must check.
QWidget* AppListView::buildRow(int row) {
    if (QWidget* existing = m_built.value(row, nullptr)) return existing;
    if (!m_factory || !m_model || row < 0 || row >= rowCount()) return nullptr;
    QWidget* w = m_factory(row);
    if (!w) return nullptr;
    w->setParent(viewport());
    watchTree(w);
    // In the Tab order after the row before it, else after the header.
    QWidget* anchor = this;
    // The row is not in the map yet, so lowerBound finds the nearest card below it and the step
    // back the nearest one above, which need not be row - 1.
    auto before = m_built.lowerBound(row);
    if (before != m_built.begin()) {
        const QList<QWidget*> chain = chainOf((--before).value());
        if (!chain.isEmpty()) anchor = chain.last();
    } else if (m_header) {
        const QList<QWidget*> chain = chainOf(m_header);
        if (!chain.isEmpty()) anchor = chain.last();
    }
    chainAfter(anchor, w);
    m_built.insert(row, w);
    return w;
}

void AppListView::watchTree(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Does nothing for a row without a card, so callers may pass a whole range. If the card holds the
// keyboard, its row and control name are kept for layoutRows to hand the focus back.
void AppListView::dropRow(int row) {
    QWidget* w = m_built.take(row);
    if (!w) return;
    // The window's focus, as a dialog open over the list keeps it.
    if (QWidget* focused = window()->focusWidget(); focused && (focused == w || w->isAncestorOf(focused))) {
        m_restoreFocusRow = row;
        m_restoreFocusName = focused->objectName();
        // Parked on the list until the row's new card takes it back, so
        // hiding this one does not send it elsewhere.
        setFocus(Qt::OtherFocusReason);
    }
    // The card may be in the middle of its own click: it goes at the next turn.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

void AppListView::dropAllRows() {
    // keys() returns a copy, so dropRow may take entries out of the map during the loop.
    for (int row : m_built.keys())
        dropRow(row);
}

// Brings the cards in line with the model, the width and the scroll value. Changing the scroll bar
// or its range in here can call it again, and m_inLayout turns those calls away. The order
// matters: lines need heights before cards can be placed, and cards need places before one takes
// the focus.
void AppListView::layoutRows() {
    if (m_inLayout) return;
    m_layoutWaiting = false;
    m_inLayout = true;
    m_resizedInLayout = false;
    const int rows = rowCount();
    const int lines = lineCount();
    Geometry g = geometry();
    if (g.cellWidth != m_measuredWidth) {
        // Another width: every card is measured again as it is placed.
        m_measuredWidth = g.cellWidth;
        m_heights.assign(lines, -1);
        m_topsDirty = true;
    }
    if (m_topsDirty || int(m_tops.size()) != lines + 1) recomputeTops();

    QScrollBar* bar = verticalScrollBar();
    const auto updateRange = [&] {
        // The last top includes a spacing that no line follows, so it is taken off. With no rows,
        // the placeholder's height counts instead.
        const int rowsHeight = lines > 0                    ? m_tops[lines] - m_spacing
                               : m_placeholder && m_factory ? measure(m_placeholder, g.contentWidth)
                                                            : 0;
        const int total = g.rowsTop + rowsHeight + m_padding.bottom();
        bar->setPageStep(viewport()->height());
        bar->setRange(0, std::max(0, total - viewport()->height()));
    };
    updateRange();

    int firstLine = 0;
    int lastLine = -1;
    // Measuring cards can move the lines and bring others into view, so the search repeats until
    // nothing shifts. Four passes bound the work if heights keep changing.
    for (int pass = 0; pass < 4 && lines > 0; ++pass) {
        const int y = bar->value();
        const auto lineAt = [&](int offset) {
            const auto it = std::upper_bound(m_tops.begin(), m_tops.begin() + lines, offset);
            return std::clamp(int(it - m_tops.begin()) - 1, 0, lines - 1);
        };
        const int firstSeen = lineAt(y - g.rowsTop);
        firstLine = std::max(0, firstSeen - kOverscanLines);
        lastLine = std::min(lines - 1, lineAt(y + viewport()->height() - g.rowsTop) + kOverscanLines);
        // With rowsTop 10, a line top of 290 and a scroll value of 305, the first seen line stands
        // at -5. If measuring moves its top to 330, the value set below becomes 10 + 330 + 5 =
        // 345, and the line still stands at -5.
        const int anchorScreenY = g.rowsTop + m_tops[firstSeen] - y;
        bool changed = false;
        for (int line = firstLine; line <= lastLine; ++line) {
            int tallest = -1;
            for (int row = line * m_columns; row < std::min(rows, (line + 1) * m_columns); ++row) {
                const bool fresh = !m_built.contains(row);
                QWidget* w = buildRow(row);
                if (!w) continue;
                if (m_rowHeight == 0 && (fresh || m_heights[line] < 0))
                    tallest = std::max(tallest, measure(w, g.cellWidth));
            }
            if (m_rowHeight > 0 || tallest < 0) continue;
            if (!m_estimated) {
                // Every line not measured yet moves with the first guess.
                if (tallest != m_estimate) changed = true;
                m_estimate = tallest;
                m_estimated = true;
            }
            // A height equal to the estimate is stored too, but it moves nothing and so asks for
            // no further pass.
            if (tallest != lineHeight(line) || m_heights[line] < 0) {
                if (tallest != lineHeight(line)) changed = true;
                m_heights[line] = tallest;
            }
        }
        if (!changed) break;
        recomputeTops();
        updateRange();
        // The first line seen stays where it was on screen.
        if (y > g.rowsTop) bar->setValue(g.rowsTop + m_tops[firstSeen] - anchorScreenY);
    }

    // Cards off screen go, except the one holding the keyboard.
    const QWidget* focused = window()->focusWidget();
    const int keep = focused && viewport()->isAncestorOf(focused) ? rowOf(focused) : -1;
    for (int row : m_built.keys()) {
        const int line = row / m_columns;
        if ((line < firstLine || line > lastLine || row >= rows) && row != keep) dropRow(row);
    }

    const int y = bar->value();
    if (m_header) m_header->setGeometry(g.left, m_padding.top() - y, g.contentWidth, g.headerHeight);
    if (m_placeholder) {
        m_placeholder->setVisible(rows == 0 && m_factory);
        if (rows == 0) {
            int height = measure(m_placeholder, g.contentWidth);
            // Stretches down to the bottom padding: a viewport of 600 with rowsTop 100 and padding
            // 16, not scrolled, gives at least 484.
            if (m_placeholderFills)
                height = std::max(height, viewport()->height() - g.rowsTop - m_padding.bottom() + y);
            m_placeholder->setGeometry(g.left, g.rowsTop - y, g.contentWidth, height);
        }
    }
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        const int line = it.key() / m_columns;
        const int height = m_naturalHeights && m_rowHeight == 0
                               ? std::min(lineHeight(line), measure(it.value(), g.cellWidth))
                               : lineHeight(line);
        it.value()->setGeometry(cellX(g, it.key() % m_columns), g.rowsTop + m_tops[line] - y, g.cellWidth,
                                height);
        it.value()->show();
    }

    bool restoreNow = true;
    if (!m_restoreFocusKey.isEmpty() && m_restoreFocusRow >= 0 && m_model) {
        // The row went and may come back elsewhere (a rename re-sorted it):
        // the keyboard follows its record. Until the rest of the patch has
        // come, at the next turn, it waits; then a gone row's neighbour takes it.
        const QModelIndexList found = m_model->match(m_model->index(0, 0), AppListModelBase::KeyRole,
                                                     m_restoreFocusKey, 1, Qt::MatchExactly);
        if (!found.isEmpty()) {
            m_restoreFocusKey.clear();
            // If the record's new row has no card, the row noted earlier is used instead.
            if (m_built.contains(found.first().row())) m_restoreFocusRow = found.first().row();
        } else {
            restoreNow = false;
            // If a layout finds the record before this call runs, the key is already empty and the
            // call does nothing.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_restoreFocusKey.isEmpty()) return;
                    m_restoreFocusKey.clear();
                    layoutRows();
                },
                Qt::QueuedConnection);
        }
    }
    // The control with the same object name is tried first, then the card's first Tab stop, then
    // the card itself. With no card at that row, the keyboard stays where dropRow parked it.
    if (restoreNow && m_restoreFocusRow >= 0) {
        if (QWidget* w = m_built.value(m_restoreFocusRow, nullptr)) {
            QWidget* target =
                m_restoreFocusName.isEmpty() ? nullptr : w->findChild<QWidget*>(m_restoreFocusName);
            if (!target || !takesTab(target)) target = focusablesIn(w).value(0, w);
            target->setFocus(Qt::OtherFocusReason);
        }
        m_restoreFocusRow = -1;
    }
    // Cleared before the repeat below, which would otherwise return at once.
    m_inLayout = false;
    // A scroll bar that came or went took width from the cards just placed.
    if (m_resizedInLayout) layoutRows();

    // The range spans the built cards, so it takes in the overscan lines and perhaps a focused
    // card kept far away.
    if (!m_built.isEmpty()) emit rowsShown(m_built.firstKey(), m_built.lastKey());
    // With 100 rows in 2 columns, a last line of 39 gives 40 * 2 = 80 >= 100 - 20, so more is
    // asked for. An empty list asks too, which lets a model load its first rows.
    const bool nearEnd = rows == 0 || (lastLine >= 0 && (lastLine + 1) * m_columns >= rows - kFetchAheadRows);
    if (nearEnd && m_model && !m_fetchQueued && m_model->canFetchMore({})) {
        // Asked at the next turn: the model may answer with rows at once.
        m_fetchQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Asked again because the model may have been replaced or run out of rows since
                // the call was queued.
                m_fetchQueued = false;
                if (m_model && m_model->canFetchMore({})) m_model->fetchMore({});
            },
            Qt::QueuedConnection);
    }
}

void AppListView::layoutWhenShown() {
    // Cards made for a page nobody sees would be paid for at each change of
    // its rows; until it is shown it keeps only their count and place.
    if (isVisible()) {
        layoutRows();
    } else {
        m_layoutWaiting = true;
    }
}

// Joins several requests made in one turn into a single layout.
void AppListView::scheduleLayout() {
    if (m_layoutQueued) return;
    m_layoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutQueued = false;
            layoutWhenShown();
        },
        Qt::QueuedConnection);
}

// In viewport coordinates. A row without a card has a place too, though it may rest on estimates;
// a row out of range gives an empty rectangle.
QRect AppListView::rowRect(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const Geometry g = geometry();
    const int line = row / m_columns;
    const int top = line < int(m_tops.size()) ? m_tops[line] : 0;
    return {cellX(g, row % m_columns), g.rowsTop + top - verticalScrollBar()->value(), g.cellWidth,
            lineHeight(line)};
}

void AppListView::scrollToRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    layoutRows();
    QRect rect = rowRect(row);
    QScrollBar* bar = verticalScrollBar();
    // A row above the view comes in with one spacing over it: a top of -30 with spacing 8 lowers
    // the scroll value by 38.
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top() - m_spacing);
    else if (rect.bottom() > viewport()->height())
        bar->setValue(bar->value() + rect.bottom() - viewport()->height() + m_spacing);
    layoutRows();
    // Cards measured on the way (a jump to the end meets many) may move the
    // row's line again: follow it until it holds still on screen.
    for (int pass = 0; pass < 4; ++pass) {
        rect = rowRect(row);
        const int bottom = viewport()->rect().bottom();
        const int delta = rect.top() < 0 ? rect.top() : rect.bottom() > bottom ? rect.bottom() - bottom : 0;
        const int before = bar->value();
        if (delta == 0) break;
        bar->setValue(before + delta);
        // A bar that did not move is at its limit, so further passes would not help.
        if (bar->value() == before) break;
        layoutRows();
    }
}

void AppListView::scrollToTop() {
    verticalScrollBar()->setValue(0);
}

void AppListView::focusRow(int row) {
    moveCurrent(row);
}

// Clamps to a valid row and looks there for a control with the object name of the one now focused,
// so Down pressed on a named button lands on its namesake in the next card. A card without a Tab
// stop is scrolled in but leaves the focus alone.
void AppListView::moveCurrent(int row) {
    if (rowCount() == 0) return;
    row = std::clamp(row, 0, rowCount() - 1);
    const QWidget* focused = QApplication::focusWidget();
    const QString name = focused ? focused->objectName() : QString();
    scrollToRow(row);
    QWidget* w = rowWidget(row);
    if (!w) return;
    QWidget* target = name.isEmpty() ? nullptr : w->findChild<QWidget*>(name);
    if (!target || !takesTab(target)) target = focusablesIn(w).value(0, nullptr);
    if (target) target->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> AppListView::focusablesIn(QWidget* container) const {
    // In the window's Tab order, which is the order the container was built in.
    QList<QWidget*> found;
    if (!container) return found;
    QWidget* w = container;
    do {
        if ((w == container || container->isAncestorOf(w)) && takesTab(w)) found.append(w);
        w = w->nextInFocusChain();
    } while (w && w != container);
    return found;
}

// Looks past the list's own widgets for the next Tab stop in the same window. Coming round to the
// list again means there is none, and null is returned.
QWidget* AppListView::outsideNeighbour(bool next) const {
    QWidget* w = const_cast<AppListView*>(this);
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this) return nullptr;
        if (isAncestorOf(w)) continue;
        if (takesTab(w) && w->window() == window()) return w;
    }
}

// Tab pressed in a card climbs through its parents to here. Qt's own order knows just the cards
// that exist, so the next row has to be scrolled in and built before the focus can enter it.
bool AppListView::focusNextPrevChild(bool next) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) return QAbstractScrollArea::focusNextPrevChild(next);
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const auto focusIn = [&](QWidget* target) {
        if (!target) return false;
        target->setFocus(reason);
        return true;
    };
    const auto enterRow = [&](int row, bool first) {
        // Rows with nothing to focus are passed over, but they are scrolled in first, since a card
        // must exist to be asked.
        for (; row >= 0 && row < rowCount(); row += first ? 1 : -1) {
            scrollToRow(row);
            const QList<QWidget*> inside = focusablesIn(rowWidget(row));
            if (!inside.isEmpty()) return focusIn(first ? inside.first() : inside.last());
        }
        return false;
    };
    const auto leave = [&] {
        // outsideNeighbour skips the cards still in the chain, which the default could step into.
        if (focusIn(outsideNeighbour(next))) return true;
        return QAbstractScrollArea::focusNextPrevChild(next);
    };

    const int row = rowOf(focused);
    const auto holds = [focused](QWidget* w) { return w && (w == focused || w->isAncestorOf(focused)); };
    QWidget* container = row >= 0               ? rowWidget(row)
                         : holds(m_header)      ? m_header
                         : holds(m_placeholder) ? m_placeholder
                                                : nullptr;
    if (!container) return QAbstractScrollArea::focusNextPrevChild(next);
    const QList<QWidget*> inside = focusablesIn(container);
    // Gives -1 when the focused widget is not a Tab stop, such as one that takes focus by click
    // alone. Both tests below then fail and the focus moves on to the neighbouring row or part.
    const qsizetype at = inside.indexOf(focused);
    if (at >= 0 && next && at + 1 < inside.size()) return focusIn(inside.at(at + 1));
    if (at > 0 && !next) return focusIn(inside.at(at - 1));

    if (row >= 0) {
        if (next) return enterRow(row + 1, true) || leave();
        if (enterRow(row - 1, false)) return true;
        const QList<QWidget*> header = focusablesIn(m_header);
        return header.isEmpty() ? leave() : focusIn(header.last());
    }
    if (container == m_header) {
        if (!next) return leave();
        if (rowCount() > 0) return enterRow(0, true) || leave();
        const QList<QWidget*> empty =
            m_placeholder && m_placeholder->isVisible() ? focusablesIn(m_placeholder) : QList<QWidget*>();
        return empty.isEmpty() ? leave() : focusIn(empty.first());
    }
    // The placeholder is what remains here: back goes to the header, forward leaves the list.
    if (!next) {
        const QList<QWidget*> header = focusablesIn(m_header);
        if (!header.isEmpty()) return focusIn(header.last());
    }
    return leave();
}

bool AppListView::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (event->type() == QEvent::FocusIn) {
        const int row = rowOf(w);
        // A click must not move the card from under the pointer.
        if (row >= 0 && m_model && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            const QRect rect = rowRect(row);
            if (rect.top() < 0 || rect.bottom() > viewport()->height()) scrollToRow(row);
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Shift, Ctrl or Alt are left to the control. The keypad flag is let through so
        // that keypad arrows work.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        const int row = rowOf(w);
        if (row < 0) return false;
        // Whole lines per view, by the estimate, times the columns: a viewport of 600 with
        // estimate 92 and spacing 8 gives 6 lines, so 12 rows in 2 columns. The inner max avoids a
        // division by zero, the outer one a step of zero.
        const int page = std::max(1, viewport()->height() / std::max(1, m_estimate + m_spacing)) * m_columns;
        switch (key->key()) {
        case Qt::Key_Up:
            moveCurrent(row - m_columns);
            return true;
        case Qt::Key_Down:
            // Above a short last line, Down goes to the last row: with 7 rows in 3 columns, row 4
            // leads to row 6. On the last line the key is used up without a move.
            if (row + m_columns < rowCount() || row / m_columns < lineCount() - 1)
                moveCurrent(std::min(row + m_columns, rowCount() - 1));
            return true;
        case Qt::Key_PageUp:
            moveCurrent(row - page);
            return true;
        case Qt::Key_PageDown:
            moveCurrent(row + page);
            return true;
        case Qt::Key_Home:
            moveCurrent(0);
            return true;
        case Qt::Key_End:
            moveCurrent(rowCount() - 1);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::ChildAdded) {
        // Cards that grow a widget later (a chip, a busy mark) keep the keys of the list.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    return false;
}

bool AppListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        // layoutRows returns at once while a layout runs, so the resize is noted and the running
        // layout repeats itself at its end.
        if (m_inLayout) m_resizedInLayout = true;
        layoutRows();
        break;
    case QEvent::LayoutRequest:
        // A header or a card asks for another height: the cards that exist
        // are measured again, the others keep theirs.
        for (int row : m_built.keys())
            if (row / m_columns < int(m_heights.size())) m_heights[row / m_columns] = -1;
        m_topsDirty = true;
        scheduleLayout();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void AppListView::scrollContentsBy(int, int) {
    // Cards are placed anew from the scroll value rather than shifted by the distance, since other
    // lines may have come into view.
    layoutRows();
}

void AppListView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
        layoutRows();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // No cell width is ever -1, so the next layout measures the cards again.
        m_measuredWidth = -1;
        scheduleLayout();
        break;
    default:
        break;
    }
}

void AppListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (m_layoutWaiting) layoutRows();
}

QSize AppListView::viewportSizeHint() const {
    // Counts the header and the padding but no rows, so a long list does not ask for its full
    // height.
    return {QAbstractScrollArea::viewportSizeHint().width(), geometry().rowsTop + m_padding.bottom()};
}

void AppListView::onRowsInserted(int first, int last) {
    const int count = last - first + 1;
    // Cards keep their widgets and just change number: two rows inserted at 3 turn cards 2, 3 and
    // 4 into 2, 5 and 6.
    QMap<int, QWidget*> shifted;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        shifted.insert(it.key() >= first ? it.key() + count : it.key(), it.value());
    m_built = shifted;
    if (m_columns == 1) {
        m_heights.insert(m_heights.begin() + std::min<qsizetype>(first, qsizetype(m_heights.size())), count,
                         -1);
        // Rows arriving above the ones being read push nothing out of sight.
        if (!m_built.isEmpty() && first < m_built.firstKey() && verticalScrollBar()->value() > 0) {
            m_topsDirty = true;
            recomputeTops();
            const int added = m_tops[std::min<int>(last + 1, lineCount())] - m_tops[first];
            QScrollBar* bar = verticalScrollBar();
            // Keeps layoutRows out while the bar moves, as the cards are placed further down. The
            // maximum goes up first, or setValue would be cut off at the old one.
            m_inLayout = true;
            bar->setMaximum(bar->maximum() + added);
            bar->setValue(bar->value() + added);
            m_inLayout = false;
        }
    } else {
        // In a grid the rows after the insert can slide into other lines, so the measured heights
        // are given up.
        m_heights.assign(lineCount(), -1);
    }
    m_topsDirty = true;
    layoutWhenShown();
}

void AppListView::onRowsRemoved(int first, int last) {
    const int count = last - first + 1;
    for (int row = first; row <= last; ++row)
        dropRow(row);
    QMap<int, QWidget*> shifted;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        shifted.insert(it.key() > last ? it.key() - count : it.key(), it.value());
    m_built = shifted;
    // dropRow may just have noted a removed row for the focus. The focus then goes to the row that
    // moved up into the gap, or to the new last one: removing row 9, the last of 10, gives min(9,
    // 8) = 8.
    if (m_restoreFocusRow > last)
        m_restoreFocusRow -= count;
    else if (m_restoreFocusRow >= first)
        m_restoreFocusRow = std::min(first, rowCount() - 1);
    if (m_columns == 1 && first < int(m_heights.size()))
        m_heights.erase(m_heights.begin() + first,
                        m_heights.begin() + std::min<qsizetype>(last + 1, qsizetype(m_heights.size())));
    else
        m_heights.assign(lineCount(), -1);
    m_topsDirty = true;
    layoutWhenShown();
}

void AppListView::onDataChanged(const QModelIndex& from, const QModelIndex& to) {
    if (from.parent().isValid()) return;
    // A changed row's card is dropped and built anew rather than updated. dropRow notes the focus,
    // so the new card can take it back.
    for (int row = from.row(); row <= to.row(); ++row) {
        if (!m_built.contains(row)) continue;
        dropRow(row);
        if (row / m_columns < int(m_heights.size())) m_heights[row / m_columns] = -1;
    }
    layoutWhenShown();
}

void AppListView::rememberFocusedKey(int first, int last) {
    // Notes the record under the keyboard if it is among the rows about to go. This has to happen
    // before the change, while the model can still give its key.
    const QWidget* focused = window()->focusWidget();
    const int row = focused && viewport()->isAncestorOf(focused) ? rowOf(focused) : -1;
    if (row >= first && row <= last)
        m_restoreFocusKey = m_model->data(m_model->index(row, 0), AppListModelBase::KeyRole).toString();
}

void AppListView::onReset() {
    dropAllRows();
    // A reset may leave fewer rows, so the focus falls to the last one at most. With none left
    // this gives -1, which means nothing to restore.
    if (m_restoreFocusRow >= rowCount()) m_restoreFocusRow = rowCount() - 1;
    m_heights.assign(lineCount(), -1);
    m_topsDirty = true;
    layoutWhenShown();
}

} // namespace quorvane

#include "moc_app_list_view.cpp"
