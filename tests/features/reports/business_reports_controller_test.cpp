#include "features/reports/presentation/business_reports_controller.h"

#include "support/scoped_env.h"
#include "support/wait.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// Uses the zone in force when it is called, so the same arguments can give another instant once TZ
// changes.
QDateTime local(int y, int m, int d, int h = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime);
}

// Answers each load only when the test says so, in any order.
class HeldReports : public BusinessReportRepository {
public:
    // Keeps the filter and the promise of each call at the same index, 0 for the first load. The
    // promise has to stay in the list: destroying a QPromise that has not finished cancels its
    // future. It is held by shared_ptr because QPromise can be moved but not copied.
    QFuture<ReportBundle> loadReport(const QString&, const SaleListFilter& filter, qint64,
                                     const ReportLabels&) override {
        filters.append(filter);
        auto promise = std::make_shared<QPromise<ReportBundle>>();
        promise->start();
        promises.append(promise);
        return promise->future();
    }
    // A report of `sales` sales of 1.00 each.
    void answer(int index, int sales) {
        // The revenue is in minor units, so each sale adds 100.
        ReportBundle bundle;
        bundle.saleCount = sales;
        bundle.revenue = qint64(sales) * 100;
        promises[index]->addResult(bundle);
        promises[index]->finish();
    }
    // The future finishes with the exception stored in it, and its text is what the controller is
    // expected to show as its error.
    void fail(int index) {
        promises[index]->setException(std::make_exception_ptr(std::runtime_error("disk I/O error")));
        promises[index]->finish();
    }

    QList<SaleListFilter> filters;
    QList<std::shared_ptr<QPromise<ReportBundle>>> promises;
};

class BusinessReportsControllerTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture and read its members when called, so a change to
    // `selection`, `businessId` or `reports` is seen by the next call. A controller must therefore
    // not outlive the fixture.
    BusinessReportsController::Dependencies deps() {
        return {[this] { return std::static_pointer_cast<BusinessReportRepository>(reports); },
                [this] { return businessId; },
                [] { return qint64(10); },
                [this] { return selection; },
                [this] { return now; },
                [] {
                    return ReportLabels{u"Unknown"_s, u"Unassigned"_s, u"Uncategorized"_s};
                }};
    }

    std::shared_ptr<HeldReports> reports = std::make_shared<HeldReports>();
    std::optional<QString> businessId = u"b1"_s;
    ReportSelection selection;
    QDateTime now = local(2026, 12, 15, 10);
};

TEST_F(BusinessReportsControllerTest, AnOvertakenLoadNeverReplacesTheNewerReport) {
    BusinessReportsController controller(deps());
    controller.load();
    selection.period = ReportPeriod::today;
    controller.load();
    // Load 1 is answered first, with 2 sales, and the older load 0 follows with 5. The count of 2
    // below shows that the late answer was ignored.
    reports->answer(1, 2);
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    reports->answer(0, 5);
    // The condition never holds, so this simply waits out the 50 ms and gives the late answer time
    // to do harm.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_TRUE(controller.bundle());
    EXPECT_EQ(controller.bundle()->saleCount, 2);
    // Compares addresses: the exportable report is the controller's own bundle and not a copy.
    EXPECT_EQ(controller.exportableBundle(), &*controller.bundle());
}

TEST_F(BusinessReportsControllerTest, ExportsOnlyTheReportOfTheFiltersShown) {
    BusinessReportsController controller(deps());
    controller.load();
    EXPECT_EQ(controller.exportableBundle(), nullptr); // still loading
    reports->answer(0, 3);
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    ASSERT_NE(controller.exportableBundle(), nullptr);

    // A failed reload of the same filters keeps the last report exportable.
    controller.load();
    reports->fail(1);
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_EQ(controller.error(), u"disk I/O error"_s);
    ASSERT_NE(controller.exportableBundle(), nullptr);
    EXPECT_EQ(controller.exportableBundle()->saleCount, 3);

    // Filters changed and their load failed: the old report is not theirs.
    selection.period = ReportPeriod::week;
    controller.load();
    reports->fail(2);
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    // The old report is still there to be shown, but it can no longer be exported because it
    // belongs to other filters.
    EXPECT_TRUE(controller.bundle());
    EXPECT_EQ(controller.exportableBundle(), nullptr);
}

