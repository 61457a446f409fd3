/*
 * Turns a chosen report period into a half-open pair of local date-times, and supplies the opening
 * range, the date limits and the chip caption for picking a custom range. Nothing is kept between
 * calls: the current time comes in as an argument, and day boundaries are taken from its local
 * date.
 */
#include "features/sales/presentation/report_period.h"

#include <QLocale>
#include <QTime>

namespace quorvane {

namespace {

constexpr qint64 kDay = 86'400;
constexpr qint64 kWeek = 604'800;
constexpr qint64 kThirtyDays = 2'592'000;

QDateTime startOfDay(const QDate& day) {
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

} // namespace

ReportPeriodBounds reportPeriodBounds(ReportPeriod period, const std::optional<ReportDateRange>& custom,
                                      const QDateTime& now) {
    const QDateTime midnight = startOfDay(now.toLocalTime().date());
    const QDateTime tomorrow = midnight.addSecs(kDay);
    switch (period) {
    case ReportPeriod::all:
        return {};
    case ReportPeriod::today:
        break;
    case ReportPeriod::week:
        // Counted back from tomorrow's midnight so that today is one of the seven days: at any
        // time on 10 June this gives 4 June up to 11 June.
        return {tomorrow.addSecs(-kWeek), tomorrow};
    case ReportPeriod::month:
        return {tomorrow.addSecs(-kThirtyDays), tomorrow};
    case ReportPeriod::custom:
        // The end day is included, so the bound is the midnight after it: 3 to 9 June ends at 10
        // June.
        if (custom) return {startOfDay(custom->start), startOfDay(custom->end).addSecs(kDay)};
        break;
    }
    return {midnight, tomorrow};
}

ReportDateRange initialPickerRange(const std::optional<ReportDateRange>& stored, const QDateTime& now) {
    if (stored) return *stored;
    const QDateTime midnight = startOfDay(now.toLocalTime().date());
    return {midnight.addSecs(-6 * kDay).date(), midnight.date()};
}

QDate pickerFirstDate() {
    return QDate(2020, 1, 1);
}

QDate pickerLastDate(const QDateTime& now) {
    return QDate(now.toLocalTime().date().year() + 2, 1, 1);
}

QString customChipLabel(const std::optional<ReportDateRange>& range, const QString& separator) {
    if (!range) return QStringLiteral("Custom");
    // Dates on these screens keep the English forms whatever the language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString format = QStringLiteral("MMM d");
    return english.toString(range->start, format) + separator + english.toString(range->end, format);
}

} // namespace quorvane
