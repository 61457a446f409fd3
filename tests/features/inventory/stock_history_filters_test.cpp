/*
 * Checks the calculations behind the stock history pages, with no widget or database involved: the
 * time windows of the periods, the summary figures, the label and limits of a custom range, and
 * the sort order. The window cases run in the Berlin fixture, because a window measured in seconds
 * and a calendar day part ways only where the clocks change. at() and movementOn() build the local
 * times and rows that the tests feed in.
 */
#include "features/inventory/presentation/stock_history_filters.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace quorvane;
using namespace quorvane::test;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

// A window includes its start and excludes its end, and a side without a value is open. For 12
// March the first moment of 13 March is therefore already outside.
bool inWindow(const StockHistoryWindow& w, const QDateTime& t) {
    return (!w.start || t >= *w.start) && (!w.end || t < *w.end);
}

// The summary tests look at the delta alone, so they can leave the time at its default. The sort
// test passes its own times.
StockAdjustmentEntity movementOn(qint64 delta, const QDateTime& createdAt = at(2026, 3, 5, 12)) {
    StockAdjustmentEntity e;
    e.id = QString::number(delta) + createdAt.toString(Qt::ISODate);
    e.quantityDelta = delta;
    e.createdAt = createdAt;
    return e;
}

// Local midnight and day steps follow the time zone of the machine; this one
// has both kinds of daylight-saving day.
class Berlin : public ::testing::Test {
protected:
    Berlin()
        : m_tz("TZ", "Europe/Berlin") {
        // Members are initialized before the constructor body runs, so TZ is already set when
        // tzset() makes the C library read it.
        tzset();
    }
    ~Berlin() override { tzset(); }

private:
    ScopedEnv m_tz;
};

