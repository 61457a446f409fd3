#pragma once

#include "features/inventory/domain/stock_history_query.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace quorvane {

// The date ranges both stock histories offer, in their order.
enum class HistoryRange { today, last7Days, last30Days, last90Days, custom };
// Which movements a history keeps by the sign of their change.
enum class HistoryDirection { all, stockIn, stockOut };

// A picked range of whole days, first and last included.
struct HistoryDays {
    QDate first;
    QDate last;
    bool operator==(const HistoryDays&) const = default;
};

// The window of a range at a moment. Day steps are fixed 86,400 seconds from
// local midnight, also across a daylight-saving change; the last-N-days
// ranges run back from now and have no end. Custom without days: no bounds.
StockHistoryWindow historyWindow(HistoryRange range, const std::optional<HistoryDays>& custom,
                                 const QDateTime& now);

bool insideWindow(const StockHistoryWindow& window, const QDateTime& at);
// Whether rows read for `read` hold every row of `wanted`: the window starts
// no earlier and ends no later.
bool covers(const StockHistoryWindow& read, const StockHistoryWindow& wanted);

bool keepsDirection(HistoryDirection direction, qint64 quantityDelta);

// Sorted newest first; equal times keep their order.
void sortNewestFirst(QList<StockAdjustmentEntity>& rows);

struct StockHistorySummary {
    int records = 0;
    int added = 0;   // movements, not units
    int removed = 0; // movements, not units
    qint64 netUnits = 0;
};
StockHistorySummary summarizeMovements(const QList<StockAdjustmentEntity>& rows);

// "+11", "-3", "0".
QString signedUnits(qint64 units);

// "Custom" until days are picked, then "Mar 3 – Mar 5" in the locale.
QString customRangeChipLabel(const std::optional<HistoryDays>& custom, const QLocale& locale);

// The first and last day the picker offers, and its initial range.
QDate firstPickableDay();
QDate lastPickableDay(const QDate& today);
HistoryDays initialPickerDays(const std::optional<HistoryDays>& custom, const QDate& today);

} // namespace quorvane
