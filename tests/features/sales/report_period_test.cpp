/*
 * Checks how a report period becomes a pair of time bounds, how the custom range is labelled and
 * offered, and how the row of period chips answers taps. The bounds tests hold a BerlinTime so
 * that their results do not depend on the machine's zone, and their cases are functions that run
 * once that zone is in force. The chip tests swap the range picker for a callback that answers at
 * once, and count periodChanged signals as reloads.
 */
#include "core/state/clock.h"
#include "features/sales/presentation/report_period.h"
#include "features/sales/presentation/report_period_chips.h"
#include "support/fake_clock.h"
#include "support/scoped_env.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

namespace quorvane::test {

namespace {

// Local time in Berlin, where the clocks change on 2026-03-29 and 2026-10-25.
class BerlinTime {
public:
    // The member initialiser has already set TZ when this body runs, so tzset reads Berlin.
    BerlinTime() { tzset(); }
    // The override has to end before tzset runs again; left to normal member destruction it would
    // end after this body, with the zone already reread.
    ~BerlinTime() {
        m_env.reset();
        tzset();
    }

private:
    std::optional<ScopedEnv> m_env{std::in_place, "TZ", QByteArray("Europe/Berlin")};
};

// Reads the zone in force at the call, so it has to be called while a BerlinTime exists if
// Berlin's times are meant.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

struct BoundsCase {
    const char* name;
    QDateTime now;
    ReportPeriod period;
    std::optional<ReportDateRange> custom;
    QDateTime from;
    QDateTime to;
};

// The parameter is a function because a finished case in the array would be built at program
// start, before a fixture has set the zone.
class ReportPeriodBoundsTest : public ::testing::TestWithParam<std::function<BoundsCase()>> {
protected:
    BerlinTime berlin;
};

// Built after the time zone is set, so the expected local times are Berlin's.
const std::function<BoundsCase()> kBoundsCases[] = {
    [] {
        return BoundsCase{"TodayIsMidnightToMidnight", local(2026, 3, 14, 10), ReportPeriod::today, {},
                          local(2026, 3, 14),          local(2026, 3, 15)};
    },
    // 23 hours long: the upper bound falls at 01:00 of the next day.
    [] {
        return BoundsCase{"TodayWhenClocksGoForward", local(2026, 3, 29, 12), ReportPeriod::today, {},
                          local(2026, 3, 29),         local(2026, 3, 30, 1)};
    },
    // 25 hours long: the upper bound falls at 23:00 of the same day.
    [] {
        return BoundsCase{"TodayWhenClocksGoBack", local(2026, 10, 25, 12), ReportPeriod::today, {},
                          local(2026, 10, 25),     local(2026, 10, 25, 23)};
    },
    [] {
        // Seven days with today included: 14 - 6 = 8 March. A clock one second before midnight
        // must not move either bound.
        return BoundsCase{"WeekStartsSixDaysBack", local(2026, 3, 14, 23, 59, 59),
                          ReportPeriod::week,      {},
                          local(2026, 3, 8),       local(2026, 3, 15)};
    },
    [] {
        // Thirty days with today included: 14 days back is 28 February, 15 more is the 13th.
        return BoundsCase{"MonthStartsTwentyNineDaysBack",
                          local(2026, 3, 14, 0, 0, 1),
                          ReportPeriod::month,
                          {},
                          local(2026, 2, 13),
                          local(2026, 3, 15)};
    },
    [] {
        // The end day counts in full, so the exclusive upper bound is the midnight after it.
        return BoundsCase{"CustomCoversItsEndDay", local(2026, 3, 14),
                          ReportPeriod::custom,    ReportDateRange{QDate(2026, 3, 3), QDate(2026, 3, 9)},
                          local(2026, 3, 3),       local(2026, 3, 10)};
    },
    [] {
        return BoundsCase{"CustomOfOneDay",     local(2026, 3, 14),
                          ReportPeriod::custom, ReportDateRange{QDate(2026, 1, 5), QDate(2026, 1, 5)},
                          local(2026, 1, 5),    local(2026, 1, 6)};
    },
};

TEST_P(ReportPeriodBoundsTest, AreFixedDurationsFromLocalMidnight) {
    // The first call fetches the function, the second builds the case, here with the fixture's
    // zone set.
    const BoundsCase c = GetParam()();
    const ReportPeriodBounds bounds = reportPeriodBounds(c.period, c.custom, c.now);
    EXPECT_EQ(bounds.from, c.from) << c.name << " from " << bounds.from.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(bounds.to, c.to) << c.name << " to " << bounds.to.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(bounds.from.toLocalTime().time(), QTime(0, 0)) << c.name;
}

// Names are made at registration, outside Berlin time; only the name is used from the case built
// there.
INSTANTIATE_TEST_SUITE_P(, ReportPeriodBoundsTest, ::testing::ValuesIn(kBoundsCases),
                         [](const auto& info) { return std::string(info.param().name); });

TEST(ReportPeriodTest, TodayHoldsItsLastSecondButNotTheNextMidnight) {
    BerlinTime berlin;
    const QDateTime now = local(2026, 3, 29, 9);
    const ReportPeriodBounds today = reportPeriodBounds(ReportPeriod::today, {}, now);
    const QDateTime lastSecond = today.to.addSecs(-1);
    EXPECT_TRUE(lastSecond >= today.from && lastSecond < today.to);
    EXPECT_FALSE(today.to < today.to);
    // The day has 23 hours here, yet the bounds stay 86,400 seconds apart.
    EXPECT_EQ(today.from.secsTo(today.to), 86'400);
}

TEST(ReportPeriodTest, CustomChipLabelReadsCustomUntilARangeIsPicked) {
    EXPECT_EQ(customChipLabel(std::nullopt), "Custom");
    EXPECT_EQ(customChipLabel(ReportDateRange{QDate(2026, 3, 3), QDate(2026, 3, 9)}),
              QStringLiteral("Mar 3 \u2013 Mar 9"));
    // The label leaves out the year even when the range crosses one.
    EXPECT_EQ(customChipLabel(ReportDateRange{QDate(2025, 12, 29), QDate(2026, 1, 4)}),
              QStringLiteral("Dec 29 \u2013 Jan 4"));
}

TEST(ReportPeriodTest, PickerOffersFrom2020ToTheYearAfterNextAndOpensOnTheLastWeek) {
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 30));
    EXPECT_EQ(pickerFirstDate(), QDate(2020, 1, 1));
    // 1 January two years after the clock's year: 2026 + 2.
    EXPECT_EQ(pickerLastDate(now), QDate(2028, 1, 1));
    EXPECT_EQ(initialPickerRange(std::nullopt, now),
              (ReportDateRange{QDate(2026, 3, 8), QDate(2026, 3, 14)}));
    const ReportDateRange stored{QDate(2025, 5, 1), QDate(2025, 5, 2)};
    EXPECT_EQ(initialPickerRange(stored, now), stored);
}

class ReportPeriodChipsTest : public ::testing::Test {
protected:
    ReportPeriodChipsTest() {
        // Answers before it returns, so a tap on the custom chip has its outcome without a dialog.
        // An empty answer means cancelled.
        chips.setRangePicker([this](QWidget*, ReportDateRange initial, QDate first, QDate last,
                                    std::function<void(std::optional<ReportDateRange>)> done) {
            opened.append(initial);
            limits = {first, last};
            done(answer);
        });
        QObject::connect(&chips, &ReportPeriodChips::periodChanged, [this] { ++reloads; });
    }

