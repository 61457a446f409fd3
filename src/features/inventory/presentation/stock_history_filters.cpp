/*
 * Turns the range and direction choices of a stock history into tests on single movements, and
 * sorts, sums and labels the rows that pass. A window holds its start but not its end, and a
 * missing bound is open; historyWindow, insideWindow and covers all keep to that. Nothing here
 * holds state or reads the clock, so the caller hands in the current moment or day.
 */
#include "features/inventory/presentation/stock_history_filters.h"

#include <algorithm>
#include <limits>

namespace quorvane {

namespace {

constexpr qint64 kDay = 86'400;

QDateTime midnightOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

} // namespace

StockHistoryWindow historyWindow(HistoryRange range, const std::optional<HistoryDays>& custom,
                                 const QDateTime& now) {
    switch (range) {
    case HistoryRange::today: {
        const QDateTime start = midnightOf(now.date());
        return {start, start.addSecs(kDay)};
    }
    case HistoryRange::last7Days:
        return {now.addSecs(-7 * kDay), std::nullopt};
    case HistoryRange::last30Days:
        return {now.addSecs(-30 * kDay), std::nullopt};
    case HistoryRange::last90Days:
        return {now.addSecs(-90 * kDay), std::nullopt};
    case HistoryRange::custom:
        if (!custom) return {};
        // The end is the midnight after the last picked day, so that day counts in full: Mar 3 to
        // Mar 5 runs up to, but not into, Mar 6 at 00:00.
        return {midnightOf(custom->first), midnightOf(custom->last).addSecs(kDay)};
    }
    return {};
}

bool insideWindow(const StockHistoryWindow& window, const QDateTime& at) {
    return (!window.start || at >= *window.start) && (!window.end || at < *window.end);
}

bool covers(const StockHistoryWindow& read, const StockHistoryWindow& wanted) {
    // A wanted window without a start is covered only by a read without one; a read without a
    // start covers any wanted start.
    const bool startCovered = !read.start || (wanted.start && *wanted.start >= *read.start);
    const bool endCovered = !read.end || (wanted.end && *wanted.end <= *read.end);
    return startCovered && endCovered;
}

bool keepsDirection(HistoryDirection direction, qint64 quantityDelta) {
    switch (direction) {
    case HistoryDirection::all:
        return true;
    case HistoryDirection::stockIn:
        return quantityDelta > 0;
    case HistoryDirection::stockOut:
        return quantityDelta < 0;
    }
    return true;
}

void sortNewestFirst(QList<StockAdjustmentEntity>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
}

StockHistorySummary summarizeMovements(const QList<StockAdjustmentEntity>& rows) {
    StockHistorySummary summary;
    summary.records = int(rows.size());
    for (const StockAdjustmentEntity& row : rows) {
        // A change of 0 is counted in records but in neither of these, so records can exceed added
        // plus removed.
        if (row.quantityDelta > 0) ++summary.added;
        if (row.quantityDelta < 0) ++summary.removed;
        // Extreme stored changes saturate instead of wrapping round.
        if (__builtin_add_overflow(summary.netUnits, row.quantityDelta, &summary.netUnits))
            summary.netUnits = row.quantityDelta > 0 ? std::numeric_limits<qint64>::max()
                                                     : std::numeric_limits<qint64>::min();
    }
    return summary;
}

QString signedUnits(qint64 units) {
    return units > 0 ? QLatin1Char('+') + QString::number(units) : QString::number(units);
}

QString customRangeChipLabel(const std::optional<HistoryDays>& custom, const QLocale& locale) {
    // The same word in every language.
    if (!custom) return QStringLiteral("Custom");
    const QString format = QStringLiteral("MMM d");
    return locale.toString(custom->first, format) + QStringLiteral(" \u2013 ") +
           locale.toString(custom->last, format);
}

QDate firstPickableDay() {
    return QDate(2020, 1, 1);
}

QDate lastPickableDay(const QDate& today) {
    return QDate(today.year() + 2, 1, 1);
}

HistoryDays initialPickerDays(const std::optional<HistoryDays>& custom, const QDate& today) {
    if (custom) return *custom;
    // Both ends count, so six days back makes seven days: on Mar 10 the picker opens on Mar 4 to
    // Mar 10.
    return {today.addDays(-6), today};
}

} // namespace quorvane
