/*
 * Takes the realtime sync connection through its whole path: a token request over HTTP, a socket
 * that authenticates with the server, and notices on it that end in calls asking for a sync run.
 * Network traffic goes through the real event loop, so the tests wait for it with waitUntil or
 * settle, while the burst and reconnect delays sit on a fake scheduler that moves when a test
 * advances it. The order matters: traffic has to land first, since a timer not yet scheduled
 * cannot fire. The last test checks the address and delay functions without a server.
 */
#include "core/database/app_database.h"
#include "core/sync/sync_realtime.h"
#include "support/fake_clock.h"
#include "support/fake_cloud_server.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// The fixture has one business, biz, known to the local database and to the server under
// kSyncCode. The requestSync, serverReached and log callbacks just count or record, so a test
// reads from syncRequests, serverAnswers and lines what the connection did.
class SyncRealtimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.businessFor(kSyncCode).businessId = "biz";
        exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
             "('biz', 'Cafe', 0, 1, ?)",
             {kSyncCode});
    }
    void TearDown() override {
        // Set before closing, so that a token reply landing during the waits below already finds
        // isStopped answering true.
        stopped = true;
        realtime.closeAll();
        // Requests still under way finish before the scheduler they time out on goes.
        settle();
        settle();
        if (HasFailure()) {
            for (const QString& line : std::as_const(lines))
                std::cerr << "  log: " << line.toStdString() << '\n';
        }
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        db.customStatement(sql, params).waitForFinished();
    }
    int tokenRequests() const { return int(server.requestsTo("/sync_socket_token.php").size()); }
    // Runs the event loop a moment so sockets and replies get through.
    void settle() {
        // The condition never holds, so this spends the full 100 ms on events and its result means
        // nothing.
        waitUntil([] { return false; }, 100ms);
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    AppDatabase db{"quorvane.db", clock, dir.path()};
    FakeCloudServer server{FakeCloudServer::Mode::store};
    QStringList lines;
    bool stopped = false;
    int syncRequests = 0;
    int serverAnswers = 0;
    // Declared last and so destroyed first: its callbacks capture this, and it holds pointers to
    // db and scheduler.
    SyncRealtime realtime{{.database = &db,
                           .scheduler = &scheduler,
                           .appType = "restaurant",
                           .log = [this](const QString& line) { lines << line; },
                           .baseUrl = [this] { return std::optional<QString>(server.baseUrl()); },
                           .deviceId = [] { return QStringLiteral("dev-1"); },
                           .isStopped = [this] { return stopped; },
                           .requestSync = [this] { ++syncRequests; },
                           .serverReached = [this] { ++serverAnswers; }}};
};

} // namespace

TEST_F(SyncRealtimeTest, AnAuthenticatedSocketAsksForOneRunPerBurstOfNotices) {
    realtime.refresh();
    ASSERT_TRUE(waitUntil([&] { return server.authenticatedSockets() == 1; }));
    EXPECT_EQ(server.requestsTo("/sync_socket_token.php").first().header("X-Quorvane-Sync-Code"), kSyncCode);
    // "auth_ok" asks for a run a quarter of a second later.
    ASSERT_TRUE(
        waitUntil([&] { return scheduler.pendingCount() > 0 && realtime.openSockets().size() == 1; }));
    settle();
    // The server answered: said at once, so a wait after failed runs ends now.
    EXPECT_EQ(serverAnswers, 1);
    // One millisecond short of the 250 ms nothing may have been asked for; the next millisecond
    // completes the delay.
    scheduler.advance(249ms);
    EXPECT_EQ(syncRequests, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(syncRequests, 1);

    // Three notices and one message that is not JSON raise serverAnswers from 1 to 4, so the
    // unreadable one does not count. The three notices share one run: syncRequests goes from 1 to
    // 2.
    for (int i = 0; i < 3; ++i)
        server.sendToSockets(kSyncCode, R"({"type":"sync_available","cursor":9})");
    server.sendToSockets(kSyncCode, "not json");
    settle();
    EXPECT_EQ(serverAnswers, 4);
    scheduler.advance(250ms);
    EXPECT_EQ(syncRequests, 2);
    // A further second shows that the burst left no extra run waiting.
    scheduler.advance(1s);
    EXPECT_EQ(syncRequests, 2);
}

TEST_F(SyncRealtimeTest, RetriesAfterGrowingDelaysUntilTheServerSaysAuthOk) {
    server.setMode(FakeCloudServer::Mode::scripted);
    // The answer says ok but carries no token, so each attempt fails at the same step and
    // schedules the next.
    server.setDefaultAnswer({.status = 200, .body = R"({"ok":true})"});
    realtime.refresh();
    ASSERT_TRUE(waitUntil([&] { return tokenRequests() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return lines.join('\n').contains("Socket token missing"); }));
    EXPECT_TRUE(lines.contains("Realtime connection deferred for biz: Socket token missing"));
    // Each pair is the delay before an attempt and the total of token requests after it. Stopping
    // 1 ms short shows that the attempt does not come early.
    for (const auto& [delay, expected] : {std::pair{2s, 2}, {2s, 3}, {4s, 4}}) {
        settle();
        scheduler.advance(delay - 1ms);
        settle();
        EXPECT_EQ(tokenRequests(), expected - 1) << expected;
        scheduler.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return tokenRequests() == expected; })) << expected;
        // The next retry must be on the scheduler before the loop advances again, or the advance
        // would pass with nothing to fire.
        ASSERT_TRUE(waitUntil([&] { return scheduler.pendingCount() > 0; }));
    }

    // The server comes back: the next attempt authenticates and resets the delay.
    server.setMode(FakeCloudServer::Mode::store);
    settle();
    scheduler.advance(8s);
    ASSERT_TRUE(waitUntil([&] { return server.authenticatedSockets() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return realtime.openSockets().size() == 1; }));
    settle();
    server.closeSockets();
    ASSERT_TRUE(waitUntil([&] { return realtime.openSockets().isEmpty(); }));
    // Without the reset the next delay would be 16 s, after 2, 2, 4 and 8, and the 2 s advance
    // below would bring no request.
    const int before = tokenRequests();
    settle();
    scheduler.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return tokenRequests() == before + 1; }));
    // No token or code ever reaches the log.
    for (const QString& line : std::as_const(lines))
        EXPECT_FALSE(line.contains(kSyncCode)) << line.toStdString();
}