    void tap(const char* name) {
        QTest::mouseClick(chips.findChild<QAbstractButton*>(name), Qt::LeftButton);
        // Two turns, so that work queued by the tap and work queued by that in turn can both run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QString customLabel() { return chips.findChild<QAbstractButton*>("periodCustom")->text(); }

    // Declared before chips, which is built from it.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0))};
    ReportPeriodChips chips{clock};
    std::optional<ReportDateRange> answer;
    QList<ReportDateRange> opened;
    std::pair<QDate, QDate> limits;
    int reloads = 0;
};

TEST_F(ReportPeriodChipsTest, StartsOnTodayAndReloadsOnEveryTapOfAPeriod) {
    EXPECT_EQ(chips.period(), ReportPeriod::today);
    EXPECT_EQ(customLabel(), "Custom");
    // Today is already chosen at the start, and the tap on it still counts as one of the two
    // reloads.
    tap("periodToday");
    tap("periodWeek");
    EXPECT_EQ(chips.period(), ReportPeriod::week);
    EXPECT_EQ(reloads, 2);
}

TEST_F(ReportPeriodChipsTest, CancelledPickerKeepsThePeriodAndStartsNoLoad) {
    tap("periodMonth");
    answer = std::nullopt;
    tap("periodCustom");
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(chips.period(), ReportPeriod::month);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(limits, std::pair(QDate(2020, 1, 1), QDate(2028, 1, 1)));
}

TEST_F(ReportPeriodChipsTest, PickedRangeStaysWhenAnotherPeriodIsChosen) {
    answer = ReportDateRange{QDate(2026, 3, 3), QDate(2026, 3, 9)};
    tap("periodCustom");
    EXPECT_EQ(chips.period(), ReportPeriod::custom);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(chips.bounds().from, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    tap("periodToday");
    EXPECT_EQ(customLabel(), QStringLiteral("Mar 3 \u2013 Mar 9"));
    // With an empty answer the second opening changes nothing and only shows where the picker
    // starts: at the range kept from before, though the period is today.
    answer = std::nullopt;
    tap("periodCustom");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], (ReportDateRange{QDate(2026, 3, 3), QDate(2026, 3, 9)}));
    EXPECT_EQ(chips.period(), ReportPeriod::today);
}

TEST(ReportPeriodChipsFocus, TabRunsThroughTheChipsToWhatFollowsAfterAPeriodChange) {
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0))};
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* chips = new ReportPeriodChips(clock, &host);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), &host);
    refresh->setObjectName(QStringLiteral("refresh"));
    row->addWidget(chips);
    row->addWidget(refresh);
    auto* week = chips->findChild<QAbstractButton*>("periodWeek");
    QTest::mouseClick(week, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(chips->period(), ReportPeriod::week);
    // It has to be the same object: a chip made anew would join the focus chain behind the refresh
    // button.
    EXPECT_EQ(chips->findChild<QAbstractButton*>("periodWeek"), week) << "the tapped chip was replaced";

    QStringList order;
    // The chain is a ring, so the walk ends when it is back at host.
    for (QWidget* w = host.nextInFocusChain(); w != &host; w = w->nextInFocusChain())
        if (qobject_cast<QAbstractButton*>(w)) order << w->objectName();
    EXPECT_EQ(order, (QStringList{"periodToday", "periodWeek", "periodMonth", "periodCustom", "refresh"}));
}

} // namespace

} // namespace quorvane::test
