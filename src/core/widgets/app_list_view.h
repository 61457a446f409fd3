#pragma once

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QMap>
#include <QPointer>

#include <functional>
#include <vector>

namespace quorvane {

// A long list of cards that makes a card widget only for the rows on screen:
// 50,000 rows cost what 20 do. The rows come from a model (patched, not
// reset, as the store changes); a screen gives the function that builds the
// card of one row, with the look, clicks and buttons it always had.
//
// A header (filters, totals) scrolls above the rows, a placeholder stands in
// for an empty list, and the cards may be laid in columns (mirrored on a
// right-to-left page). The keyboard walks the whole list, not only the
// cards that exist: Tab and Shift+Tab go through the header, every row and
// out of the list; Up, Down, Page Up, Page Down, Home and End move between
// rows; a card's own keys (Enter, Space) stay its own. A model that can
// fetch more is asked as its end comes on screen.
class AppListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget*(int row)>;

    explicit AppListView(QWidget* parent = nullptr);
    ~AppListView() override;

    // The model is not owned and must outlive the view or be replaced first.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }
    // Builds the card of a row; the view owns, places and deletes it.
    void setRowFactory(RowFactory factory);
    // Owned; nullptr takes the header away.
    void setHeader(QWidget* header);
    QWidget* header() const { return m_header; }
    // Owned; shown under the header while the model has no rows. A filling
    // placeholder takes the rest of the height (for a centred empty state).
    void setPlaceholder(QWidget* placeholder, bool fill = false);
    QWidget* placeholder() const { return m_placeholder; }

    void setColumns(int columns);
    int columns() const { return m_columns; }
    void setSpacing(int spacing);
    // Between the header and the first row; the spacing until set.
    void setHeaderSpacing(int spacing);
    // Around header and rows, left being the reading start; the bottom is
    // room under the last row.
    void setPadding(const QMargins& padding);
    // 0: each line as tall as its tallest card wants.
    void setRowHeight(int height);
    // The height taken for lines not measured yet, when most lines are alike
    // and the first one is not: otherwise the first card measured sets it.
    void setEstimatedRowHeight(int height);
    // Each card as tall as it wants, at the top of its line, instead of
    // stretched to the line's height.
    void setNaturalHeights(bool natural);

    // Builds the cards on screen again (new texts, theme or currency).
    void rebuildRows();
    // The card of a row while it exists (on screen or holding focus).
    QWidget* rowWidget(int row) const;
    // The cards that exist now, in row order.
    QList<QWidget*> rowWidgets() const;
    // The row whose card holds w, or -1.
    int rowOf(const QWidget* w) const;
    // The row's place in viewport coordinates (estimated until it was built).
    QRect rowRect(int row) const;
    void scrollToRow(int row);
    void scrollToTop();
    // Moves the keyboard to a row's card, building it first.
    void focusRow(int row);

signals:
    // The first and last row with a card, after each layout.
    void rowsShown(int first, int last);

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QSize viewportSizeHint() const override;

private:
    struct Geometry {
        int left = 0;
        int contentWidth = 0;
        int cellWidth = 0;
        int headerHeight = 0;
        int rowsTop = 0;
    };
    int rowCount() const;
    int lineCount() const;
    int lineHeight(int line) const;
    void recomputeTops();
    Geometry geometry() const;
    QMargins visualPadding() const;
    int cellX(const Geometry& g, int column) const;
    void layoutRows();
    void scheduleLayout();
    void layoutWhenShown();
    QWidget* buildRow(int row);
    void dropRow(int row);
    void dropAllRows();
    void watchTree(QWidget* w);
    int measure(QWidget* w, int width) const;
    void moveCurrent(int row);
    QList<QWidget*> focusablesIn(QWidget* container) const;
    QWidget* outsideNeighbour(bool next) const;

    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);
    void onDataChanged(const QModelIndex& from, const QModelIndex& to);
    void onReset();
    void rememberFocusedKey(int first, int last);

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    RowFactory m_factory;
    QWidget* m_header = nullptr;
    QWidget* m_placeholder = nullptr;
    bool m_placeholderFills = false;
    int m_columns = 1;
    int m_spacing = 10;
    int m_headerSpacing = -1;
    QMargins m_padding;
    int m_rowHeight = 0;
    bool m_naturalHeights = false;
    int m_estimate = 80;
    bool m_estimated = false;
    int m_measuredWidth = -1;
    // Per line: its measured height, or -1 until one of its cards was built.
    std::vector<int> m_heights;
    // Per line, where it starts below the first line (spacing included);
    // one entry more than there are lines.
    std::vector<int> m_tops;
    bool m_topsDirty = true;
    QMap<int, QWidget*> m_built;
    QString m_restoreFocusName;
    // The record key of the row that held the keyboard, when its model has keys.
    QString m_restoreFocusKey;
    int m_restoreFocusRow = -1;
    bool m_inLayout = false;
    bool m_resizedInLayout = false;
    bool m_layoutQueued = false;
    // Rows changed while hidden: laid out when the list is shown.
    bool m_layoutWaiting = false;
    bool m_fetchQueued = false;
};

} // namespace quorvane
