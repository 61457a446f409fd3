#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// The periods of the report screens; only the business reports offer all dates.
enum class ReportPeriod { all, today, week, month, custom };

// A custom range of whole days, both ends included.
struct ReportDateRange {
    QDate start;
    QDate end;
    bool operator==(const ReportDateRange&) const = default;
};

// A half-open interval of local time: from <= t < to. All dates leave both
// null, which the filters read as no bound.
struct ReportPeriodBounds {
    QDateTime from;
    QDateTime to;
};

// The bounds from now's local midnight, moved by fixed numbers of seconds:
// on a day the clock changes they fall an hour off a calendar midnight. A
// custom period without a range reads as today.
ReportPeriodBounds reportPeriodBounds(ReportPeriod period, const std::optional<ReportDateRange>& custom,
                                      const QDateTime& now);

// What the range picker opens on: the stored range, else the last 7 days.
ReportDateRange initialPickerRange(const std::optional<ReportDateRange>& stored, const QDateTime& now);
QDate pickerFirstDate();
// 1 January of the year after next, so all of next year can be picked.
QDate pickerLastDate(const QDateTime& now);

// "Custom" without a range, else "Mar 3 – Mar 9" (English month names).
QString customChipLabel(const std::optional<ReportDateRange>& range,
                        const QString& separator = QStringLiteral(" \u2013 "));

} // namespace quorvane
