/*
 * Runs a per-pattern live list over a real database and checks that holders share it, that it
 * follows writes and that it restarts after the database provider is invalidated. A holder from
 * the family starts the source, which reads the scope's current database, watches it and passes
 * query results back through the sink. Test writes go through the same provider, so they reach the
 * watched object. Results arrive asynchronously, which is why the tests wait on a condition before
 * reading a value.
 */
#include "core/database/app_database.h"
#include "core/providers/database_providers.h"
#include "core/state/app_scope.h"
#include "core/state/live_source.h"
#include "core/utils/uuid.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/scoped_data_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// A per-business live list straight over a database watch, the way the
// application's families are built over their repositories.
class DatabaseFamilyTest : public ::testing::Test {
protected:
    void insertBusiness(const QString& name) {
        auto business = BusinessesCompanion::insert(name, clock.now());
        business.id = generateUuid();
        scope[databaseProvider].read()->businesses().insert(business).waitForFinished();
    }

    // Members are destroyed in reverse order: the family goes before the scope it reads from, and
    // the scope before the fakes it points to and the folder its database lives in.
    ScopedDataDir dataDir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    AppScope scope{AppConfig::retail(), AppScope::Services{&clock, &scheduler, &store, &windowManager}};
    // Weak, so a database the scope let go of can really go; an address alone
    // could be handed out again to its replacement.
    QList<std::weak_ptr<AppDatabase>> watchedOn;
    Family<QString, QStringList> namesLike{
        "namesLikeProvider",
        [this](const QString& pattern, LiveSink<QStringList> sink) {
            // Ties the running source to the provider, so that invalidating the database starts
            // this function again instead of leaving the list on a closed object.
            sink.dependsOn(scope[databaseProvider].invalidated());
            const auto db = scope[databaseProvider].read();
            // One entry is added per start of the source, so the size of this list tells how often
            // the function ran.
            watchedOn << db;
            // The query captures the pattern by value because it runs again after later writes,
            // when the reference passed in may be gone.
            return db->watch(
                {QStringLiteral("businesses")},
                [pattern](SqlConnection& c) {
                    QStringList names;
                    for (const SqlRow& row :
                         c.select("SELECT name FROM businesses WHERE name LIKE ? ORDER BY name", {pattern}))
                        names << row.value(0).toString();
                    return names;
                },
                sink.context(), sink.dataCallback(), sink.errorCallback());
        },
        scheduler};
};

} // namespace

TEST_F(DatabaseFamilyTest, TwoHoldersShareOneDatabaseWatchThatFollowsWritesAndStopsWithTheLast) {
    insertBusiness("Corner Shop");
    QList<QStringList> seenBySecond;
    auto first = namesLike.watch("C%");
    auto second = namesLike.watch("C%", [&](const AsyncValue<QStringList>& v) {
        if (v.hasValue()) seenBySecond << v.value();
    });
    // Both holders ask for the key "C%", so the source started once; a second entry would mean a
    // watch per holder.
    EXPECT_EQ(watchedOn.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return first.value().hasValue(); }));
    EXPECT_EQ(first.value().value(), QStringList{"Corner Shop"});

    insertBusiness("Cafe Blue");
    insertBusiness("Deli");
    // "Deli" does not match "C%", so three inserted rows give a list of two, in name order.
    ASSERT_TRUE(waitUntil([&] { return first.value().value().size() == 2; }));
    EXPECT_EQ(second.value().value(), (QStringList{"Cafe Blue", "Corner Shop"}));

    first.reset();
    second.reset();
    EXPECT_EQ(namesLike.liveInstanceCount(), 0);
    const int seen = seenBySecond.size();
    insertBusiness("Cheese Bar");
    // Waiting for an empty job after the write and then handling queued events gives a late result
    // the chance to show up before the counts are compared.
    scope[databaseProvider].read()->run([](SqlConnection&) {}).waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(seenBySecond.size(), seen);
}

TEST_F(DatabaseFamilyTest, AfterTheDatabaseIsInvalidatedTheListRunsOnTheNewOne) {
    insertBusiness("Corner Shop");
    auto holder = namesLike.watch("%");
    ASSERT_TRUE(waitUntil([&] { return holder.value().hasValue(); }));

    scope[databaseProvider].invalidate();
    EXPECT_TRUE(holder.value().isReloading());
    // Two entries mean the source started again; the loading check then waits for the answer of
    // that second start.
    ASSERT_TRUE(waitUntil([&] { return watchedOn.size() == 2 && !holder.value().isLoading(); }));
    // The old database is closed and gone, and the list now watches the
    // scope's current one.
    EXPECT_TRUE(watchedOn[0].expired());
    EXPECT_EQ(watchedOn[1].lock(), scope[databaseProvider].read());

    insertBusiness("Deli");
    ASSERT_TRUE(waitUntil([&] { return holder.value().value().size() == 2; }));
}

} // namespace quorvane::test