TEST_F(BusinessReportsControllerTest, LeavingBeforeTheReportArrivesDropsItHarmlessly) {
    // The reader finishes after the screen has gone, or just before it goes
    // with the report still waiting unseen in the event queue.
    for (const bool answeredFirst : {false, true}) {
        // A new repository for each round, so that index 0 is this round's load.
        reports = std::make_shared<HeldReports>();
        auto controller = std::make_unique<BusinessReportsController>(deps());
        bool told = false;
        QObject::connect(controller.get(), &BusinessReportsController::changed, [&] { told = true; });
        controller->load();
        // Cleared after load(), so that only signals sent from here on count.
        told = false;
        if (answeredFirst) reports->answer(0, 3);
        // No events are processed between the answer and this line, so in the answered-first round
        // the result is still undelivered when the controller is destroyed.
        controller.reset();
        if (!answeredFirst) reports->answer(0, 3);
        waitUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_FALSE(told) << answeredFirst;
    }
}

TEST_F(BusinessReportsControllerTest, WithoutABusinessNothingLoads) {
    businessId.reset();
    BusinessReportsController controller(deps());
    controller.load();
    EXPECT_TRUE(reports->filters.isEmpty());
    EXPECT_TRUE(controller.isLoading()); // as created: the screen shows its no-business panel
}

// An empty `from` or `to` means that the period has no bound on that side.
struct FilterCase {
    const char* name;
    QDateTime now;
    ReportSelection selection;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
};

// Built once the zone is set, so the expected local times are Berlin's.
const std::function<FilterCase()> kFilterCases[] = {
    [] {
        return FilterCase{"AllDates", local(2026, 12, 15, 10), {ReportPeriod::all, {}}, {}, {}};
    },
    [] {
        return FilterCase{"Today",
                          local(2026, 12, 15, 10),
                          {ReportPeriod::today, {}},
                          local(2026, 12, 15),
                          local(2026, 12, 16)};
    },
    [] {
        // Today is one of the seven days: 9 to 15 December, with the end at the midnight after
        // today.
        return FilterCase{"SevenDays",
                          local(2026, 12, 15, 10),
                          {ReportPeriod::week, {}},
                          local(2026, 12, 9),
                          local(2026, 12, 16)};
    },
    [] {
        // Sixteen to 30 November and 1 to 15 December are 15 days each, 30 with today included.
        return FilterCase{"ThirtyDays",
                          local(2026, 12, 15, 10),
                          {ReportPeriod::month, {}},
                          local(2026, 11, 16),
                          local(2026, 12, 16)};
    },
    // Seven times 86,400 s back from a summer-time midnight lands at 23:00 winter time.
    [] {
        // The end, 1 April 00:00, is 22:00 UTC on 31 March. Seven times 86,400 s earlier is 22:00
        // UTC on 24 March, which is 23:00 in Berlin because the clocks go forward on 29 March.
        return FilterCase{"SevenDaysOverTheSpringChange",
                          local(2026, 3, 31, 10),
                          {ReportPeriod::week, {}},
                          local(2026, 3, 24, 23),
                          local(2026, 4, 1)};
    },
    [] {
        // Both dates of a custom range are included, so a single day ends at the next midnight.
        return FilterCase{"CustomSingleDay",
                          local(2026, 12, 15, 10),
                          {ReportPeriod::custom, ReportDateRange{QDate(2026, 5, 3), QDate(2026, 5, 3)}},
                          local(2026, 5, 3),
                          local(2026, 5, 4)};
    },
};

class ReportFilterBounds : public ::testing::TestWithParam<std::function<FilterCase()>> {
protected:
    void SetUp() override {
        // tzset() must follow the change, since it is what makes the C library take up the new TZ.
        m_zone.emplace("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override {
        // Resetting here, and not leaving it to the fixture's destructor, puts TZ back before
        // tzset() reads it again.
        m_zone.reset();
        tzset();
    }

private:
    std::optional<ScopedEnv> m_zone;
};

TEST_P(ReportFilterBounds, FollowsThePeriodFromLocalMidnight) {
    // The first call fetches the parameter, a function, and the second runs it. That happens after
    // SetUp, so the dates are built in the zone set there.
    const FilterCase c = GetParam()();
    // Only two callbacks are set, so buildFilter() must manage with the selection and the current
    // time.
    BusinessReportsController::Dependencies deps;
    deps.selection = [&] { return c.selection; };
    deps.now = [&] { return c.now; };
    BusinessReportsController controller(deps);
    const SaleListFilter filter = controller.buildFilter();
    EXPECT_EQ(filter.from, c.from) << c.name;
    EXPECT_EQ(filter.to, c.to) << c.name;
    // The field is an optional bool, so this checks that no refund filter is set, not that one is
    // set to false.
    EXPECT_FALSE(filter.refunded);
    EXPECT_FALSE(filter.userId || filter.paymentStatuses || filter.customerId || filter.paymentMethod);
}

// The names are made when the tests are registered, before SetUp sets the zone, so only the name
// is used from the case built here.
INSTANTIATE_TEST_SUITE_P(, ReportFilterBounds, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param().name); });

} // namespace
} // namespace quorvane::test
