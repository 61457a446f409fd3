/*
 * Tests the sync policy against a real database in a temporary directory, a fake clock and a fake
 * cloud server. The policy reads the owner's sync switch from the server, sends it there, decides
 * whether a pairing code was replaced, issues new codes and refreshes the business profile. The
 * fixture starts with one synced business and one synced product, so a row turning pending is the
 * visible sign that it will be sent again. A typical case queues an answer, runs a coroutine
 * through await() or awaitVoid(), then compares the result, the database, the stored epoch and the
 * requests the server saw.
 */
#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sql/sql_connection.h"
#include "core/state/scheduler.h"
#include "core/sync/sync_policy.h"
#include "core/sync/sync_pull.h"
#include "core/sync/sync_push.h"
#include "support/fake_clock.h"
#include "support/fake_cloud_server.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// Members are built in the order they are declared and destroyed in reverse. dir and clock
// therefore come before db, which uses both, and db, log, push and pull come before policy, which
// is handed all of them. Moving a member above something it uses would pass on an object that does
// not exist yet.
class SyncPolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setPreferenceStore(&preferences);
        exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, sync_status) VALUES "
             "('biz', 'Cafe', 0, 1, ?, 'synced')",
             {kSyncCode});
        exec(
            "INSERT INTO products (id, business_id, name, price, created_at, updated_at, sync_status) VALUES "
            "('p1', 'biz', 'Tea', 1, 0, 0, 'synced')");
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const QString& line : std::as_const(lines))
                std::cerr << "  log: " << line.toStdString() << '\n';
        }
    }
    // Blocks until the statement has finished, so the next line of a test already sees its effect.
    void exec(const QString& sql, const QVariantList& params = {}) {
        db.customStatement(sql, params).waitForFinished();
    }
    // First column of the first row. A missing row gives a marker text, so a comparison with an
    // expected text fails with a readable message instead of reading from an empty list.
    QVariant value(const QString& sql) {
        const auto rows = db.customSelect(sql).result();
        return rows.isEmpty() ? QVariant(QStringLiteral("<no row>")) : rows.first().value(0);
    }
    // Runs a task to its end and returns its value, or an empty optional if it threw; the message
    // goes to error when the caller passed one. When T is itself an optional the result is nested:
    // the outer level says whether the task threw, the inner one is the policy's own answer.
    template <typename T>
    std::optional<T> await(QCoro::Task<T> task, QString* error = nullptr) {
        std::optional<T> out;
        bool done = false;
        // The lambda captures nothing and gets everything as parameters. Its closure is a
        // temporary that is gone after this statement, so captures would dangle once the coroutine
        // suspends, whereas parameters are kept in the coroutine frame.
        auto run = [](QCoro::Task<T> t, std::optional<T>& o, bool& d, QString* e) -> QCoro::Task<void> {
            try {
                o = co_await std::move(t);
            } catch (const std::exception& x) {
                if (e) *e = QString::fromUtf8(x.what());
            }
            d = true;
        }(std::move(task), out, done, error);
        EXPECT_TRUE(waitUntil([&] { return done; }, 30s));
        return out;
    }
    // The counterpart for tasks without a value: an empty string means the task finished without
    // throwing.
    QString awaitVoid(QCoro::Task<void> task) {
        QString error;
        bool done = false;
        auto run = [](QCoro::Task<void> t, bool& d, QString& e) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (const std::exception& x) {
                e = QString::fromUtf8(x.what());
            }
            d = true;
        }(std::move(task), done, error);
        EXPECT_TRUE(waitUntil([&] { return done; }, 30s));
        return error;
    }
    SyncBusinessContext business() const {
        return {.businessId = "biz", .deviceId = "dev-1", .baseUrl = server.baseUrl(), .syncCode = kSyncCode};
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakePreferenceStore preferences;
    AppDatabase db{"quorvane.db", clock, dir.path()};
    // Scripted mode answers from the queue that each test fills. The profile test switches to
    // store mode, where answers come from the business held in the server.
    FakeCloudServer server{FakeCloudServer::Mode::scripted};
    QStringList lines;
    int backoffCleared = 0;
    // Each call that switches the restore flag is recorded in order, so a test can check that on
    // is followed by off.
    QList<bool> restoring;
    SyncLogger log = [this](const QString& line) { lines << line; };
    SyncPush push{{.database = &db, .scheduler = &Scheduler::system(), .appType = "restaurant", .log = log}};
    SyncPull pull{{.database = &db, .scheduler = &Scheduler::system(), .appType = "restaurant", .log = log}};
    SyncPolicy policy{{.database = &db,
                       .scheduler = &Scheduler::system(),
                       .appType = "restaurant",
                       .log = log,
                       .push = &push,
                       .assets = &pull,
                       .clearRetryBackoff = [this] { ++backoffCleared; },
                       .setRestoreInProgress = [this](bool on) { restoring << on; }}};
};

} // namespace

