#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// The scales and labels of the three report charts, apart from drawing.

// Monthly revenue: y from 0 to 112 % of the largest value (1 when nothing
// is above 0), four grid bands.
struct LineChartScale {
    double yMax = 1;
    double gridInterval = 1;
};
LineChartScale lineChartScale(const QList<double>& values);
// The bottom label of a tick at x: the label of x rounded, halves away
// from zero; empty outside the labels.
QString lineChartLabelAt(double x, const QStringList& labels);

// Sale counts of the busiest hours: y to 118 % of the largest count, four
// grid bands, left labels every quarter of the largest count but at least 1.
struct ColumnChartScale {
    double yMax = 1;
    double gridInterval = 1;
    double labelInterval = 1;
};
ColumnChartScale columnChartScale(const QList<int>& counts);
// A left tick's text: the value rounded, halves away from zero; empty below 0.
QString columnValueLabel(double value);
// The row a bottom tick at x belongs to: its fraction cut off; none outside.
std::optional<int> columnIndexAt(double x, int rowCount);

// Section sizes of the donut: each value, or a hairline when it is not
// above 0. The centre total is the sum, written without decimals. A sum not
// above 0 (an empty period) gives no sections and no total: an empty ring.
struct DonutModel {
    QList<double> sizes;
    double total = 0;
    QString totalText;
};
DonutModel donutModel(const QList<double>& values);

} // namespace quorvane
