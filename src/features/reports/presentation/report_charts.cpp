/*
 * Draws three report charts, each built whole in its widget's constructor. Values first go through
 * the scale and label functions, then become series, then axes are added to the chart and attached
 * to the series, and last a view takes the chart and shows it. The accessors read sizes, labels
 * and ranges back from the live chart objects, so the order in which series and axes are added
 * matters to them. The peak hours chart alone changes afterwards: each resize chooses again which
 * hour labels have room.
 */
#include "features/reports/presentation/report_charts.h"

#include "core/widgets/widget_style.h"
#include "features/reports/presentation/report_chart_models.h"
#include "features/reports/presentation/report_hour_label.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplineSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr int kAnimationMs = 150;

// The chart comes back without an owner; makeView() hands it to a QChartView, which takes
// ownership. Each constructor therefore has to end up passing its chart there.
QChart* makeChart() {
    auto* chart = new QChart;
    // The chart, its plot area and, in makeView(), the view are each made see-through; any one
    // left opaque would cover the card behind.
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kAnimationMs);
    chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));
    return chart;
}

QChartView* makeView(QChart* chart, QWidget* parent) {
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

QPen gridPen(const AppThemeData& theme) {
    QPen pen(withOpacity(theme.colors.outline, 0.12));
    pen.setWidthF(1);
    return pen;
}

// The value axis that carries the grid: four bands, no labels, no line.
QValueAxis* gridAxis(const AppThemeData& theme, double yMax) {
    auto* axis = new QValueAxis;
    axis->setRange(0, yMax);
    // Ticks count both ends, so five make four bands: a yMax of 11.2 puts lines at 0, 2.8, 5.6,
    // 8.4 and 11.2.
    axis->setTickCount(5);
    axis->setLabelsVisible(false);
    axis->setLineVisible(false);
    axis->setGridLinePen(gridPen(theme));
    axis->setMinorGridLineVisible(false);
    return axis;
}

QFont smallLabelFont(const AppThemeData& theme) {
    return theme.text(AppTextStyle::labelSmall).font();
}

QColor tertiaryOrSecondary(const AppThemeData& theme) {
    return theme.colors.tertiary.isValid() ? theme.colors.tertiary : theme.colors.secondary;
}

// Takes null so that callers can pass the result of a qobject_cast straight in; an axis of another
// kind then adds no labels.
QStringList categoryLabels(QCategoryAxis* axis) {
    return axis ? axis->categoriesLabels() : QStringList();
}

} // namespace

ReportDonutChart::ReportDonutChart(const QList<double>& values, const QList<QColor>& colors,
                                   const QString& centreText, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("reportDonutChart"));
    // The view and the text overlay are placed by hand at this same size, not by a layout, so the
    // 114s must change together, and with them the 57, half of it, in the hole sizes.
    setFixedSize(114, 114);
    const AppThemeData& theme = appTheme();
    const DonutModel model = donutModel(values);
    QChart* chart = makeChart();
    auto* series = new QPieSeries;
    series->setPieSize(1.0);
    // The ratio of inner to outer radius: at 57 pixels outside and 34 inside, the ring is 23
    // pixels thick.
    series->setHoleSize(34.0 / 57.0);
    for (int i = 0; i < model.sizes.size(); ++i) {
        QPieSlice* slice = series->append(QString(), model.sizes[i]);
        // Colours repeat when there are more sections than colours: with two, the third section
        // takes the first again. The empty check also keeps the remainder from dividing by zero.
        slice->setColor(colors.isEmpty() ? theme.colors.primary : colors[i % colors.size()]);
        // A thin cut in the card's colour keeps the sections apart.
        slice->setBorderColor(theme.colors.surface);
        slice->setBorderWidth(2);
        slice->setLabelVisible(false);
    }
    // Added even without slices, and before the track: sectionSizes() reads the first series, so
    // an empty period reports no sections instead of the track's single 1.
    chart->addSeries(series);
    // With nothing to show, the ring is drawn as its bare track.
    if (model.sizes.isEmpty()) {
        auto* track = new QPieSeries;
        track->setPieSize(1.0);
        track->setHoleSize(34.0 / 57.0);
        // One slice fills the full circle whatever its value. Its border has the same colour, so
        // no cut shows where it closes.
        QPieSlice* slice = track->append(QString(), 1);
        slice->setColor(theme.colors.outlineVariant);
        slice->setBorderColor(theme.colors.outlineVariant);
        slice->setLabelVisible(false);
        chart->addSeries(track);
    }
    m_view = makeView(chart, this);
    m_view->setGeometry(0, 0, 114, 114);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Made after the view, so it is stacked above it. The stretches over and under the labels keep
    // them in the middle of the hole.
    auto* centre = new QWidget(this);
    centre->setGeometry(0, 0, 114, 114);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    auto* text = new QLabel(centreText, centre);
    text->setObjectName(QStringLiteral("donutCentreText"));
    text->setLayoutDirection(Qt::LeftToRight); // "-25.0%" keeps its sign first
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    AppTextStyleSpec title = theme.text(AppTextStyle::titleSmall);
    title.weight = 700;
    styleLabel(text, title, theme.colors.onSurface);
    // The label is made even when there is no total, since totalText() reads it. Hidden, it takes
    // no room in the layout and the centre text stands exactly in the middle.
    m_total = new QLabel(model.totalText, centre);
    m_total->setObjectName(QStringLiteral("donutTotal"));
    m_total->setVisible(!model.totalText.isEmpty());
    m_total->setAlignment(Qt::AlignCenter);
    styleLabel(m_total, theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
    column->addWidget(text);
    column->addWidget(m_total);
    column->addStretch(1);
}