// The server's answer is applied when its switch differs from the local one or its epoch is newer.
// With 5 stored and 3 received, the same switch changes nothing, but the other switch is taken
// over together with the lower epoch, so the stored epoch can go down. An ok answer with the
// switch missing, or holding the text "true", counts as off, and a missing epoch counts as 0.
TEST_F(SyncPolicyTest, AppliesTheOwnersSwitchWhenItDiffersOrIsNewer) {
    const struct {
        const char* name;
        bool local;
        qint64 storedEpoch;
        FakeCloudServer::Answer answer;
        // None means the server gave no usable answer; switch and epoch then stay as they were.
        std::optional<bool> result;
        int enabledAfter;
        qint64 epochAfter;
        // Expected calls of the hook: one when the switch goes from off to on, none when it is
        // turned off or stays the same.
        int backoffCleared;
    } cases[] = {
        {"ok without the switch turns sync off", true, 0, {.body = R"({"ok":true})"}, false, 0, 0, 0},
        {"older epoch, same switch: nothing",
         true,
         5,
         {.body = R"({"ok":true,"sync_enabled_remote":true,"sync_policy_epoch":3})"},
         true,
         1,
         5,
         0},
        {"older epoch, other switch: applied",
         true,
         5,
         {.body = R"({"ok":true,"sync_enabled_remote":false,"sync_policy_epoch":3})"},
         false,
         0,
         3,
         0},
        {"turned on remotely clears the backoff",
         false,
         0,
         {.body = R"({"ok":true,"sync_enabled_remote":true,"sync_policy_epoch":1})"},
         true,
         1,
         1,
         1},
        {"a text true is not on",
         true,
         0,
         {.body = R"({"ok":true,"sync_enabled_remote":"true","sync_policy_epoch":0})"},
         false,
         0,
         0,
         0},
        {"server error", true, 2, {.status = 500, .body = "oops"}, std::nullopt, 1, 2, 0},
        {"not ok", true, 2, {.body = R"({"ok":false,"sync_enabled_remote":false})"}, std::nullopt, 1, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so switch, epoch and counter are set anew for each.
        exec("UPDATE businesses SET sync_enabled = ?", {c.local ? 1 : 0});
        preferences.setInt(SyncPolicy::policyEpochKey("biz"), c.storedEpoch);
        backoffCleared = 0;
        server.queue(c.answer);
        const auto result = await(policy.applyRemoteSyncPolicy("biz", c.local, server.baseUrl()));
        // The outer level only shows that nothing was thrown, even for the 500 answer; the next
        // line compares the policy's own answer.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(value("SELECT sync_enabled FROM businesses").toInt(), c.enabledAfter);
        EXPECT_EQ(preferences.getInt(SyncPolicy::policyEpochKey("biz")), c.epochAfter);
        EXPECT_EQ(backoffCleared, c.backoffCleared);
    }
    const auto asked = server.requestsTo("/sync_policy_status.php").first();
    EXPECT_EQ(asked.query.queryItemValue("business_id"), "biz");
    // The switch is asked for by business id alone, without the pairing code.
    EXPECT_TRUE(asked.header("X-Quorvane-Sync-Code").isEmpty());
}

// An unusable answer is reported as an error and leaves the local switch on. The 409 for a code
// linked to another business is different: no error is raised, and sync is turned off here.
TEST_F(SyncPolicyTest, SendsTheOwnersSwitchAndReportsWhatTheServerSaid) {
    const struct {
        FakeCloudServer::Answer answer;
        const char* error;
        // Nothing turns the switch back on between cases, so the 409 case has to stay last; any
        // case after it would start with sync off.
        int enabledAfter;
    } cases[] = {
        {{.body = R"({"ok":true,"sync_policy_epoch":7})"}, "", 1},
        {{.body = R"({"ok":false})"}, "set_sync_policy invalid response", 1},
        {{.status = 500, .body = "down"}, "set_sync_policy 500: down", 1},
        {{.status = 409, .body = R"({"error":"Sync code already linked to another business"})"}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        server.queue(c.answer);
        EXPECT_EQ(awaitVoid(policy.pushRemoteSyncPolicy(server.baseUrl(), "biz", true, kSyncCode)), c.error);
        EXPECT_EQ(value("SELECT sync_enabled FROM businesses").toInt(), c.enabledAfter);
    }
    // The epoch from the first answer was stored, and the three answers after it, which name none,
    // did not overwrite it.
    EXPECT_EQ(preferences.getInt(SyncPolicy::policyEpochKey("biz")), 7);
    const QJsonObject sent = server.requestsTo("/set_sync_policy.php").first().json();
    EXPECT_EQ(sent.value("sync_enabled"), true);
    EXPECT_EQ(sent.value("sync_code"), kSyncCode);
    EXPECT_EQ(sent.value("business_id"), "biz");
}

// None is "cannot tell": the engine then keeps the business row back.
TEST_F(SyncPolicyTest, TellsACodeReplacedOnlyWhenTheServerCountsARotationPastTheOneHeldHere) {
    // The inner none, kept in a variable so that the table can tell it apart from a plain false.
    const std::optional<bool> unsure;
    const struct {
        const char* name;
        // The rotation count stored locally before the question. The code counts as replaced when
        // the server's count is higher: 1 against 0 is, 2 against 2 or 3 is not. A count like
        // 1e300, which fits no 64-bit integer, is treated as no count.
        qint64 known;
        FakeCloudServer::Answer answer;
        std::optional<bool> replaced;
        // Whether a request is expected at all. A code still marked kAuthEpochToLearn is answered
        // with false without asking the server.
        bool asks;
    } cases[] = {
        {"a later count", 0, {.body = R"({"ok":true,"auth_epoch":1})"}, true, true},
        {"the count held here", 2, {.body = R"({"ok":true,"auth_epoch":2})"}, false, true},
        {"an earlier count", 3, {.body = R"({"ok":true,"auth_epoch":2})"}, false, true},
        {"a code made here, not counted yet", SyncDao::kAuthEpochToLearn, {}, false, false},
        {"a code the server does not know",
         0,
         {.status = 404, .body = R"({"ok":false,"error":"unknown sync code"})"},
         false,
         true},
        {"no count named", 0, {.body = R"({"ok":true})"}, unsure, true},
        {"a count out of range", 0, {.body = R"({"ok":true,"auth_epoch":1e300})"}, unsure, true},
        {"not ok", 0, {.body = R"({"ok":false,"auth_epoch":4})"}, unsure, true},
        {"not JSON", 0, {.body = "<html>busy</html>", .contentType = "text/html"}, unsure, true},
        {"a server error", 0, {.status = 500, .body = R"({"ok":true,"auth_epoch":1})"}, unsure, true},
        {"too many requests", 0, {.status = 429, .body = "slow down"}, unsure, true},
        {"a cut answer", 0, {.body = R"({"ok":true,"auth_epoch":1})", .cut = true}, unsure, true},
        {"no answer", 0, {.drop = true}, unsure, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.async(&SyncDao::setLastKnownAuthEpochForBusiness, QStringLiteral("biz"), c.known)
            .waitForFinished();
        server.clearRequests();
        // Queued only when a request will come; otherwise the answer would be left over and served
        // to the next case.
        if (c.asks) server.queue(c.answer);
        // A connection closed without an answer is sent again once, by Qt.
        if (c.answer.drop) server.queue(c.answer);
        const std::optional<std::optional<bool>> replaced = await(policy.pairingCodeReplaced(business()));
        ASSERT_TRUE(replaced.has_value()) << "never throws";
        EXPECT_EQ(*replaced, c.replaced);
        const QList<FakeCloudServer::Request> asked = server.requestsTo("/export_business.php");
        if (c.answer.drop)
            ASSERT_GE(asked.size(), 1);
        else
            ASSERT_EQ(asked.size(), c.asks ? 1 : 0);
        if (!c.asks) continue;
        EXPECT_EQ(asked.first().query.queryItemValue("mode"), "meta");
        EXPECT_EQ(asked.first().header("X-Quorvane-Sync-Code"), kSyncCode.toUtf8());
    }
}

TEST_F(SyncPolicyTest, GivesABusinessWithoutARealCodeANewOneAndSendsItAgainInFull) {
    // Ten characters from 32 symbols, with I, O, 0 and 1 left out because they are easily
    // confused. The placeholder 000000 fails on both length and symbols.
    static const QRegularExpression codeShape("^[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]{10}$");
    exec("UPDATE businesses SET sync_code = '000000'");
    // Read after the update above, so the row passed in carries the placeholder code.
    BusinessesData row = db.async(&BusinessDao::getById, QStringLiteral("biz")).result().value();
    const auto code = await(policy.ensureValidSyncCode(row));
    ASSERT_TRUE(code.has_value() && code->has_value());
    EXPECT_TRUE(codeShape.match(**code).hasMatch()) << code->value().toStdString();
    EXPECT_EQ(value("SELECT sync_code FROM businesses").toString(), **code);
    // The product was synced before; a new code marks it for sending again.
    EXPECT_EQ(value("SELECT sync_status FROM products").toString(), "pending");

    // Changed in memory only, while the database holds the newly made code. The expected result is
    // therefore taken from the row passed in, trimmed and in upper case, and no new code is made.
    row.syncCode = " k7q2m9ab2c ";
    EXPECT_EQ(await(policy.ensureValidSyncCode(row)), std::optional<std::optional<QString>>(kSyncCode));
}

// The two refusals are thrown with a message for the user and leave the stored code alone. On
// success the new code is saved and both the business and its products become pending.
TEST_F(SyncPolicyTest, RegeneratesThePairingCodeOnlyWithSyncOn) {
    const QString before = value("SELECT sync_code FROM businesses").toString();
    QString error;
    exec("UPDATE businesses SET sync_enabled = 0");
    EXPECT_FALSE(await(policy.regeneratePairingCode("biz"), &error).has_value());
    EXPECT_EQ(error, "Turn on online sync before regenerating the pairing code.");
    EXPECT_EQ(value("SELECT sync_code FROM businesses").toString(), before);
    EXPECT_FALSE(await(policy.regeneratePairingCode("nobody"), &error).has_value());
    EXPECT_EQ(error, "Business not found");

    // Puts both rows back to synced, so that pending below can only come from the new code.
    exec("UPDATE businesses SET sync_enabled = 1, sync_status = 'synced'");
    exec("UPDATE products SET sync_status = 'synced'");
    const auto code = await(policy.regeneratePairingCode("biz"));
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, before);
    EXPECT_EQ(value("SELECT sync_code FROM businesses").toString(), *code);
    EXPECT_EQ(value("SELECT sync_status FROM businesses").toString(), "pending");
    EXPECT_EQ(value("SELECT sync_status FROM products").toString(), "pending");
    // Neither the refusals nor the new code contacted the server; the change is local until a
    // later sync.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SyncPolicyTest, RefreshesTheProfileAtStartUpOnlyWhenTheServersMetadataChanged) {
    server.setMode(FakeCloudServer::Mode::store);
    // A reference into the server's store, so later edits through it change what the next export
    // returns.
    FakeCloudServer::StoredBusiness& stored = server.businessFor(kSyncCode);
    stored.businessId = "biz";
    stored.rows.insert(
        {"businesses", "biz"},
        QJsonObject{{"id", "biz"}, {"name", "Cafe Renamed"}, {"currency", "EUR"}, {"created_at", 1}});
    // Counts the exports seen since the last clearRequests(). A full export carries no mode, which
    // reads as an empty value, so exports("") counts those and exports("meta") the metadata
    // questions.
    const auto exports = [&](const char* mode) {
        int n = 0;
        for (const auto& r : server.requestsTo("/export_business.php"))
            n += r.query.queryItemValue("mode") == QLatin1String(mode) ? 1 : 0;
        return n;
    };

    ASSERT_TRUE(awaitVoid(policy.refreshBusinessProfile(business())).isEmpty());
    EXPECT_EQ(value("SELECT name FROM businesses").toString(), "Cafe Renamed");
    // A row written by the refresh stays synced; were it pending, the server's own data would be
    // sent back to it.
    EXPECT_EQ(value("SELECT sync_status FROM businesses").toString(), "synced");
    EXPECT_EQ(exports(""), 1);
    EXPECT_EQ(restoring, (QList<bool>{true, false}));

    // Within the cool-down: not even the metadata is asked.
    server.clearRequests();
    clock.advance(60s);
    ASSERT_TRUE(awaitVoid(policy.refreshBusinessProfile(business())).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    // After it, unchanged metadata costs one request.
    clock.advance(61s);
    // The clock is now 121 s past the first refresh, against 60 s in the step before, so the
    // cool-down ends somewhere between the two.
    ASSERT_TRUE(awaitVoid(policy.refreshBusinessProfile(business())).isEmpty());
    EXPECT_EQ(exports("meta"), 1);
    EXPECT_EQ(exports(""), 0);

    // Changed metadata fetches the row; a row with unsent changes is left alone.
    stored.changes << FakeCloudServer::Change{5, "businesses", "biz", "upsert", {}, "other"};
    stored.rows[{"businesses", "biz"}]["name"] = "Cafe Again";
    exec("UPDATE businesses SET name = 'Typed here'");
    clock.advance(121s);
    server.clearRequests();
    // The cool-down is over by now, so it is the unsent row that stops the refresh, and it does so
    // before any request is made.
    ASSERT_TRUE(awaitVoid(policy.refreshBusinessProfile(business())).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    exec("UPDATE businesses SET sync_status = 'synced', name = 'Cafe Renamed'");
    // Succeeds without moving the clock again, which shows that the skipped call did not start a
    // new cool-down.
    ASSERT_TRUE(awaitVoid(policy.refreshBusinessProfile(business())).isEmpty());
    EXPECT_EQ(exports(""), 1);
    EXPECT_EQ(value("SELECT name FROM businesses").toString(), "Cafe Again");
}

} // namespace quorvane::test
