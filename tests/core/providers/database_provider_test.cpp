/*
 * Checks that the database provider hands out one open database on the edition's file, closes it
 * on invalidation and then opens a new object over the same file. The row written through the
 * first object must be readable through the second, so invalidation drops the connection and keeps
 * the data.
 */
#include "core/config/app_paths.h"
#include "core/database/app_database.h"
#include "core/providers/database_providers.h"
#include "core/state/app_scope.h"
#include "core/utils/uuid.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/scoped_data_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace quorvane::test {

TEST(DatabaseProvider, OpensTheEditionsFileOnceAndStartsOverOnANewObjectAfterInvalidation) {
    ScopedDataDir dataDir;
    FakeClock clock;
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    AppScope scope(AppConfig::restaurant(), AppScope::Services{&clock, nullptr, &store, &windowManager});
    auto& provider = scope[databaseProvider];

    const auto first = provider.read();
    EXPECT_EQ(provider.read(), first);
    EXPECT_EQ(first->databaseName(), "quorvane_restaurant.db");
    auto business = BusinessesCompanion::insert("Corner Shop", clock.now());
    business.id = generateUuid();
    first->businesses().insert(business).waitForFinished();
    // The file on disk carries a further ".sqlite" after the database name.
    EXPECT_TRUE(QFileInfo::exists(documentsDirectory() + "/quorvane_restaurant.db.sqlite"));

    provider.invalidate();
    EXPECT_TRUE(first->isClosed()) << "closed before anything can open a new one";

    const auto second = provider.read();
    // The test still holds the old object, so its address cannot be reused and the inequality
    // really means a new one.
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isClosed());
    const auto rows = second->customSelect("SELECT name FROM businesses").result();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0), "Corner Shop");
}

} // namespace quorvane::test
