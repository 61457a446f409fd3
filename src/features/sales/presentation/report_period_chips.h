#pragma once

#include "features/sales/presentation/report_period.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

class AppFlowLayout;
class Clock;
class ListChip;

// The period row of a report screen: Today, 7 days, 30 days and the custom
// range. It keeps the period and the last picked range (which switching
// periods never clears) and says when the screen should reload: on every
// chip tap, also of the chip already selected, and after a range is picked.
class ReportPeriodChips : public QWidget {
    Q_OBJECT
public:
    // Opens a range picker and calls done with the picked range, or with none
    // when it was dismissed.
    using RangePicker = std::function<void(QWidget* parent, ReportDateRange initial, QDate first, QDate last,
                                           std::function<void(std::optional<ReportDateRange>)> done)>;

    struct Options {
        bool allDates = false; // an "All dates" chip first
        ReportPeriod initial = ReportPeriod::today;
        QString rangeSeparator = QStringLiteral(" \u2013 ");
    };

    explicit ReportPeriodChips(const Clock& clock, QWidget* parent = nullptr);
    ReportPeriodChips(const Clock& clock, Options options, QWidget* parent = nullptr);

    ReportPeriod period() const { return m_period; }
    const std::optional<ReportDateRange>& customRange() const { return m_custom; }
    // The bounds at the clock's current time.
    ReportPeriodBounds bounds() const;
    void setPeriod(ReportPeriod period);
    // Opens the picker; a picked range is stored at midnight of both ends and
    // selects the custom period.
    void pickCustomRange();
    // Tests and other platforms swap the dialog.
    void setRangePicker(RangePicker picker) { m_picker = std::move(picker); }
    // New captions after a language change.
    void retranslate();

signals:
    void periodChanged();

private:
    void build();
    void refresh();

    const Clock& m_clock;
    Options m_options;
    ReportPeriod m_period = ReportPeriod::today;
    std::optional<ReportDateRange> m_custom;
    RangePicker m_picker;
    AppFlowLayout* m_row;
    QList<std::pair<ReportPeriod, ListChip*>> m_chips;
    ListChip* m_customChip = nullptr;
};

// The range picker in a dialog of the widget kit.
void showReportRangeDialog(QWidget* parent, ReportDateRange initial, QDate first, QDate last,
                           std::function<void(std::optional<ReportDateRange>)> done);

} // namespace quorvane
