#pragma once

#include "core/widgets/app_list_model.h"
#include "core/widgets/app_list_view.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace quorvane {

// One row of a report card as it is shown. A bar row uses the title, the
// fraction, the detail and the trailing label; a tile the title, the detail
// under it and the trailing text at its end; a chip tile the title over one
// value per chip.
struct ReportRowView {
    QString title;
    QString detail;
    QString trailing;
    double fraction = 0;
    QStringList values;
};

// The rows of one report card, each made when it is asked for: a list of
// 50,000 products costs what the rows on screen cost.
class ReportRowsModel : public AppListModelBase {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, DetailRole, TrailingRole, FractionRole, ValuesRole };

    ReportRowsModel(qsizetype count, std::function<ReportRowView(qsizetype)> row, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A row is asked for several of its parts in a row; the last one made is kept.
    const ReportRowView& rowView(int row) const;

protected:
    QString textAt(int row) const override;
    // A report's rows never move: a new report is a new model.
    QString keyAt(int row) const override { return QString::number(row); }

private:
    qsizetype m_count;
    std::function<ReportRowView(qsizetype)> m_row;
    mutable int m_cachedRow = -1;
    mutable ReportRowView m_cached;
};

// A card's rows: as tall as they are up to a height, scrolling inside beyond
// it, so a card of any length keeps its place in the page. Every row of one
// list takes the height its first row's card wants at the list's width.
class ReportRowList : public AppListView {
    Q_OBJECT
public:
    // Owns the model.
    ReportRowList(ReportRowsModel* rows, RowFactory factory, int spacing, QWidget* parent = nullptr);

    ReportRowsModel* rows() const { return m_rows; }
    // The most the list grows to before it scrolls.
    void setMaximumVisibleHeight(int height);
    int maximumVisibleHeight() const { return m_maxHeight; }
    // One row's height at that width.
    int rowHeightAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Its rows hold nothing to focus, so Tab stops at a list that scrolls:
    // the keys scroll it (Home and End to its ends) and Tab goes on out of it.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int contentHeight(int width) const;
    void fitRows();

    ReportRowsModel* m_rows;
    RowFactory m_factory;
    int m_spacing;
    int m_maxHeight = 480;
    bool m_rowsBuilt = false;
    mutable QHash<int, int> m_rowHeights; // by width
    QWidget* m_focusRing;
};

} // namespace quorvane
