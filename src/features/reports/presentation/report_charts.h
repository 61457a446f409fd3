#pragma once

#include "features/reports/domain/report_bundle.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class QLabel;

namespace quorvane {

// The charts of the report cards over Qt Charts. Each is built only from its
// inputs and the theme; a change of data animates for 150 ms, linearly.

// A ring of sections from 12 o'clock with a centre text and, under it, the
// rounded total of the values.
class ReportDonutChart : public QWidget {
    Q_OBJECT
public:
    ReportDonutChart(const QList<double>& values, const QList<QColor>& colors, const QString& centreText,
                     QWidget* parent = nullptr);
    QList<double> sectionSizes() const;
    QString totalText() const;

private:
    QChartView* m_view;
    QLabel* m_total;
};

// Monthly revenue as a curve with dots and a filled area; only the bottom
// axis is labelled, so no money shows on an axis.
class ReportLineTrendChart : public QWidget {
    Q_OBJECT
public:
    ReportLineTrendChart(const QList<double>& values, const QStringList& labels, QWidget* parent = nullptr);
    // The bottom labels in axis order.
    QStringList axisLabels() const;
    double yMax() const;

private:
    QChart* m_chart;
};

// Sale counts of the busiest hours, busiest first; the bottom axis names the
// hour in the given locale.
class ReportPeakHoursChart : public QWidget {
    Q_OBJECT
public:
    ReportPeakHoursChart(const QList<PeakHourRow>& rows, const QString& localeName,
                         QWidget* parent = nullptr);
    QStringList axisLabels() const;
    QStringList valueLabels() const;
    double yMax() const;
    // The tooltip of a column: the hour as stored and its sale count.
    static QString tooltipText(const PeakHourRow& row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHourLabels();

    QChart* m_chart;
    QStringList m_hourLabels;
};

} // namespace quorvane