TEST_F(Berlin, WindowsKeepAndDropTheMovementsAtTheirEdges) {
    const QDateTime afternoon = at(2026, 3, 12, 15, 0);
    const HistoryDays march3to5{QDate(2026, 3, 3), QDate(2026, 3, 5)};
    const HistoryDays oneDay{QDate(2026, 3, 4), QDate(2026, 3, 4)};
    // custom is filled only for cases of the custom range, and one of those leaves it empty on
    // purpose to get a window open on both sides.
    struct Case {
        const char* name;
        HistoryRange range;
        std::optional<HistoryDays> custom;
        QDateTime now;
        QDateTime movement;
        bool kept;
    };
    // The rolling periods count back from the time of day, not from midnight: from 12 March 15:00,
    // seven days reach to 5 March 15:00, so 15:30 that day is kept and 14:30 dropped. Ninety days
    // reach to 12 December 15:00, and that exact moment still counts. Custom days are taken whole:
    // 3 to 5 March ends at midnight on 6 March.
    const Case cases[] = {
        {"TodayFromMidnight", HistoryRange::today, {}, afternoon, at(2026, 3, 12), true},
        {"TodayNotYesterday", HistoryRange::today, {}, afternoon, at(2026, 3, 11, 23, 59, 59), false},
        {"TodayLastSecond", HistoryRange::today, {}, afternoon, at(2026, 3, 12, 23, 59, 59), true},
        {"TodayNotTomorrow", HistoryRange::today, {}, afternoon, at(2026, 3, 13), false},
        {"SevenDaysKeepsHalfAnHourInside",
         HistoryRange::last7Days,
         {},
         afternoon,
         at(2026, 3, 5, 15, 30),
         true},
        {"SevenDaysDropsHalfAnHourOutside",
         HistoryRange::last7Days,
         {},
         afternoon,
         at(2026, 3, 5, 14, 30),
         false},
        {"SevenDaysHasNoEnd", HistoryRange::last7Days, {}, afternoon, at(2026, 4, 1), true},
        {"NinetyDays", HistoryRange::last90Days, {}, afternoon, at(2025, 12, 12, 15, 0), true},
        {"CustomLastDayWhole", HistoryRange::custom, march3to5, afternoon, at(2026, 3, 5, 23, 59), true},
        {"CustomNotTheDayAfter", HistoryRange::custom, march3to5, afternoon, at(2026, 3, 6), false},
        {"CustomFirstMidnight", HistoryRange::custom, march3to5, afternoon, at(2026, 3, 3), true},
        {"OneDayRangeIsThatDay", HistoryRange::custom, oneDay, afternoon, at(2026, 3, 4, 12), true},
        {"OneDayRangeNotNextMidnight", HistoryRange::custom, oneDay, afternoon, at(2026, 3, 5), false},
        {"CustomWithoutDaysIsOpen", HistoryRange::custom, {}, afternoon, at(2019, 1, 1), true},
        // Clocks go forward at 02:00 on 29 March: the 23-hour day's window
        // still runs 86,400 seconds, into 01:00 of the next day.
        {"ShortDayRunsIntoTheNext",
         HistoryRange::today,
         {},
         at(2026, 3, 29, 12),
         at(2026, 3, 30, 0, 59),
         true},
        {"ShortDayEndsAtOne", HistoryRange::today, {}, at(2026, 3, 29, 12), at(2026, 3, 30, 1, 0), false},
        // Clocks go back at 03:00 on 25 October: the 25-hour day's last hour
        // is left out.
        {"LongDayEndsAtElevenPm",
         HistoryRange::today,
         {},
         at(2026, 10, 25, 12),
         at(2026, 10, 25, 23, 0),
         false},
        {"LongDayBeforeElevenPm",
         HistoryRange::today,
         {},
         at(2026, 10, 25, 12),
         at(2026, 10, 25, 22, 59),
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inWindow(historyWindow(c.range, c.custom, c.now), c.movement), c.kept) << c.name;
}

TEST(StockHistorySummary, CountsMovementsAndAddsUnits) {
    const StockHistorySummary added = summarizeMovements({movementOn(10), movementOn(1)});
    EXPECT_EQ(added.records, 2);
    // added counts movements, so +10 and +1 give 2, while netUnits adds up the units to 11.
    EXPECT_EQ(added.added, 2);
    EXPECT_EQ(added.removed, 0);
    EXPECT_EQ(signedUnits(added.netUnits), "+11");

    const StockHistorySummary mixed = summarizeMovements({movementOn(5), movementOn(-3), movementOn(-4)});
    EXPECT_EQ(mixed.added, 1);
    EXPECT_EQ(mixed.removed, 2);
    EXPECT_EQ(signedUnits(mixed.netUnits), "-2");
    // An empty list is valid input and sums to 0, which is written without a sign.
    EXPECT_EQ(signedUnits(summarizeMovements({}).netUnits), "0");

    // A stored change of 0 is a record but neither added nor removed, and
    // only the whole list keeps it.
    const StockHistorySummary zero = summarizeMovements({movementOn(0)});
    EXPECT_EQ(zero.records, 1);
    EXPECT_EQ(zero.added + zero.removed, 0);
    EXPECT_TRUE(keepsDirection(HistoryDirection::all, 0));
    EXPECT_FALSE(keepsDirection(HistoryDirection::stockIn, 0));
    EXPECT_FALSE(keepsDirection(HistoryDirection::stockOut, 0));

    // The plain sum of two such values doesn't fit in a qint64, and signed overflow is undefined
    // in C++. The total has to stop at the largest value.
    const qint64 most = std::numeric_limits<qint64>::max();
    EXPECT_EQ(summarizeMovements({movementOn(most), movementOn(most)}).netUnits, most) << "saturates";
}

TEST(StockHistoryCustomRange, LabelAndPickerBounds) {
    const QLocale english(QLocale::English);
    EXPECT_EQ(customRangeChipLabel(std::nullopt, english), "Custom");
    // The word stays English for an Arabic locale too. Once days are chosen, the label shows them
    // without the year.
    EXPECT_EQ(customRangeChipLabel(std::nullopt, QLocale(QLocale::Arabic)), "Custom");
    EXPECT_EQ(customRangeChipLabel(HistoryDays{QDate(2026, 3, 3), QDate(2026, 3, 9)}, english),
              QStringLiteral("Mar 3 \u2013 Mar 9"));

    const QDate today(2026, 12, 14);
    EXPECT_EQ(firstPickableDay(), QDate(2020, 1, 1));
    // For a day in 2026 the last choice is 1 January 2028, so all of the following year can be
    // picked.
    EXPECT_EQ(lastPickableDay(today), QDate(2028, 1, 1));
    // Without stored days the picker opens on seven days that include today: 8 to 14 December.
    EXPECT_EQ(initialPickerDays(std::nullopt, today), (HistoryDays{QDate(2026, 12, 8), today}));
    const HistoryDays stored{QDate(2026, 1, 2), QDate(2026, 1, 3)};
    EXPECT_EQ(initialPickerDays(stored, today), stored);
}

TEST(StockHistorySort, NewestFirst) {
    // The dates are given as 1, 3, 2, so neither the original order nor its reverse would pass.
    // The deltas only tell the rows apart afterwards.
    QList<StockAdjustmentEntity> rows{movementOn(1, at(2026, 1, 1)), movementOn(2, at(2026, 1, 3)),
                                      movementOn(3, at(2026, 1, 2))};
    sortNewestFirst(rows);
    EXPECT_EQ(rows[0].quantityDelta, 2);
    EXPECT_EQ(rows[1].quantityDelta, 3);
    EXPECT_EQ(rows[2].quantityDelta, 1);
}

} // namespace
