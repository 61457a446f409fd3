/*
 * Checks which business is in effect: the picked one if the loaded list holds it, otherwise the
 * first in the list, and none while the list is loading or empty. A fake table keeps the sinks it
 * is given, so the test decides when rows arrive and can count how often the list watch starts and
 * stops. The fixture's two watches keep that shared list watch open until a test resets them.
 */
#include "features/business/business_selection.h"

#include "business_entities.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// The businesses table as a database watch would show it: the test decides
// when rows arrive.
struct FakeBusinessesTable {
    // Sinks stay here after their watch has stopped; active tells how many still run, while
    // started only grows.
    std::vector<LiveSink<BusinessList>> sinks;
    int started = 0;
    int active = 0;

    LiveSubscription watchAll(LiveSink<BusinessList> sink) {
        ++started;
        ++active;
        sinks.push_back(sink);
        return LiveSubscription::onStop([this] { --active; });
    }
    void push(const BusinessList& rows) {
        // Walks over a copy, because a sink may start another watch and so grow the vector during
        // the loop.
        for (const auto& sink : std::vector(sinks))
            sink.data(rows);
    }
};

class BusinessSelectionTest : public ::testing::Test {
protected:
    // Loading and "no business" both come out as an empty optional here.
    std::optional<QString> effectiveId() const { return effectiveIdWatch.value().valueOr(std::nullopt); }
    std::optional<QString> effectiveName() const {
        const auto record = effectiveWatch.value().valueOr(std::nullopt);
        return record ? std::optional(record->name) : std::nullopt;
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    // Declared before the selection and the watches, because stopping a watch decrements active in
    // this table.
    FakeBusinessesTable table;
    SelectedBusinessId selected;
    BusinessSelection selection{
        selected, [this](LiveSink<BusinessList> sink) { return table.watchAll(sink); }, scheduler};
    Watch<std::optional<QString>> effectiveIdWatch = selection.effectiveBusinessIdProvider.watch();
    Watch<std::optional<BusinessEntity>> effectiveWatch = selection.effectiveBusinessProvider.watch();
};

} // namespace

TEST_F(BusinessSelectionTest, NoBusinessWhileTheListLoadsOrIsEmpty) {
    EXPECT_EQ(table.started, 1) << "the three providers share one watch";
    EXPECT_EQ(effectiveId(), std::nullopt);
    table.push({});
    EXPECT_EQ(effectiveId(), std::nullopt);
    EXPECT_EQ(effectiveName(), std::nullopt);
}

TEST_F(BusinessSelectionTest, FollowsTheSelectionAndFallsBackToTheFirstBusiness) {
    table.push({business("b1"), business("b2")});
    EXPECT_EQ(effectiveId(), QString("b1"));
    EXPECT_EQ(effectiveName(), QString("Shop b1"));

    selected.set(QString("b2"));
    EXPECT_EQ(effectiveId(), QString("b2"));
    EXPECT_EQ(effectiveName(), QString("Shop b2"));

    // The picked b2 has left the list, so b1 takes over, but the pick itself is not cleared.
    table.push({business("b1")});
    EXPECT_EQ(effectiveId(), QString("b1"));
    EXPECT_EQ(selected.state(), QString("b2")) << "a stale pick stays selected";

    selected.set(QString("nowhere"));
    EXPECT_EQ(effectiveId(), QString("b1"));
}

TEST_F(BusinessSelectionTest, ARefreshOfTheListKeepsTheEffectiveBusiness) {
    table.push({business("b1"), business("b2")});
    selected.set(QString("b2"));
    selection.businessesStreamProvider.invalidate();
    // The second watch has delivered nothing yet, so the values below must come from the earlier
    // list.
    EXPECT_EQ(table.started, 2);
    EXPECT_TRUE(selection.businessesStreamProvider()->value().isRefreshing());
    EXPECT_EQ(effectiveId(), QString("b2"));
    EXPECT_EQ(effectiveName(), QString("Shop b2"));
}

TEST_F(BusinessSelectionTest, TheListWatchStopsWithTheLastHolderAndStartsAgainFromLoading) {
    table.push({business("b1")});
    effectiveWatch.reset();
    // The other holder still needs the list, so the shared watch may not stop yet.
    EXPECT_EQ(table.active, 1);
    effectiveIdWatch.reset();
    EXPECT_EQ(table.active, 0);
    EXPECT_FALSE(selection.businessesStreamProvider.isAlive());

    auto again = selection.effectiveBusinessIdProvider.watch();
    EXPECT_EQ(table.started, 2);
    // The b1 pushed earlier must be forgotten: after a full stop the list counts as loading again.
    EXPECT_EQ(again.value().valueOr(std::nullopt), std::nullopt);
}

TEST_F(BusinessSelectionTest, AProductFeedFollowsTheEffectiveBusiness) {
    QStringList watched;
    Family<QString, QList<QString>> movements(
        "stockAdjustmentsForProductProvider",
        withinEffectiveBusiness<QString>(
            selection.effectiveBusinessIdProvider,
            [&](const QString& businessId, const QString& productId, LiveSink<QList<QString>> sink) {
                watched << businessId + "/" + productId;
                sink.data({"movement in " + businessId});
                return LiveSubscription();
            }),
        scheduler);

    // Without an effective business: one empty list, and no repository watch.
    auto holder = movements.watch("p1");
    EXPECT_TRUE(holder.value().value().isEmpty());
    EXPECT_TRUE(watched.isEmpty());

    table.push({business("b1"), business("b2")});
    ASSERT_TRUE(waitUntil([&] { return watched.size() == 1; }));
    EXPECT_EQ(holder.value().value(), QList<QString>{"movement in b1"});

    table.push({business("b1"), business("b2"), business("b3")}); // same effective business
    selected.set(QString("b2"));
    ASSERT_TRUE(waitUntil([&] { return watched.size() == 2; }));
    // Lets a surplus restart happen before the exact list is compared; the push of b3 must not
    // have added a second "b1/p1".
    QCoreApplication::processEvents();
    EXPECT_EQ(watched, (QStringList{"b1/p1", "b2/p1"}));
    EXPECT_EQ(holder.value().value(), QList<QString>{"movement in b2"});
    EXPECT_EQ(table.started, 1) << "the business list was held throughout";
}

} // namespace quorvane::test
