/*
 * Checks the scope as a container, using small test definitions: building on first read, disposal
 * order, cycles, failed builds and overrides. A definition pairs a name with a build function;
 * indexing the scope with it runs the function once and then returns the kept object. Recorder
 * objects log their building and disposal to one shared list, which is cleared before each test,
 * so the order can be compared as text.
 */
#include "core/state/app_scope.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace quorvane {
namespace {

// What the test definitions record; reset by each test.
QStringList events;
int failuresLeft = 0;

// Records its own disposal.
struct Recorder {
    QString name;
    explicit Recorder(QString n)
        : name(std::move(n)) {
        events << QStringLiteral("build ") + name;
    }
    ~Recorder() { events << QStringLiteral("dispose ") + name; }
};

const ProviderDef<Recorder> baseDef{"base", [](AppScope&) { return std::make_shared<Recorder>("base"); }};

// Built from base: base's build completes first.
const ProviderDef<Recorder> derivedDef{"derived", [](AppScope& scope) {
                                           // Read for its effect alone: it makes the scope build
                                           // base while derived is still being built.
                                           scope[baseDef];
                                           return std::make_shared<Recorder>("derived");
                                       }};

const ProviderDef<Recorder> otherDef{"other", [](AppScope&) { return std::make_shared<Recorder>("other"); }};

const ProviderDef<Recorder> flakyDef{"flaky", [](AppScope&) {
                                         // With one failure left, the first build compares 1 and
                                         // throws, leaving 0; the next compares 0 and succeeds.
                                         if (failuresLeft-- > 0) throw std::runtime_error("disk full");
                                         return std::make_shared<Recorder>("flaky");
                                     }};

// The two definitions refer to each other, so loopB has to be declared before the build function
// of loopA can name it.
extern const ProviderDef<int> loopA;
extern const ProviderDef<int> loopB;
const ProviderDef<int> loopA{"loopA",
                             [](AppScope& scope) { return std::make_shared<int>(scope[loopB] + 1); }};
const ProviderDef<int> loopB{"loopB",
                             [](AppScope& scope) { return std::make_shared<int>(scope[loopA] + 1); }};

// The built object is itself a provider, which lets a test override it with a plain value such as
// 7.
const ProviderDef<Provider<int>> valueDef{"value", [](AppScope&) {
                                              return std::make_shared<Provider<int>>(
                                                  QStringLiteral("value"), [](ProviderRef&) { return 1; });
                                          }};

class AppScopeContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        failuresLeft = 0;
    }
};

TEST_F(AppScopeContainerTest, BuildsOnFirstReadOnceAndDisposesInReverseOrderOfCompletedBuilds) {
    {
        AppScope scope;
        EXPECT_FALSE(scope.isBuilt(derivedDef));
        Recorder& first = scope[derivedDef];
        scope[otherDef];
        EXPECT_EQ(&scope[derivedDef], &first);
        EXPECT_TRUE(scope.isBuilt(baseDef));
        EXPECT_EQ(events, QStringList({"build base", "build derived", "build other"}));
        // Cleared before the block ends, so what remains afterwards was logged while the scope was
        // destroyed.
        events.clear();
    }
    // What a provider was built from outlives it.
    EXPECT_EQ(events, QStringList({"dispose other", "dispose derived", "dispose base"}));
}

TEST_F(AppScopeContainerTest, ACycleThrowsWithItsChainAndLeavesTheScopeUsable) {
    AppScope scope;
    // Caught by hand because the message matters too: it lists the definitions in reading order
    // and ends with the one that closes the cycle.
    try {
        scope[loopA];
        FAIL() << "no cycle reported";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "provider cycle: loopA -> loopB -> loopA");
    }
    // Neither definition may stay marked as built, and the scope must still be able to build
    // others.
    EXPECT_FALSE(scope.isBuilt(loopA));
    EXPECT_FALSE(scope.isBuilt(loopB));
    EXPECT_EQ(scope[derivedDef].name, "derived");
}

TEST_F(AppScopeContainerTest, AFailedBuildReachesTheReaderAndTheNextReadTriesAgain) {
    AppScope scope;
    failuresLeft = 1;
    EXPECT_THROW(scope[flakyDef], std::runtime_error);
    // A failed build leaves nothing behind, which is why the next read runs the build function
    // again.
    EXPECT_FALSE(scope.isBuilt(flakyDef));
    EXPECT_EQ(scope[flakyDef].name, "flaky");
}

TEST_F(AppScopeContainerTest, AnOverrideTakesThePlaceOfTheBuildOnlyBeforeTheFirstRead) {
    AppScope scope;
    scope.overrideWith(otherDef, std::make_shared<Recorder>("fake"));
    scope.overrideWith(valueDef, 7);
    EXPECT_EQ(scope[otherDef].name, "fake");
    EXPECT_EQ(scope[valueDef].read(), 7);
    // The replacement logs "build fake" itself, so the check looks for the entry of the real build
    // and not for an empty list.
    EXPECT_FALSE(events.contains("build other"));

    scope[baseDef];
    // Base has already been read, so the override is refused and readers keep the object they were
    // given.
    EXPECT_THROW(scope.overrideWith(baseDef, std::make_shared<Recorder>("late")), std::logic_error);
    EXPECT_EQ(scope[baseDef].name, "base");
}

} // namespace
} // namespace quorvane
