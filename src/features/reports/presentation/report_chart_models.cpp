/*
 * Turns report values into axis ranges, tick labels and donut sections, keeping no state between
 * calls. Input with nothing above zero gives default scales or an empty donut, so no axis ends up
 * with zero height.
 */
#include "features/reports/presentation/report_chart_models.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr double kHairline = 0.001;

double largest(const QList<double>& values) {
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

LineChartScale lineChartScale(const QList<double>& values) {
    const double max = largest(values);
    // The negated test also sends a NaN maximum to the default scale.
    if (!(max > 0)) return {};
    return {max * 1.12, max * 1.12 / 4};
}

QString lineChartLabelAt(double x, const QStringList& labels) {
    const double index = std::round(x); // halves away from zero
    if (index < 0 || index >= double(labels.size())) return {};
    return labels[int(index)];
}

ColumnChartScale columnChartScale(const QList<int>& counts) {
    const int max = counts.isEmpty() ? 0 : *std::max_element(counts.begin(), counts.end());
    if (max <= 0) return {};
    // For a largest count of 2 the label step is 1, not 0.5, whose rounded texts would repeat: 0,
    // 1, 1, 2, 2.
    return {max * 1.18, max * 1.18 / 4, std::max(max / 4.0, 1.0)};
}

QString columnValueLabel(double value) {
    if (value < 0) return {};
    return QString::number(qint64(std::round(value)));
}

std::optional<int> columnIndexAt(double x, int rowCount) {
    const double index = std::trunc(x);
    if (index < 0 || index >= rowCount) return std::nullopt;
    return int(index);
}

DonutModel donutModel(const QList<double>& values) {
    DonutModel model;
    double sum = 0;
    for (const double value : values)
        sum += value;
    // Nothing to share out: equal sections would read as half profit, half cost.
    if (!(sum > 0)) return model;
    // Each value keeps its place: {5, 0} gives sizes {5, 0.001}, so colours can be matched by
    // index.
    for (const double value : values)
        model.sizes << (value > 0 ? value : kHairline);
    model.total = sum;
    model.totalText = QString::number(qint64(std::round(model.total)));
    return model;
}

} // namespace quorvane
