/*
 * Checks the daily usage heartbeat against a fake HTTP server, with the clock, scheduler and
 * preference store faked as well. A call of beat() stands for one start of the app: it runs the
 * heartbeat to its end and expects no error message, even when the server refused it. The tests
 * then count the posts and read the stored keys for the last day sent, the installation id and a
 * pending deletion.
 */
#include "core/analytics/anonymous_usage_service.h"

#include "support/fake_clock.h"
#include "support/fake_cloud_server.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/task_outcome.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using Value = PreferenceStore::Value;

class AnonymousUsageTest : public ::testing::Test {
protected:
    FakeCloudServer server;
    QString base = server.baseUrl();
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;
    // Takes references to the members above, so it must stay below them. The address is read
    // through the lambda, which lets a test change base midway.
    AnonymousUsageService service{store, clock, scheduler, [this] { return base; }};
    const AppConfig config = AppConfig::restaurant();

    // A failed ASSERT leaves just this helper; the test that called it goes on.
    void beat(bool force = false) { ASSERT_EQ(finish(service.heartbeat(config, force)).message(), ""); }
    qsizetype posts() const { return server.requestsTo("/usage_heartbeat.php").size(); }
    QString storedText(const QString& key) const { return store.getString(key).value_or(QString()); }
};

TEST_F(AnonymousUsageTest, SendsOneHeartbeatPerUtcDayWhateverTheLocalZone) {
    for (const int hoursAhead : {-12, 0, 5, 14}) {
        // The four zones share one fixture, so both sides are emptied to make each round a first
        // start.
        server.clearRequests();
        store.values.clear();
        const int offset = hoursAhead * 3600;
        const auto at = [&](int day, int hour, int minute) {
            // At 14 hours ahead, 09:00 UTC is 23:00 on the 14th and 23:59 UTC is 13:59 on the
            // 15th; a rule based on the local date would post twice.
            return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC).toOffsetFromUtc(offset);
        };
        // Two starts in one UTC day, though the local date may change between them.
        clock.set(at(14, 9, 0));
        beat();
        clock.set(at(14, 23, 59));
        beat();
        EXPECT_EQ(posts(), 1) << hoursAhead;
        EXPECT_EQ(storedText(AnonymousUsageService::kLastSentDayKey), "2026-03-14");
        clock.set(at(15, 0, 1));
        beat();
        EXPECT_EQ(posts(), 2) << hoursAhead;
        EXPECT_EQ(storedText(AnonymousUsageService::kLastSentDayKey), "2026-03-15");
    }
}

TEST_F(AnonymousUsageTest, PostsTheFixedBodyUnderOneInstallationIdReplacingABlankOne) {
    // An id made of blanks counts as missing and is replaced by a new one of 36 characters.
    store.setString(AnonymousUsageService::kInstallationIdKey, QStringLiteral("   "));
    beat();
    const QString id = storedText(AnonymousUsageService::kInstallationIdKey);
    EXPECT_EQ(id.size(), 36);
    // Forced, because today's heartbeat has already been sent.
    beat(true);
    ASSERT_EQ(posts(), 2);
    for (const auto& request : server.requestsTo("/usage_heartbeat.php")) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
        // Compared as text, so the order of the keys is fixed too, and both posts must carry the
        // same id.
        EXPECT_EQ(QString::fromUtf8(request.body),
                  QStringLiteral(R"({"installation_id":"%1","app_type":"restaurant","platform":"linux",)"
                                 R"("app_version":"1.0.5+14"})")
                      .arg(id));
        EXPECT_TRUE(request.header("X-Quorvane-Sync-Code").isEmpty());
    }
}

TEST_F(AnonymousUsageTest, AHeartbeatNotAcceptedIsSentAgainAtTheNextStart) {
    const FakeCloudServer::Answer failures[] = {{.status = 500}, {.status = 404}, {.status = 503}};
    for (const auto& failure : failures) {
        server.queue(failure);
        beat();
        // The day is stored after an accepted answer; stored sooner, it would silence the retries
        // of that day.
        EXPECT_FALSE(store.values.contains(AnonymousUsageService::kLastSentDayKey));
    }
    beat();
    // Three refused posts and one accepted, once the queued answers are used up.
    EXPECT_EQ(posts(), 4);
    EXPECT_EQ(storedText(AnonymousUsageService::kLastSentDayKey), "2026-03-14");
}

TEST_F(AnonymousUsageTest, WithoutAServerNothingIsSentOrMade) {
    // An address of blanks counts as no server, and then not even an id is made.
    base = QStringLiteral("  ");
    beat();
    EXPECT_TRUE(store.values.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AnonymousUsageTest, AnOfflineOptOutStaysPendingUntilAStartGetsItThrough) {
    beat();
    const QString id = storedText(AnonymousUsageService::kInstallationIdKey);
    // Nothing listens there: the connection is refused.
    base = QStringLiteral("http://127.0.0.1:1");
    service.setEnabled(config, false);
    // The mark has to be stored by the time setEnabled() returns, so that an app closed right away
    // still asks for the deletion later.
    EXPECT_EQ(store.values.value(AnonymousUsageService::kDeletionPendingKey), Value(true));

    // The next start, still offline, then online again.
    beat();
    EXPECT_EQ(store.values.value(AnonymousUsageService::kDeletionPendingKey), Value(true));
    base = server.baseUrl();
    beat();
    const auto requests = server.requestsTo("/usage_heartbeat.php");
    // The heartbeat and the delete; the tries made offline did not reach this server.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(QString::fromUtf8(requests.last().body),
              QStringLiteral(R"({"action":"delete","installation_id":"%1"})").arg(id));
    EXPECT_FALSE(store.values.contains(AnonymousUsageService::kDeletionPendingKey));
    // The sent day is cleared with the deletion, while the id is kept for a later return.
    EXPECT_FALSE(store.values.contains(AnonymousUsageService::kLastSentDayKey));
    EXPECT_EQ(storedText(AnonymousUsageService::kInstallationIdKey), id);

    // Settled: nothing more while off.
    beat();
    EXPECT_EQ(posts(), 2);
}

TEST_F(AnonymousUsageTest, OptingOutBeforeAnyHeartbeatLeavesNothingPending) {
    service.setEnabled(config, false);
    // The mark may exist for a moment, hence the wait. With nothing sent before, no delete request
    // is made.
    ASSERT_TRUE(
        waitUntil([&] { return !store.values.contains(AnonymousUsageService::kDeletionPendingKey); }));
    EXPECT_EQ(store.values.value(AnonymousUsageService::kEnabledKey), Value(false));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AnonymousUsageTest, OptingBackInSendsAtOnceUnderTheSameId) {
    beat();
    const QString id = storedText(AnonymousUsageService::kInstallationIdKey);
    service.setEnabled(config, false);
    // Opting in waits for the delete to arrive, so the third post is surely the new heartbeat.
    ASSERT_TRUE(waitUntil([&] { return posts() == 2; }));
    service.setEnabled(config, true);
    ASSERT_TRUE(waitUntil([&] { return posts() == 3; }));
    EXPECT_TRUE(server.requestsTo("/usage_heartbeat.php").last().json().value("installation_id").toString() ==
                id);
    // The server sees the post before the service has handled the answer, so the stored day needs
    // a wait of its own.
    ASSERT_TRUE(
        waitUntil([&] { return storedText(AnonymousUsageService::kLastSentDayKey) == "2026-03-14"; }));
}

} // namespace
} // namespace quorvane::test
