/*
 * Runs the reachability probe against a local fake server to see which answers count as reachable,
 * then checks how the sync server address is read from the environment. The probe tests go through
 * one helper that turns the asynchronous answer into a bool, so each reads like a plain call. The
 * address test changes process-wide state and clears it at both ends.
 */
#include "core/sync/server_reachability.h"
#include "core/sync/sync_server_url.h"
#include "support/fake_cloud_server.h"
#include "support/wait.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <optional>

namespace quorvane::test {

namespace {

// If no answer arrives within 15 seconds the expectation here fails, so a probe that hangs cannot
// pass for one that answered false.
bool probe(const QString& baseUrl) {
    std::optional<bool> result;
    auto task = serverReachable(baseUrl).then([&](bool reachable) { result = reachable; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, std::chrono::seconds(15)));
    return result.value_or(false);
}

struct StatusCase {
    const char* name;
    int status;
    bool reachable;
};

class ProbeStatus : public ::testing::TestWithParam<StatusCase> {};

} // namespace

TEST_P(ProbeStatus, OnlyASuccessStatusCountsAsReachable) {
    FakeCloudServer server;
    server.setDefaultAnswer({.status = GetParam().status});
    EXPECT_EQ(probe(server.baseUrl()), GetParam().reachable);
    // Comparing the whole list also proves that a single request was made: the 301 leads to no
    // second one here.
    EXPECT_EQ(server.requestedPaths(), QStringList{"/store_config.php"});
}

INSTANTIATE_TEST_SUITE_P(, ProbeStatus,
                         ::testing::ValuesIn(std::vector<StatusCase>{{"ok", 200, true},
                                                                     {"noContent", 204, true},
                                                                     {"notFound", 404, false},
                                                                     {"serverError", 500, false},
                                                                     {"redirectNowhere", 301, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServerReachability, ATrailingSlashOnTheBaseAddressMakesNoDifference) {
    FakeCloudServer server;
    server.setDefaultAnswer({.status = 204});
    EXPECT_TRUE(probe(server.baseUrl() + "/"));
    EXPECT_TRUE(probe(server.baseUrl() + "/api"));
    EXPECT_TRUE(probe(server.baseUrl() + "/api/"));
    EXPECT_EQ(server.requestedPaths(),
              (QStringList{"/store_config.php", "/api/store_config.php", "/api/store_config.php"}));
}

TEST(ServerReachability, NoServerOrNoUsableAddressIsUnreachable) {
    // Port 0 lets the system pick a free port. It is read before close(), and closing leaves no
    // listener there.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    EXPECT_FALSE(probe(refused));
    EXPECT_FALSE(probe(""));
    EXPECT_FALSE(probe("   "));
    EXPECT_FALSE(probe("not an address"));
    EXPECT_FALSE(probe("file:///etc"));
}

TEST(ServerReachability, ASilentServerTimesOut) {
    FakeCloudServer server;
    server.setDefaultAnswer({.status = 200});
    // With 200 as the prepared answer, false can only come from the silence. The probe has to give
    // up before the helper's 15 seconds run out.
    server.setSilent(true);
    EXPECT_FALSE(probe(server.baseUrl()));
}

TEST(SyncServerUrl, TheEnvironmentOverridesTheBuildDefault) {
    // Cleared first so that a value from the surrounding shell cannot stand in for the default.
    qunsetenv("QUORVANE_SYNC_SERVER_URL");
    const QString builtIn = readSyncServerUrl();
    EXPECT_TRUE(builtIn.startsWith("https://"));
    EXPECT_FALSE(builtIn.endsWith("/"));
    qputenv("QUORVANE_SYNC_SERVER_URL", "http://127.0.0.1:9");
    EXPECT_EQ(readSyncServerUrl(), "http://127.0.0.1:9");
    qputenv("QUORVANE_SYNC_SERVER_URL", "");
    EXPECT_EQ(readSyncServerUrl(), "");
    qunsetenv("QUORVANE_SYNC_SERVER_URL");
}

} // namespace quorvane::test