// Gives the sizes as drawn, hairlines included, not the values passed in. The cast holds because
// the constructor adds nothing but pie series to this chart.
QList<double> ReportDonutChart::sectionSizes() const {
    QList<double> sizes;
    const auto series = m_view->chart()->series();
    if (series.isEmpty()) return sizes;
    for (const QPieSlice* slice : static_cast<QPieSeries*>(series.first())->slices())
        sizes << slice->value();
    return sizes;
}

QString ReportDonutChart::totalText() const {
    return m_total->text();
}

ReportLineTrendChart::ReportLineTrendChart(const QList<double>& values, const QStringList& labels,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("reportLineTrendChart"));
    setFixedHeight(180);
    const AppThemeData& theme = appTheme();
    const LineChartScale scale = lineChartScale(values);
    m_chart = makeChart();

    // Months stand at x = 0, 1, 2 and so on, by their index. The base runs along y = 0 at the same
    // places and serves as the lower edge of the filled area.
    auto* line = new QSplineSeries;
    auto* base = new QLineSeries;
    for (int i = 0; i < values.size(); ++i) {
        line->append(i, values[i]);
        base->append(i, 0);
    }
    QPen pen(theme.colors.primary);
    pen.setWidthF(2.6);
    line->setPen(pen);
    line->setPointsVisible(true);
    line->setMarkerSize(5.6);
    line->setBrush(theme.colors.primary);

    auto* area = new QAreaSeries(line, base);
    // The area does not own its lower edge; the chart does.
    base->setParent(m_chart);
    // Coordinates are relative to the filled shape, so the fade runs from its top (28 %) to its
    // bottom (2 %) at whatever size it is drawn.
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    fill.setColorAt(0, withOpacity(theme.colors.primary, 0.28));
    fill.setColorAt(1, withOpacity(theme.colors.primary, 0.02));
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    // The area goes in first so that the curve and its dots are painted over the fill. The line is
    // the area's upper edge and also a series of its own, which brings the dots and the hover
    // signal.
    m_chart->addSeries(area);
    m_chart->addSeries(line);
    QObject::connect(line, &QLineSeries::hovered, this, [](const QPointF& point, bool state) {
        if (state)
            QToolTip::showText(QCursor::pos(), QString::number(point.y(), 'f', 2));
        else
            QToolTip::hideText();
    });

    auto* x = new QCategoryAxis;
    // Puts each label at its category's end value, which is the x of the dot. By default it would
    // stand midway between two values.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // One month alone still gets room around its dot.
    if (values.size() > 1)
        x->setRange(0, double(values.size() - 1));
    else
        x->setRange(-1, 1);
    // A value beyond the end of the labels gets an empty text, so fewer labels than values leave
    // blank ticks.
    for (int i = 0; i < values.size(); ++i) {
        const QString label = lineChartLabelAt(i, labels);
        // Category labels must be unique; equal months of different years differ by an invisible mark.
        QString unique = label;
        // A second "Jan" gets one zero-width space and a third gets two. Without them the axis
        // would refuse the repeated category and that month would lose its label. axisLabels()
        // strips the marks again.
        while (x->categoriesLabels().contains(unique))
            unique += QChar(0x200B);
        x->append(unique, i);
    }
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    x->setLabelsFont(smallLabelFont(theme));
    x->setLabelsColor(theme.colors.onSurfaceVariant);
    x->setTruncateLabels(false);
    m_chart->addAxis(x, Qt::AlignBottom);
    // Room for the first and last month's labels beside the plot.
    m_chart->setMargins(QMargins(12, 4, 12, 0));
    QValueAxis* y = gridAxis(theme, scale.yMax);
    m_chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(area), static_cast<QAbstractSeries*>(line)}) {
        // A series can attach only to an axis the chart already has, so this comes after both
        // addAxis() calls. Sharing both axes keeps the fill exactly under the curve.
        series->attachAxis(x);
        series->attachAxis(y);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeView(m_chart, this));
}

