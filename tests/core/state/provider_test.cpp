/*
 * Checks that Provider builds its value lazily, keeps it, and drops it together with what was
 * built on it. In the fixture repository watches database, and resources write their opening and
 * closing to one journal, from which tests read the order of events. Invalidating discards a
 * value; the next read() builds the new one.
 */
#include "core/state/provider.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace quorvane::test {

namespace {

// Records its life in a shared journal, like a database that is opened
// and closed.
struct Resource {
    Resource(int id, QStringList& journal)
        : id(id)
        , journal(journal) {
        journal << QStringLiteral("open %1").arg(id);
    }
    void close() { journal << QStringLiteral("close %1").arg(id); }
    int id;
    QStringList& journal;
};

struct ResourceUser {
    std::shared_ptr<Resource> resource;
};

class ProviderTest : public ::testing::Test {
protected:
    // Declared first so that it outlives the providers, which still write closings to it when they
    // are destroyed.
    QStringList journal;
    int opened = 0;
    Provider<std::shared_ptr<Resource>> database{"databaseProvider", [this](ProviderRef& ref) {
                                                     auto db = std::make_shared<Resource>(++opened, journal);
                                                     // The callback holds its own reference, so the
                                                     // resource exists at disposal even if no reader kept
                                                     // it. Calling close() explicitly means that a
                                                     // reader's copy cannot delay the closing.
                                                     ref.onDispose([db] { db->close(); });
                                                     return db;
                                                 }};
    // Reading through ref.watch() ties the two together: invalidating database also drops the
    // repository.
    Provider<ResourceUser> repository{"repositoryProvider",
                                      [this](ProviderRef& ref) { return ResourceUser{ref.watch(database)}; }};
};

} // namespace

TEST_F(ProviderTest, BuildsOnFirstReadOnlyAndKeepsTheValue) {
    EXPECT_FALSE(database.isBuilt());
    EXPECT_TRUE(journal.isEmpty());
    const auto first = repository.read().resource;
    EXPECT_EQ(repository.read().resource, first);
    EXPECT_EQ(database.read(), first);
    EXPECT_EQ(journal, QStringList{"open 1"});
}

TEST_F(ProviderTest, InvalidatingClosesTheOldValueBeforeANewOneIsBuiltAndRebuildsDependents) {
    repository.read();
    database.invalidate();
    EXPECT_FALSE(database.isBuilt());
    EXPECT_FALSE(repository.isBuilt());
    // The closing is logged before anything is read again.
    EXPECT_EQ(journal, (QStringList{"open 1", "close 1"}));

    // Reading the repository builds the database on the way, so the read below finds id 2 and
    // opens no third one.
    EXPECT_EQ(repository.read().resource->id, 2);
    EXPECT_EQ(database.read()->id, 2);
    EXPECT_EQ(journal, (QStringList{"open 1", "close 1", "open 2"}));
}

TEST_F(ProviderTest, InvalidatingADependentLeavesItsSourceAlone) {
    repository.read();
    repository.invalidate();
    EXPECT_TRUE(database.isBuilt());
    EXPECT_EQ(repository.read().resource->id, 1);
    EXPECT_EQ(journal, QStringList{"open 1"});
}

TEST_F(ProviderTest, AFailedBuildReachesTheReaderAndIsTriedAgainOnTheNextRead) {
    int attempts = 0;
    Provider<int> flaky("flaky", [&](ProviderRef&) {
        // A build that throws leaves no value behind, so the second read runs the builder again
        // and gets 7.
        if (++attempts == 1) throw std::runtime_error("not yet");
        return 7;
    });
    EXPECT_THROW(flaky.read(), std::runtime_error);
    EXPECT_EQ(flaky.read(), 7);
}

TEST_F(ProviderTest, TheEndOfTheScopeDisposesTheValue) {
    {
        Provider<std::shared_ptr<Resource>> scoped("scoped", [this](ProviderRef& ref) {
            auto db = std::make_shared<Resource>(9, journal);
            ref.onDispose([db] { db->close(); });
            return db;
        });
        scoped.read();
    }
    EXPECT_EQ(journal, (QStringList{"open 9", "close 9"}));
}

} // namespace quorvane::test
