#include "features/reports/presentation/report_row_list.h"

#include "core/widgets/widget_style.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace quorvane {

namespace {

// Drawn over the rows, which would hide a ring painted under them.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(appTheme().colors.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
};

} // namespace

ReportRowsModel::ReportRowsModel(qsizetype count, std::function<ReportRowView(qsizetype)> row,
                                 QObject* parent)
    : AppListModelBase(parent)
    , m_count(count)
    , m_row(std::move(row)) {}

int ReportRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_count);
}

const ReportRowView& ReportRowsModel::rowView(int row) const {
    if (row != m_cachedRow) {
        m_cached = m_row(row);
        m_cachedRow = row;
    }
    return m_cached;
}

QVariant ReportRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count) return {};
    switch (role) {
    case TitleRole:
        return rowView(index.row()).title;
    case DetailRole:
        return rowView(index.row()).detail;
    case TrailingRole:
        return rowView(index.row()).trailing;
    case FractionRole:
        return rowView(index.row()).fraction;
    case ValuesRole:
        return rowView(index.row()).values;
    default:
        return AppListModelBase::data(index, role);
    }
}

QString ReportRowsModel::textAt(int row) const {
    const ReportRowView& view = rowView(row);
    QStringList parts{view.title};
    if (!view.detail.isEmpty()) parts << view.detail;
    if (!view.trailing.isEmpty()) parts << view.trailing;
    parts << view.values;
    return parts.join(QStringLiteral(", "));
}

ReportRowList::ReportRowList(ReportRowsModel* rows, RowFactory factory, int spacing, QWidget* parent)
    : AppListView(parent)
    , m_rows(rows)
    , m_factory(std::move(factory))
    , m_spacing(spacing)
    , m_focusRing(new FocusRing(this)) {
    rows->setParent(this);
    setSpacing(spacing);
    setModel(rows);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ReportRowList::rowHeightAt(int width) const {
    if (m_rows->rowCount() == 0 || width <= 0) return 0;
    if (const auto known = m_rowHeights.constFind(width); known != m_rowHeights.constEnd()) return *known;
    // The first row's card: the one on screen when there is one, else one
    // made aside and measured as the list would.
    std::unique_ptr<QWidget> aside;
    QWidget* card = rowWidget(0);
    if (!card) {
        aside.reset(m_factory(0));
        card = aside.get();
        card->setAttribute(Qt::WA_DontShowOnScreen);
        card->setParent(const_cast<ReportRowList*>(this));
        card->ensurePolished();
        if (QLayout* layout = card->layout()) layout->activate();
    }
    const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    m_rowHeights.insert(width, height);
    return height;
}

int ReportRowList::contentHeight(int width) const {
    const qint64 count = m_rows->rowCount();
    if (count == 0) return 0;
    return int(std::min<qint64>(count * rowHeightAt(width) + (count - 1) * m_spacing, QWIDGETSIZE_MAX));
}

void ReportRowList::setMaximumVisibleHeight(int height) {
    if (height == m_maxHeight) return;
    m_maxHeight = height;
    fitRows();
    updateGeometry();
}

int ReportRowList::heightForWidth(int width) const {
    // Rows narrow by a scroll bar's width only once they no longer fit.
    return std::min(contentHeight(width), m_maxHeight);
}

QSize ReportRowList::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

QSize ReportRowList::minimumSizeHint() const {
    return {0, heightForWidth(std::max(1, width()))};
}

void ReportRowList::showEvent(QShowEvent* event) {
    AppListView::showEvent(event);
    // The cards come only now: made with the list, they filled the size a
    // list has before its page places it, and were all styled again as the
    // page joined the window.
    if (m_rowsBuilt) return;
    m_rowsBuilt = true;
    fitRows();
    setRowFactory(m_factory);
}

void ReportRowList::resizeEvent(QResizeEvent* event) {
    m_focusRing->setGeometry(rect());
    fitRows();
    AppListView::resizeEvent(event);
    // The layout placed the list with the height it wanted at its old width
    // (a fixed height is its size hint, which reads the width it has): at
    // another width, rows that wrap onto more lines need it asked again.
    if (event->size().width() != event->oldSize().width() && heightForWidth(width()) != height())
        updateGeometry();
}

void ReportRowList::fitRows() {
    // Taller than its room, the list shows a scroll bar and its rows take
    // the width beside it.
    const bool scrolls = contentHeight(width()) > m_maxHeight;
    const int bar = std::max(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()),
                             verticalScrollBar()->sizeHint().width());
    setRowHeight(rowHeightAt(scrolls ? width() - bar : width()));
    // Only a list with more than it shows is a stop for Tab.
    setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::ClickFocus);
}

void ReportRowList::keyPressEvent(QKeyEvent* event) {
    if (!(event->modifiers() & ~Qt::KeypadModifier)) {
        if (event->key() == Qt::Key_Home) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            return;
        }
        if (event->key() == Qt::Key_End) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
            return;
        }
    }
    AppListView::keyPressEvent(event);
}

void ReportRowList::focusInEvent(QFocusEvent* event) {
    AppListView::focusInEvent(event);
    if (hasFocus() && isKeyboardFocusReason(event->reason())) {
        m_focusRing->setGeometry(rect());
        m_focusRing->raise();
        m_focusRing->show();
    }
}

void ReportRowList::focusOutEvent(QFocusEvent* event) {
    AppListView::focusOutEvent(event);
    m_focusRing->hide();
}

} // namespace quorvane

#include "moc_report_row_list.cpp"