QStringList ReportLineTrendChart::axisLabels() const {
    QStringList labels;
    for (QAbstractAxis* axis : m_chart->axes(Qt::Horizontal))
        for (QString label : categoryLabels(qobject_cast<QCategoryAxis*>(axis)))
            labels << label.remove(QChar(0x200B));
    return labels;
}

// The grid axis is the one vertical axis here, so the first is the right one and the cast holds. A
// second vertical axis would call for a search by kind.
double ReportLineTrendChart::yMax() const {
    const auto axes = m_chart->axes(Qt::Vertical);
    return axes.isEmpty() ? 0 : static_cast<QValueAxis*>(axes.first())->max();
}

ReportPeakHoursChart::ReportPeakHoursChart(const QList<PeakHourRow>& rows, const QString& localeName,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("reportPeakHoursChart"));
    setFixedHeight(220);
    const AppThemeData& theme = appTheme();
    QList<int> counts;
    for (const PeakHourRow& row : rows)
        counts << row.saleCount;
    const ColumnChartScale scale = columnChartScale(counts);
    m_chart = makeChart();

    auto* set = new QBarSet(QString());
    for (const int count : counts)
        *set << count;
    // Runs from the foot of a column (y = 1) to its top (y = 0), with the primary colour at the
    // foot.
    QLinearGradient fill(QPointF(0, 1), QPointF(0, 0));
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    fill.setColorAt(0, theme.colors.primary);
    fill.setColorAt(1, tertiaryOrSecondary(theme));
    set->setBrush(fill);
    set->setPen(Qt::NoPen);
    auto* series = new QBarSeries;
    series->append(set);
    // About 16 pixels wide on a card of usual width.
    series->setBarWidth(rows.size() > 4 ? 0.35 : 0.2);
    m_chart->addSeries(series);
    // The rows are captured by value because the handler runs long after the constructor's
    // argument may be gone.
    QObject::connect(series, &QBarSeries::hovered, this, [rows](bool state, int index, QBarSet*) {
        if (state && index >= 0 && index < rows.size())
            QToolTip::showText(QCursor::pos(), tooltipText(rows[index]));
        else
            QToolTip::hideText();
    });

    auto* x = new QBarCategoryAxis;
    for (int i = 0; i < rows.size(); ++i) {
        const std::optional<int> index = columnIndexAt(i, int(rows.size()));
        // The full labels are kept here, one per row. fitHourLabels() replaces the texts on the
        // axis, and needs these to bring a hidden label back when the chart widens.
        m_hourLabels << (index ? localizedHourLabel(rows[*index].hour, localeName) : QString());
    }
    x->append(m_hourLabels);
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    x->setTruncateLabels(false);
    x->setLabelsFont(smallLabelFont(theme));
    x->setLabelsColor(theme.colors.onSurfaceVariant);
    m_chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    // Two axes share the left side and the same range: this one draws the grid, the next one
    // writes the labels. Their steps differ, so a label need not stand on a grid line.
    QValueAxis* grid = gridAxis(theme, scale.yMax);
    m_chart->addAxis(grid, Qt::AlignLeft);
    series->attachAxis(grid);
    auto* values = new QCategoryAxis;
    values->setObjectName(QStringLiteral("peakHoursValueAxis"));
    values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    values->setRange(0, scale.yMax);
    // For a largest count of 10 the range ends at 11.8 and the step is 2.5, giving 0, 3, 5, 8 and
    // 10 after rounding; the next, 12.5, is out. The small slack keeps a label that falls on the
    // very end, as 1 does when there are no sales, from being lost to floating-point error.
    for (double v = 0; v <= scale.yMax + 1e-9; v += scale.labelInterval)
        values->append(columnValueLabel(v), v);
    values->setGridLineVisible(false);
    values->setLineVisible(false);
    values->setLabelsFont(smallLabelFont(theme));
    values->setLabelsColor(theme.colors.onSurfaceVariant);
    m_chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeView(m_chart, this));
}