TEST_F(SyncRealtimeTest, OnlyBusinessesWithSyncOnAndARealCodeGetASocket) {
    exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
         "('off', 'Off', 0, 0, 'K7Q2M9AB2D'), ('placeholder', 'P', 0, 1, '000000'), ('blank', 'B', 0, 1, '  "
         "')");
    realtime.refresh();
    ASSERT_TRUE(waitUntil([&] { return realtime.openSockets() == QStringList{"biz"}; }));
    EXPECT_EQ(realtime.connectedBusinesses(), QStringList{"biz"});
    // The three other businesses did not even cause a token request.
    EXPECT_EQ(tokenRequests(), 1);

    // A new code replaces the socket; sync off closes it.
    server.businessFor("NEWCODE234").businessId = "biz";
    exec("UPDATE businesses SET sync_code = 'NEWCODE234' WHERE id = 'biz'");
    realtime.refresh();
    ASSERT_TRUE(waitUntil([&] { return tokenRequests() == 2; }));
    EXPECT_EQ(server.requestsTo("/sync_socket_token.php").last().json().value("sync_code"), "NEWCODE234");
    // Exactly one authenticated socket at the server means the old one was closed, not merely
    // joined by a second.
    ASSERT_TRUE(
        waitUntil([&] { return server.authenticatedSockets() == 1 && realtime.openSockets().size() == 1; }));
    exec("UPDATE businesses SET sync_enabled = 0 WHERE id = 'biz'");
    realtime.refresh();
    ASSERT_TRUE(waitUntil([&] { return server.authenticatedSockets() == 0; }));
    EXPECT_TRUE(realtime.connectedBusinesses().isEmpty());
}

TEST_F(SyncRealtimeTest, ClosingEndsSocketsAndReconnectsAndALateConnectClosesItself) {
    realtime.refresh();
    ASSERT_TRUE(waitUntil([&] { return server.authenticatedSockets() == 1; }));
    realtime.closeAll();
    ASSERT_TRUE(waitUntil([&] { return server.authenticatedSockets() == 0; }));
    // Closing on purpose leaves no reconnect waiting, unlike a socket that the server closes.
    EXPECT_EQ(scheduler.pendingCount(), 0);

    // A token that arrives after the stop opens nothing that stays.
    server.queue({.status = 200, .body = R"({"ok":true,"token":"late"})", .delay = 200ms});
    realtime.refresh();
    // The request must be at the server before the stop. Its reply is held for 200 ms, which
    // leaves room to close while the token is on its way.
    ASSERT_TRUE(waitUntil([&] { return tokenRequests() == 2; }));
    stopped = true;
    realtime.closeAll();
    settle();
    settle();
    EXPECT_TRUE(realtime.openSockets().isEmpty());
    EXPECT_EQ(server.authenticatedSockets(), 0);
    // The longest reconnect delay is 32 s, so a retry left behind would show up within these 60 s
    // as a third token request.
    scheduler.advance(60s);
    settle();
    EXPECT_EQ(tokenRequests(), 2);
}

TEST(SyncRealtimeAddress, UsesWssOrStaysOnThisMachine) {
    // An https base becomes wss and plain http becomes ws for this machine, with a trailing slash
    // on the base not doubled. Plain http to another host, the last case, gives no address.
    const struct {
        const char* base;
        const char* socket;
    } cases[] = {
        {"https://sync.example.com/api", "wss://sync.example.com/api/sync/socket"},
        {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/sync/socket"},
        {"http://localhost:8080/api/", "ws://localhost:8080/api/sync/socket"},
        {"http://sync.example.com", ""},
    };
    for (const auto& c : cases) {
        const auto url = SyncRealtime::socketUrl(c.base);
        EXPECT_EQ(url ? url->toString() : QString(), c.socket) << c.base;
    }
    // Attempts 0 and 1 both wait 2 s; then the delay doubles up to 32 s at attempt 5 and stays
    // there.
    QList<qint64> delays;
    for (int attempt = 0; attempt < 8; ++attempt)
        delays << SyncRealtime::reconnectDelay(attempt).count();
    EXPECT_EQ(delays, (QList<qint64>{2, 2, 4, 8, 16, 32, 32, 32}));
}

} // namespace quorvane::test