QString ReportPeakHoursChart::tooltipText(const PeakHourRow& row) {
    return row.hour + QLatin1Char('\n') + QString::number(row.saleCount) + QStringLiteral(" sales");
}

// A label hidden by fitHourLabels() consists of marks alone and comes out empty, so the list still
// has one entry per column.
QStringList ReportPeakHoursChart::axisLabels() const {
    for (QAbstractAxis* axis : m_chart->axes(Qt::Horizontal)) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) {
            QStringList labels;
            for (QString label : categories->categories())
                labels << label.remove(QChar(0x200B));
            return labels;
        }
    }
    return {};
}

// A widget gets a resize event before it is first shown, so the labels are already fitted when
// they appear.
void ReportPeakHoursChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHourLabels();
}

// Twelve-hour labels ("12:00 PM") are wider than a column of a narrow card:
// drawn side by side they run into each other. Every second (third…) column
// keeps its label then; the others show none. The chart drops a label that
// would reach out of the plot, so the run starts at the first column whose
// label fits there, and a last label that would not fit goes too.
void ReportPeakHoursChart::fitHourLabels() {
    QBarCategoryAxis* x = nullptr;
    for (QAbstractAxis* axis : m_chart->axes(Qt::Horizontal))
        if ((x = qobject_cast<QBarCategoryAxis*>(axis))) break;
    // Past this point there is at least one column, which the divisions below rely on.
    if (!x || m_hourLabels.isEmpty()) return;
    const QFontMetrics metrics(x->labelsFont());
    int widest = 0;
    for (const QString& label : m_hourLabels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    int valueRoom = 0;
    for (QAbstractAxis* axis : m_chart->axes(Qt::Vertical))
        if (auto* values = qobject_cast<QCategoryAxis*>(axis))
            for (const QString& label : values->categoriesLabels())
                valueRoom = std::max(valueRoom, metrics.horizontalAdvance(label));
    // The plot is the chart less the value labels and the chart's own margins.
    const int plot = std::max(1, width() - valueRoom - 2 * metrics.height());
    const int gap = metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
    const int columns = int(m_hourLabels.size());
    // With a widest label of 60, a gap of 8, 8 columns and a plot of 400, 68 * 8 / 400 = 1.36
    // rounds up to every second label. The lower bound of 1 keeps the remainder below valid.
    const int step = std::clamp(int(std::ceil(double(widest + gap) * columns / plot)), 1, columns);
    const double column = double(plot) / columns;
    // A few pixels of slack: the chart's own plot may be a little narrower.
    const auto fits = [&](int i) {
        // In the same example a column is 50 wide and a label needs 34 to each side of its centre.
        // Column 0, centred at 25, fails on the left; column 7, centred at 375, fails on the
        // right.
        const double half = metrics.horizontalAdvance(m_hourLabels[i]) / 2.0 + 4;
        return (i + 0.5) * column >= half && (i + 0.5) * column + half <= plot;
    };
    // The search stops at the last column even if that does not fit, so first stays a valid index.
    int first = 0;
    while (first < columns - 1 && !fits(first))
        ++first;
    QStringList shown;
    for (int i = 0; i < columns; ++i) {
        // The example starts at column 1 and keeps 1, 3 and 5, while 7 fails the fit. With a step
        // of 1, the columns from first on keep their labels without that test.
        const bool kept = i >= first && (i - first) % step == 0 && (step == 1 || fits(i));
        // Categories must differ: a hidden label is a run of invisible marks of its own length.
        shown << (kept ? m_hourLabels[i] : QString(i + 1, QChar(0x200B)));
    }
    // Setting the same categories again would make the chart lay out its axis for nothing on each
    // step of a resize.
    if (shown != x->categories()) x->setCategories(shown);
}

// Only the labelled axis passes this cast; the grid axis is a plain QValueAxis.
QStringList ReportPeakHoursChart::valueLabels() const {
    for (QAbstractAxis* axis : m_chart->axes(Qt::Vertical))
        if (auto* categories = qobject_cast<QCategoryAxis*>(axis)) return categories->categoriesLabels();
    return {};
}

// QCategoryAxis derives from QValueAxis, so either vertical axis may match. Both got the same
// range in the constructor and must keep it for this answer, and for the labels to agree with the
// columns.
double ReportPeakHoursChart::yMax() const {
    for (QAbstractAxis* axis : m_chart->axes(Qt::Vertical))
        if (auto* value = qobject_cast<QValueAxis*>(axis)) return value->max();
    return 0;
}

} // namespace quorvane

#include "moc_report_charts.cpp"
