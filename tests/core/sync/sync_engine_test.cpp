/*
 * Tests when SyncEngine starts, postpones, repeats and abandons sync runs, and which steps a run
 * takes for each business. The fixture gives the engine a real database in a temporary folder, a
 * fake clock, scheduler, preference store and server, and steps that record their calls and answer
 * from a shared StepScript. A test fills the script and the database, starts the engine or asks
 * for a run, waits until it is idle, and then reads the recorded calls, the log lines and the
 * retry times. Advancing the scheduler fires the engine's timers and moves the clock with it. The
 * cut-short cases use a SyncTerminal against a server that stores rows, and one test uses the real
 * cloud steps.
 */
#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/diagnostics/crash_logger.h"
#include "core/sync/cloud_sync_run_steps.h"
#include "core/sync/sync_engine.h"
#include "core/utils/uuid.h"
#include "support/fake_cloud_server.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/sync_terminal.h"
#include "support/temp_log_dir.h"
#include "support/wait.h"

#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>

#include <QRegularExpression>
#include <iostream>

#include <stdexcept>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// What the steps answer; shared by every steps object the engine makes.
struct StepScript {
    QHash<QString, bool> remoteSwitch; // missing: no usable answer
    bool code = true;
    bool seedAccepted = true;
    QList<bool> batchAccepted; // by batch index since batchesSent was 0; missing: accepted
    int batchesSent = 0;
    QStringList sentIds; // of the batches, in the order sent
    bool pulled = true;
    bool pullThrows = false;
    // The pull finds the server back without what it had been sent and sets
    // everything to go again, as the real pull does; it fails all the same.
    bool serverStartedOver = false;
    // Holds the pull until released, to act while a run is under way.
    std::shared_ptr<QPromise<void>> pullGate;
    // One entry for each recorded step, starting with its name and the business id, such as "pull
    // <id> startup". Tests filter by these prefixes, so a change of wording here breaks them.
    QStringList calls;
    // What the engine handed the steps it made last.
    SyncEngineHooks hooks;

    // Has to be called before the run reaches its pull; a pull that has passed the gate check is
    // no longer held.
    void hold() {
        pullGate = std::make_shared<QPromise<void>>();
        pullGate->start();
    }
    void release() {
        // The gate is taken out of the script before it is finished, so later pulls pass freely
        // and a second release, such as the one in TearDown, does nothing.
        auto gate = std::exchange(pullGate, nullptr);
        if (gate) gate->finish();
    }
};

// Writes what the engine asks for into the script and answers from it. None of the push steps
// marks a row as synced, so pending rows stay pending from run to run and later runs find them
// again. It keeps references, so the script has to outlive any run still suspended in a step.
class RecordingSteps : public SyncRunSteps {
public:
    RecordingSteps(AppDatabase& db, StepScript& script)
        : m_db(db)
        , m_script(script) {}

    void attach(SyncEngineHooks hooks) override { m_script.hooks = std::move(hooks); }

    QCoro::Task<std::optional<bool>> applyRemoteSyncPolicy(QString id, bool, QString) override {
        m_script.calls << "policy " + id;
        // A business without an entry gets no answer and its stored switch stays as it was, which
        // is how a run with nothing new from the owner looks.
        if (!m_script.remoteSwitch.contains(id)) co_return std::nullopt;
        // As the real step does: the owner's switch is stored.
        const bool on = m_script.remoteSwitch.value(id);
        const QVariantList params{on, id};
        QFuture<int> stored = m_db.customStatement(
            QStringLiteral("UPDATE businesses SET sync_enabled = ? WHERE id = ?"), params);
        co_await stored;
        co_return on;
    }
    QCoro::Task<std::optional<QString>> ensureValidSyncCode(BusinessesData business) override {
        m_script.calls << "code " + business.id;
        // With code set to false the business ends up without a usable code; otherwise it gets
        // back the one it already has.
        if (!m_script.code) co_return std::nullopt;
        co_return business.syncCode;
    }
    QCoro::Task<void> refreshBusinessProfile(SyncBusinessContext business) override {
        m_script.calls << "profile " + business.businessId;
        co_return;
    }
    QCoro::Task<bool> isBusinessSyncEnabled(QString id) override {
        // Read from the database rather than the script, so a switch stored by
        // applyRemoteSyncPolicy counts at once. A business that is no longer there counts as off.
        const auto row = co_await m_db.async(&BusinessDao::getById, id);
        co_return row && row->syncEnabled;
    }
    QCoro::Task<bool> pushBusinessSeedFirst(SyncBusinessContext business, PendingSyncRow row,
                                            std::optional<BusinessDevice>) override {
        m_script.calls << "seed " + business.businessId + " " + row.table;
        co_return m_script.seedAccepted;
    }
    QCoro::Task<bool> pushBusinessBatch(SyncBusinessContext business, QList<PendingSyncRow> rows,
                                        std::optional<BusinessDevice>) override {
        // Refused batches take an index too. With batchAccepted {true, false} the first batch is
        // accepted, the second refused and any later one accepted.
        const int index = m_script.batchesSent++;
        for (const PendingSyncRow& row : rows)
            m_script.sentIds << row.id;
        // Holds the row count and the tables of the first and last row, so a test can see the size
        // and the sorting without the rows. It needs at least one row, since first() and last()
        // are taken from the list.
        m_script.calls << QStringLiteral("batch %1 %2 %3-%4")
                              .arg(business.businessId)
                              .arg(rows.size())
                              .arg(rows.first().table, rows.last().table);
        co_return m_script.batchAccepted.value(index, true);
    }
    QCoro::Task<bool> maybeRunSnapshotReconciliation(SyncBusinessContext business) override {
        m_script.calls << "reconcile " + business.businessId;
        co_return true;
    }
    QCoro::Task<bool> pullBusinessChanges(SyncBusinessContext business) override {
        // Recorded before the gate, so a test that finds this entry knows the run has reached its
        // pull and is still under way.
        m_script.calls << "pull " + business.businessId + (business.isStartupRun ? " startup" : "");
        // The local copy keeps the promise alive while the pull waits, because release() drops the
        // script's own pointer.
        if (auto gate = m_script.pullGate) co_await gate->future();
        if (m_script.pullThrows) throw std::runtime_error("boom");
        // Comes before pulled, so a server that started over fails the pull whatever pulled says.
        // The hook is called first, while the run is still going on.
        if (m_script.serverStartedOver) {
            if (m_script.hooks.serverStartedOver) m_script.hooks.serverStartedOver();
            co_return false;
        }
        co_return m_script.pulled;
    }

private:
    AppDatabase& m_db;
    StepScript& m_script;
};

// Members are destroyed in reverse order, so the engine goes first and what it points to
// (database, clock, scheduler, preferences) goes after it.
class SyncEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The recording steps send nothing, so with them the requests that arrive here are the
        // engine's own health reports.
        server.setDefaultAnswer({.status = 200, .body = R"({"ok":true})"});
        serverUrl = server.baseUrl();
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const QString& line : std::as_const(lines))
                std::cerr << "  log: " << line.toStdString() << '\n';
        }
        // A run still held at its pull would never end and settle() would wait out its 10 seconds,
        // so the gate opens first. A test may already have destroyed the engine itself.
        script.release();
        if (engine) settle();
        engine.reset();
    }

    // Replaces any earlier engine and does not start the new one. The callbacks read script and
    // serverUrl at the time of the call, so a test can change both between runs without building
    // another engine.
    SyncEngine& makeEngine() {
        engine = std::make_unique<SyncEngine>(SyncEngine::Dependencies{
            .database = &database,
            .clock = &clock,
            .scheduler = &scheduler,
            .preferences = &preferences,
            .appType = "restaurant",
            .steps = [this](AppDatabase& db) { return std::make_unique<RecordingSteps>(db, script); },
            .serverUrl = [this] { return serverUrl; },
            .limits = {.connect = 2s, .response = 2s, .read = 2s},
            .log = [this](const QString& line) { lines << line; },
        });
        return *engine;
    }
    SyncEngine& startEngine() {
        makeEngine().start();
        settle();
        return *engine;
    }
    // Lets the run under way finish.
    void settle() {
        // Returns at once when nothing is running, so it does not wait for a run that has yet to
        // start. Where a timer or a notice starts the run, tests first wait for runsStarted() to
        // grow.
        EXPECT_TRUE(waitUntil([this] { return !engine->isRunning(); }, 10s));
    }
    void runNow() {
        auto run = engine->runOnce();
        settle();
    }
    // Asks the provider each time, so after invalidate() it gives the new database. A reference
    // kept from before may then be dangling.
    AppDatabase& db() { return *database.read(); }

    // A business whose own row is already synced.
    QString addBusiness(bool syncOn, const QString& code = "K7Q2M9") {
        const QString id = generateUuid();
        auto companion = BusinessesCompanion::insert("Shop " + id.left(4), clock.now());
        companion.id = id;
        companion.syncEnabled = syncOn;
        companion.syncCode = code;
        db().businesses().insert(companion).waitForFinished();
        // A business row that is still pending goes out as a seed before anything else, which
        // would add calls that most tests do not expect.
        db().customStatement("UPDATE businesses SET sync_status = 'synced' WHERE id = ?", {id})
            .waitForFinished();
        return id;
    }
    void addPendingCategories(const QString& businessId, int count, const QString& status = "pending") {
        // One transaction for all rows, which matters for the tests that add thousands. The time
        // is read here, before the work is handed to the database.
        db().transaction([businessId, count, status, now = clock.now().toSecsSinceEpoch()](SqlConnection& c) {
                for (int i = 0; i < count; ++i) {
                    c.execute(
                        "INSERT INTO categories (id, business_id, name, icon_name, created_at, sync_status) "
                        "VALUES (?, ?, ?, 'box', ?, ?)",
                        {generateUuid(), businessId, QString::number(i), now, status});
                }
            })
            .waitForFinished();
    }
    int linesWith(const QString& text) const {
        return int(
            std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }
    // Counted from the log. A request refused by the backoff writes no such line, so the count
    // tells runs that began from requests that were postponed.
    int runsStarted() const { return linesWith("Sync run started"); }

    QTemporaryDir dir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore preferences;
    FakeCloudServer server;
    QString serverUrl;
    StepScript script;
    QStringList lines;
    int databaseBuilds = 0;
    // Runs on the first read and again after invalidate(), and databaseBuilds tells the two apart.
    // Both databases use the same file name in the same folder.
    SyncEngine::DatabaseProvider database{"database", [this](ProviderRef&) {
                                              ++databaseBuilds;
                                              auto db = std::make_shared<AppDatabase>("quorvane.db", clock,
                                                                                      dir.path());
                                              db->setPreferenceStore(&preferences);
                                              return db;
                                          }};
    std::unique_ptr<SyncEngine> engine;
};

} // namespace

TEST(SyncRetryDelay, DoublesFromTwoSecondsUpToTwoMinutesForAnyCount) {
    // Counts of 1 and below give the shortest wait. From there it doubles to 64 s at 6; 7 would
    // give 128 s and is held at 120 s. The largest int shows that the doubling does not overflow.
    const std::vector<std::pair<int, qint64>> cases{
        {-3, 2}, {0, 2},  {1, 2},   {2, 4},   {3, 8},     {4, 16},
        {5, 32}, {6, 64}, {7, 120}, {8, 120}, {100, 120}, {std::numeric_limits<int>::max(), 120}};
    for (const auto& [failures, seconds] : cases)
        EXPECT_EQ(SyncEngine::retryDelayAfter(failures).count(), seconds) << failures;
}

TEST_F(SyncEngineTest, StartsWithAStartupRunAndRunsEveryTenSeconds) {
    startEngine();
    const QString deviceId = preferences.getString("quorvane_sync_device_id").value_or("");
    EXPECT_FALSE(deviceId.isEmpty());
    EXPECT_EQ(lines.mid(0, 6),
              (QStringList{"Sync service started", "Sync run started", "Using server base URL: " + serverUrl,
                           "Generated device id: " + deviceId, "Found 0 businesses",
                           "Sync run completed successfully"}));
    // No business at all is not the same as every switch off, so no policy probe is put off.
    EXPECT_FALSE(engine->nextPolicyProbeAt());

    scheduler.advance(10s);
    settle();
    scheduler.advance(10s);
    settle();
    EXPECT_EQ(runsStarted(), 3);
    // The id is stored by the first run and read back by the two after it.
    EXPECT_EQ(linesWith("Generated device id: "), 1);
    EXPECT_EQ(preferences.getString("quorvane_sync_device_id"), deviceId);
}

TEST_F(SyncEngineTest, RequestsDuringARunGiveExactlyOneMoreRun) {
    const QString shop = addBusiness(true);
    script.hold();
    makeEngine().start();
    ASSERT_TRUE(waitUntil([&] { return script.calls.contains("pull " + shop + " startup"); }));
    // Four requests and one direct call arrive while the first run is held at its pull, and
    // together they leave one run to follow.
    for (int i = 0; i < 4; ++i)
        engine->requestSync();
    auto direct = engine->runOnce();
    // A direct call during a run returns at once instead of waiting for the run under way.
    EXPECT_TRUE(direct.isReady());
    script.release();
    ASSERT_TRUE(waitUntil([&] { return runsStarted() == 2 && !engine->isRunning(); }));
    settle();
    EXPECT_EQ(runsStarted(), 2);
    EXPECT_EQ(script.calls.filter("pull ").size(), 2);
}

TEST_F(SyncEngineTest, FailedRunsBackOffUntilASuccessOrAClear) {
    addBusiness(true);
    script.pulled = false;
    startEngine();
    QList<qint64> delays;
    for (int i = 0; i < 10; ++i) {
        // The startup run has already failed once, so a retry time is set on the first pass. Each
        // pass checks that a request before that time is refused and that one at exactly that time
        // is let through.
        ASSERT_TRUE(engine->nextRetryAt());
        delays << clock.now().secsTo(*engine->nextRetryAt());
        // Asked for before the retry time: only the postponement is logged.
        const int before = runsStarted();
        runNow();
        EXPECT_EQ(runsStarted(), before);
        clock.set(*engine->nextRetryAt());
        runNow();
        EXPECT_EQ(runsStarted(), before + 1);
    }
    // The wait after failure n equals retryDelayAfter(n - 1): 2 s after the first and the second,
    // 64 s after the seventh, and the 120 s limit from the eighth on.
    EXPECT_EQ(delays, (QList<qint64>{2, 2, 4, 8, 16, 32, 64, 120, 120, 120}));
    EXPECT_GE(linesWith("Sync postponed until "), 10);
    // The startup run and the ten in the loop make eleven failures. Failures 8 to 11 each wait 120
    // s, and the last of these was logged after the final delay was noted.
    EXPECT_EQ(linesWith("Sync run finished with failures. retry_in=120s next_retry_at="), 4);

    engine->clearRetryBackoff();
    script.pulled = true;
    runNow();
    EXPECT_EQ(lines.last(), "Sync run completed successfully");
    EXPECT_EQ(engine->consecutiveFailures(), 0);
    EXPECT_FALSE(engine->nextRetryAt());
}

TEST_F(SyncEngineTest, ARunStartsAsTheBackoffEndsWithoutWaitingForTheNextTick) {
    addBusiness(true);
    script.pulled = false;
    startEngine();
    // The periodic tick at 10 s falls inside the fourth wait and is refused.
    for (const std::chrono::milliseconds delay : {2000ms, 2000ms, 4000ms, 8000ms}) {
        const int before = runsStarted();
        ASSERT_TRUE(engine->nextRetryAt());
        ASSERT_EQ(clock.now().msecsTo(*engine->nextRetryAt()), delay.count());
        scheduler.advance(delay - 1ms);
        settle();
        EXPECT_EQ(runsStarted(), before) << delay.count();
        scheduler.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return runsStarted() == before + 1; })) << delay.count();
        settle();
    }
    // The failed startup run plus the four started by the retry timer.
    EXPECT_EQ(engine->consecutiveFailures(), 5);
}

TEST_F(SyncEngineTest, AnAnswerFromTheServerEndsTheWaitButNotTheCountOfFailures) {
    const QString shop = addBusiness(true);
    script.pulled = false;
    startEngine();
    scheduler.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return engine->consecutiveFailures() == 2; }));
    settle();

    // A sale during the wait is refused like any request.
    const int before = runsStarted();
    db().categories().insert(CategoriesCompanion::insert(shop, "Drinks", clock.now())).waitForFinished();
    // The notice of the commit arrives through the event loop. Until the half-second timer is set,
    // advancing the scheduler would pass it by.
    ASSERT_TRUE(waitUntil([&] { return scheduler.timeToNext() == 500ms; }));
    scheduler.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return linesWith("Sync postponed until ") == 1; }));
    // This is 2.5 s after the start, and the second failure at 2 s set a wait until 4 s.
    EXPECT_EQ(runsStarted(), before);

    // A socket came up or a notice arrived: the run asked for next goes at once.
    ASSERT_TRUE(script.hooks.endRetryWait && script.hooks.requestSync);
    script.hooks.endRetryWait();
    EXPECT_FALSE(engine->nextRetryAt());
    script.hooks.requestSync();
    ASSERT_TRUE(waitUntil([&] { return runsStarted() == before + 1; }));
    settle();
    // It failed again: the wait goes on growing from where it was.
    ASSERT_TRUE(engine->nextRetryAt());
    // This is the third failure in a row, so the wait is 4 s. Had the ended wait also reset the
    // count, it would be 2 s.
    EXPECT_EQ(clock.now().secsTo(*engine->nextRetryAt()), 4);
    EXPECT_EQ(linesWith("Retry backoff ended: the server answered"), 1);
    // Without a wait there is nothing to end.
    script.pulled = true;
    engine->clearRetryBackoff();
    runNow();
    script.hooks.endRetryWait();
    EXPECT_EQ(linesWith("Retry backoff ended: the server answered"), 1);
}

TEST_F(SyncEngineTest, NoUsableServerSkipsTheRunAndLeavesTheBackoffAlone) {
    addBusiness(true);
    script.pulled = false;
    startEngine();
    const auto retryAt = engine->nextRetryAt();
    ASSERT_TRUE(retryAt);
    // Puts the clock at the retry time, so the requests below are not postponed but get as far as
    // the check of the address.
    clock.set(*retryAt);
    const int failures = engine->consecutiveFailures();
    // Blank text counts as empty, which makes two empty addresses and one refused. The log names
    // the reason and leaves the refused address out.
    for (const QString& url : {QString(""), QString("   "), QString("http://example.com")}) {
        serverUrl = url;
        server.clearRequests();
        runNow();
        EXPECT_EQ(engine->consecutiveFailures(), failures);
        EXPECT_EQ(engine->nextRetryAt(), retryAt);
        EXPECT_TRUE(server.requests().isEmpty());
    }
    EXPECT_EQ(linesWith("Skipped: server URL is empty"), 2);
    EXPECT_EQ(linesWith("Skipped: server URL refused"), 1);
    EXPECT_EQ(linesWith("example.com"), 0);
}

TEST_F(SyncEngineTest, WithEverySwitchOffOnlyOneRunInThreeMinutesAsksTheServer) {
    const QString shop = addBusiness(false);
    startEngine();
    // The script has no answer for this shop, so the switch stays off and the policy question is
    // the only step of the run.
    EXPECT_EQ(script.calls, QStringList{"policy " + shop});
    ASSERT_TRUE(engine->nextPolicyProbeAt());
    EXPECT_EQ(clock.now().secsTo(*engine->nextPolicyProbeAt()), 180);

    // Ten seconds short of the three minutes, so this run is skipped without a question to the
    // server.
    clock.advance(170s);
    runNow();
    EXPECT_EQ(script.calls.size(), 1);
    EXPECT_EQ(linesWith("Skip sync run: all businesses have sync disabled. next_policy_probe_at="), 1);

    // The owner switched it on elsewhere: the probe after the wait syncs it.
    script.remoteSwitch[shop] = true;
    clock.advance(10s);
    runNow();
    EXPECT_EQ(script.calls.mid(1, 2), (QStringList{"policy " + shop, "code " + shop}));
    // Without the startup mark, since the startup run came before it. Once a business is switched
    // on, no policy probe is pending either.
    EXPECT_EQ(script.calls.last(), "pull " + shop);
    EXPECT_FALSE(engine->nextPolicyProbeAt());
}

TEST_F(SyncEngineTest, PushesSortedBatchesUntilTheBacklogIsOutAndStillPulls) {
    const QString shop = addBusiness(true);
    // With the tombstone below this makes 601 rows: four batches of 150 and one row left over.
    // Rows are sorted by table, so sync_tombstones comes after categories.
    addPendingCategories(shop, 600);
    db().customStatement(
            "INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, deleted_at) "
            "VALUES ('t1', ?, 'products', 'p1', 0)",
            {shop})
        .waitForFinished();
    startEngine();
    const QString full = "batch " + shop + " 150 categories-categories";
    EXPECT_EQ(script.calls.filter("batch "),
              (QStringList{full, full, full, full, "batch " + shop + " 1 sync_tombstones-sync_tombstones"}));
    EXPECT_EQ(linesWith("Business " + shop + ": pushing 601 pending rows"), 1);
    EXPECT_EQ(linesWith("push batch 5 size=1/601"), 1);
    // Rows are still pending (the steps mark nothing): no reconciliation yet.
    EXPECT_FALSE(script.calls.contains("reconcile " + shop));

    // A refused batch ends the pushing, not the pull.
    script.calls.clear();
    // batchAccepted is read by the number of batches sent so far, so the count starts again at 0
    // for the new answers.
    script.batchesSent = 0;
    script.batchAccepted = {true, false};
    runNow();
    EXPECT_EQ(script.calls.filter("batch ").size(), 2);
    EXPECT_TRUE(script.calls.contains("pull " + shop));
    // One report for each of the two runs, whether or not the run succeeded.
    EXPECT_EQ(server.requestsTo("/sync_health_report.php").size(), 2);
    EXPECT_TRUE(lines.last().startsWith("Sync run finished with failures. retry_in=2s"))
        << lines.last().toStdString();
}

TEST_F(SyncEngineTest, FromCursorZeroReadsFirstAndSendsNothingUntilThatReadWorks) {
    const QString shop = addBusiness(true);
    addPendingCategories(shop, 3);
    script.pulled = false;
    startEngine();
    EXPECT_EQ(script.calls.filter("pull ").size(), 1);
    EXPECT_TRUE(script.calls.filter("batch ").isEmpty());
    // The health report goes out although the read failed and no rows were sent.
    EXPECT_EQ(server.requestsTo("/sync_health_report.php").size(), 1);

    script.pulled = true;
    script.calls.clear();
    engine->clearRetryBackoff();
    runNow();
    // The first pull moves the business past the empty state, the three rows follow, and the usual
    // pull ends the run. The script stores no cursor, so it is still 0 afterwards and has to be
    // set by hand below.
    EXPECT_EQ(script.calls.filter(QRegularExpression("^(pull|batch) ")),
              (QStringList{"pull " + shop, "batch " + shop + " 3 categories-categories", "pull " + shop}));

    // Off 0, the rows go out before the one read of the run.
    db().run([&](SqlConnection& c) { db().syncDao().updatePullCursorForBusiness(c, shop, 5, {}); })
        .waitForFinished();
    script.calls.clear();
    runNow();
    EXPECT_EQ(script.calls.filter(QRegularExpression("^(pull|batch) ")),
              (QStringList{"batch " + shop + " 3 categories-categories", "pull " + shop}));
}

TEST_F(SyncEngineTest, ARunCutShortWhileTheServerTookItsRowsWaitsTheShortestTime) {
    const QString shop = addBusiness(true);
    addPendingCategories(shop, 300);
    db().run([&](SqlConnection& c) { db().syncDao().updatePullCursorForBusiness(c, shop, 5, {}); })
        .waitForFinished();
    // Refused at once three times, then cut short after the server took a batch.
    script.batchAccepted = {false, false, false, true, false};
    startEngine();
    for (const auto wait : {2s, 2s, 4s}) {
        const int sent = script.batchesSent;
        scheduler.advance(wait);
        // Also waits for the batch count to grow, because the engine looks idle before the timer's
        // run has begun.
        ASSERT_TRUE(waitUntil([&] { return script.batchesSent > sent && !engine->isRunning(); }));
    }
    EXPECT_EQ(script.batchesSent, 5);
    // Four runs failed, but the accepted batch restarted the count, so the last failure is number
    // one again and waits 2 s rather than 8 s.
    EXPECT_EQ(engine->consecutiveFailures(), 1);
    const QStringList waits = lines.filter("retry_in=");
    ASSERT_EQ(waits.size(), 4);
    EXPECT_TRUE(waits.at(2).contains("retry_in=4s")) << waits.at(2).toStdString();
    EXPECT_TRUE(waits.at(3).contains("retry_in=2s")) << waits.at(3).toStdString();
}

namespace {

// What the server makes of one run's rows: it takes a first batch of fresh
// rows and refuses the customers after them, refuses the customers at once,
// or takes them all.
enum class ServerRun { cutShort, refused, taken };

// One entry in waits for each entry in runs. The status is what the server answers when it refuses
// customers.
struct CutShortCase {
    const char* name;
    int status;
    std::vector<ServerRun> runs;
    QList<qint64> waits; // seconds after each run, 0 for none
};

// Any table other than categories is taken as customers. The rows belong to the business 'biz',
// which has to exist, and their sync status is left to the column's default.
void addRows(SyncTerminal& till, const QString& table, int count) {
    const QString sql =
        table == QLatin1String("categories")
            ? "INSERT INTO categories (id, business_id, name, icon_name, created_at) VALUES (?, 'biz', ?, "
              "'box', 0)"
            : "INSERT INTO customers (id, business_id, name, created_at) VALUES (?, 'biz', ?, 0)";
    till.db()
        .transaction([&](SqlConnection& c) {
            for (int i = 0; i < count; ++i)
                c.execute(sql, {generateUuid(), QString::number(i)});
        })
        .waitForFinished();
}

} // namespace

TEST(SyncEngineCutShort, RestartsTheWaitOnceAndThenItGrowsAsForAnyFailure) {
    using enum ServerRun;
    // A batch that got through restarts the wait once, and only a successful run allows that
    // again. In the third case the waits 2, 2, 4 are followed by 2 for the cut-short run, then 2
    // and 4, and the second cut-short run waits 8 s like any other failure. In the fourth the
    // success in between lets the later one restart at 2 s.
    const std::vector<CutShortCase> cases{
        {"5xx after the first batch every time",
         503,
         {cutShort, cutShort, cutShort, cutShort, cutShort},
         {2, 2, 4, 8, 16}},
        {"413 after the first batch every time", 413, {cutShort, cutShort, cutShort, cutShort}, {2, 2, 4, 8}},
        {"one cut short among other failures",
         500,
         {refused, refused, refused, cutShort, refused, refused, cutShort},
         {2, 2, 4, 2, 2, 4, 8}},
        {"a success lets the next one restart the wait",
         500,
         {refused, refused, refused, cutShort, taken, refused, refused, refused, cutShort},
         {2, 2, 4, 2, 0, 2, 2, 4, 2}},
    };
    for (const CutShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCloudServer server(FakeCloudServer::Mode::store);
        SyncTerminal till([&server] { return server.baseUrl(); });
        till.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
                  "('biz', 'Corner Shop', 0, 1, ?)",
                  {kSyncCode});
        // The business on the server and the cursor off 0.
        ASSERT_TRUE(till.run());
        ASSERT_FALSE(till.engine->nextRetryAt());
        QList<qint64> waits;
        for (const ServerRun run : c.runs) {
            addRows(till, "customers", 1);
            // Fresh rows sorted before the customers fill the first batch.
            if (run == cutShort) addRows(till, "categories", SyncEngine::kBatchSize);
            // The server keeps its setting from run to run, so each run sets it one way or the
            // other.
            if (run == taken) {
                server.acceptRowsOf("customers");
            } else {
                server.refuseRowsOf("customers", c.status);
            }
            // Moves the clock to the end of the wait left by the run before, as till.run() would
            // otherwise be postponed.
            if (const auto retryAt = till.engine->nextRetryAt()) till.clock.set(*retryAt);
            ASSERT_TRUE(till.run());
            const auto retryAt = till.engine->nextRetryAt();
            waits << (retryAt ? till.clock.now().secsTo(*retryAt) : 0);
        }
        EXPECT_EQ(waits, c.waits);
        if (waits != c.waits) till.dumpLog();
    }
}

namespace {

// What one run's pull meets: a refusal, the server back without what it had
// been sent, or an answer.
enum class PullMeets { refusal, emptyServer, answer };

struct EmptyServerCase {
    const char* name;
    std::vector<PullMeets> runs;
    QList<qint64> waits; // seconds from each run to the next, 0 for no wait
};

} // namespace

TEST_F(SyncEngineTest, AServerFoundEmptyIsSentEverythingAgainWithinTwoSecondsOnceUntilARunSucceeds) {
    using enum PullMeets;
    // An empty server restarts the wait once until a run succeeds. In the first case six refusals
    // reach 32 s and the empty server brings it back to 2 s. In the third the server is empty
    // every time, so from the second run on the wait grows as usual. In the last, the third
    // failure after the success would wait 4 s, but the empty server makes it 2 s.
    const std::vector<EmptyServerCase> cases{
        {"a wait grown to 32 s",
         {refusal, refusal, refusal, refusal, refusal, refusal, emptyServer, answer},
         {2, 2, 4, 8, 16, 32, 2, 0}},
        {"refused again after sending everything",
         {refusal, refusal, refusal, refusal, refusal, refusal, emptyServer, refusal, refusal, refusal},
         {2, 2, 4, 8, 16, 32, 2, 2, 4, 8}},
        {"found empty on every run",
         {emptyServer, emptyServer, emptyServer, emptyServer, emptyServer},
         {2, 2, 4, 8, 16}},
        {"a success lets the next one restart the wait",
         {refusal, refusal, refusal, emptyServer, answer, refusal, refusal, emptyServer},
         {2, 2, 4, 2, 0, 2, 2, 2}},
    };
    addBusiness(true);
    for (const EmptyServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (engine) settle();
        // A new engine for each case, so that the count of failures and the one restart do not
        // carry over from the case before.
        engine.reset();
        makeEngine();
        QList<qint64> waits;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            // A refusal leaves both flags false, and an answer sets only pulled.
            script.pulled = c.runs[i] == answer;
            script.serverStartedOver = c.runs[i] == emptyServer;
            const int before = runsStarted();
            // The first run has no wait before it, and waits is still empty, so this has to be
            // checked before waits.last() is read.
            if (i == 0) {
                engine->start();
            } else if (waits.last() > 0) {
                // The engine's own timer starts the run as the wait ends.
                scheduler.advance(std::chrono::seconds(waits.last()));
            } else {
                auto run = engine->runOnce();
            }
            // Exactly one more run: the ten-second ticks that fall inside a longer wait must be
            // refused.
            ASSERT_TRUE(waitUntil([&] { return runsStarted() == before + 1; })) << i;
            settle();
            const auto retryAt = engine->nextRetryAt();
            waits << (retryAt ? clock.now().secsTo(*retryAt) : 0);
        }
        EXPECT_EQ(waits, c.waits);
    }
}

// A backlog longer than a run's bound: the run stops there and, when it
// succeeded, the next starts at once with the rows after the last sent.
// After a failed run the wait comes first, and the pass starts over.
TEST_F(SyncEngineTest, ARunStoppedAtItsBoundIsTakenUpAtOnceWhereItStopped) {
    const int bound = SyncEngine::kMaxBatchesPerRun;
    // One row more than a single run may send, so a second run is needed and has just that row.
    const int rows = bound * SyncEngine::kBatchSize + 1;
    const struct {
        const char* name;
        bool pulled;
        int runs;
        int batches; // over those runs
    } cases[] = {
        {"a run that succeeded", true, 2, bound + 1},
        {"a run whose pull failed", false, 1, bound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (engine) settle();
        engine.reset();
        db().customStatement("DELETE FROM categories").waitForFinished();
        db().customStatement("DELETE FROM businesses").waitForFinished();
        // Clears the recorded calls, the sent ids and the batch count. It comes after the old
        // engine is gone, because its runs used this script.
        script = {};
        lines.clear();
        const QString shop = addBusiness(true);
        addPendingCategories(shop, rows);
        // Read from the server before: rows go out without a read first.
        db().async(&SyncDao::updatePullCursorForBusiness, shop, 1, std::nullopt).waitForFinished();
        script.pulled = c.pulled;
        startEngine();
        // Nothing marks the rows here: only where the run stopped tells the
        // next one where to go on.
        EXPECT_EQ(runsStarted(), c.runs);
        EXPECT_EQ(script.calls.filter("batch ").size(), c.batches);
        const QStringList firstRun = script.sentIds.mid(0, bound * SyncEngine::kBatchSize);
        QStringList sorted = firstRun;
        sorted.sort();
        // The ids are random and were not inserted in order, so a sorted list shows that rows go
        // out by id. That order is what lets the next run go on after the last id sent.
        EXPECT_EQ(firstRun, sorted);
        if (c.pulled) {
            EXPECT_EQ(script.calls.last(), "pull " + shop);
            ASSERT_EQ(script.sentIds.size(), rows);
            EXPECT_GT(script.sentIds.last(), firstRun.last()) << "the one row after the bound";
            // As many different ids as rows: none was sent twice and none was left out.
            EXPECT_EQ(QSet<QString>(script.sentIds.begin(), script.sentIds.end()).size(), rows);
            // Batches are numbered from 1 in each run, and the total is still every row because
            // none was marked as sent.
            EXPECT_EQ(linesWith(QStringLiteral("push batch 1 size=1/%1").arg(rows)), 1);
        } else {
            clock.advance(SyncEngine::retryDelayAfter(0));
            scheduler.advance(SyncEngine::retryDelayAfter(0));
            settle();
            EXPECT_EQ(runsStarted(), 2);
            // From the start again.
            EXPECT_EQ(script.sentIds.value(bound * SyncEngine::kBatchSize), firstRun.first());
        }
    }
}

TEST_F(SyncEngineTest, AFailedSeedPushSkipsTheRestOfThatBusinessOnly) {
    const QString first = addBusiness(true);
    const QString second = addBusiness(true);
    // Makes the first business's own row pending, so it is pushed as a seed before the rest of its
    // rows.
    db().customStatement("UPDATE businesses SET sync_status = 'pending' WHERE id = ?", {first})
        .waitForFinished();
    addPendingCategories(first, 3);
    script.seedAccepted = false;
    startEngine();
    EXPECT_TRUE(script.calls.contains("seed " + first + " businesses"));
    EXPECT_TRUE(script.calls.filter("batch " + first).isEmpty());
    EXPECT_FALSE(script.calls.contains("pull " + first + " startup"));
    EXPECT_TRUE(script.calls.contains("pull " + second + " startup"));
    EXPECT_EQ(linesWith("Business " + first + ": seed push failed; skip full push and pull this run"), 1);
    EXPECT_EQ(server.requestsTo("/sync_health_report.php").size(), 1);
    // One failed business fails the run as a whole, even though the second one was pulled.
    EXPECT_EQ(engine->consecutiveFailures(), 1);
}

TEST_F(SyncEngineTest, AStopDuringARunLetsItFinishWithoutARerun) {
    addBusiness(true);
    script.hold();
    makeEngine().start();
    ASSERT_TRUE(waitUntil([&] { return script.calls.filter("pull ").size() == 1; }));
    // Asked for during the run, this would normally bring one more run; the stop that follows
    // cancels it.
    engine->requestSync();
    engine->stop();
    script.release();
    settle();
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(runsStarted(), 1);
    EXPECT_EQ(lines.filter("Sync run completed successfully").size(), 1);
    // Three periodic ticks would fall in this time, and none may start a run after the stop.
    scheduler.advance(30s);
    EXPECT_EQ(runsStarted(), 1);
}

TEST_F(SyncEngineTest, AThrowingStepFailsTheRunAndBacksOff) {
    const QString first = addBusiness(true);
    addBusiness(true);
    script.pullThrows = true;
    startEngine();
    // An exception ends the whole run, so the second business is not reached. A step that answers
    // false lets the run go on to the next business.
    EXPECT_EQ(script.calls.filter("pull ").size(), 1);
    EXPECT_EQ(linesWith("Sync run crashed: boom"), 1);
    EXPECT_EQ(linesWith("Sync run failed. retry_in=2s next_retry_at="), 1);
    EXPECT_EQ(engine->consecutiveFailures(), 1);
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(SyncEngineTest, ReportsHealthAndForgetsOldSyncedTombstones) {
    const QString shop = addBusiness(true, "K7Q2M9");
    addPendingCategories(shop, 3);
    addPendingCategories(shop, 2, "failed");
    const qint64 nowMs = clock.now().toMSecsSinceEpoch();
    const qint64 day = 24LL * 3600 * 1000;
    db().customStatement(
            "INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, deleted_at, "
            "sync_status) VALUES ('old', ?, 'products', 'p1', ?, 'synced'), "
            "('recent', ?, 'products', 'p2', ?, 'synced')",
            {shop, nowMs - 31 * day, shop, nowMs - 29 * day})
        .waitForFinished();
    // The cursor stays at 0 and the pull fails before any row is sent, so the report shows the
    // counts as they were set up.
    script.pulled = false;
    startEngine();

    const auto reports = server.requestsTo("/sync_health_report.php");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().header("X-Quorvane-Sync-Code"), "K7Q2M9");
    const QJsonObject report = reports.first().json();
    EXPECT_EQ(report.keys(), (QStringList{"app_type", "app_version", "device_id", "failed_rows", "last_error",
                                          "local_cursor", "pending_rows", "sync_code"}));
    EXPECT_EQ(report.value("pending_rows").toInt(), 3);
    EXPECT_EQ(report.value("failed_rows").toInt(), 2);
    EXPECT_EQ(report.value("local_cursor").toInt(), 0);
    EXPECT_EQ(report.value("last_error").toString(), "pull_failed");
    EXPECT_EQ(report.value("app_version").toString(), "1.0.3+11");
    EXPECT_EQ(report.value("app_type").toString(), "restaurant");
    EXPECT_EQ(report.value("device_id").toString(), preferences.getString("quorvane_sync_device_id"));

    // Old tombstones are removed although the run itself failed.
    const auto left = db().customSelect("SELECT id FROM sync_tombstones ORDER BY id").result();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().value(0).toString(), "recent");
}

TEST_F(SyncEngineTest, AHealthReportThatFailsNeverFailsTheRun) {
    addBusiness(true);
    // The recording steps do not talk to the server, so the health report is what meets this
    // answer.
    server.setDefaultAnswer({.status = 500, .body = "down"});
    startEngine();
    EXPECT_EQ(lines.last(), "Sync run completed successfully");
    // Nothing is expected to listen on this port, so the report fails to connect instead of being
    // answered with an error.
    serverUrl = "http://127.0.0.1:1";
    runNow();
    EXPECT_EQ(linesWith("Sync health report deferred: "), 1);
    EXPECT_EQ(lines.last(), "Sync run completed successfully");
}

// The program's engine has no log of its own: what it and its steps say goes
// to the log file a shop sends in, without the pairing code each request carries.
TEST_F(SyncEngineTest, WithoutALogOfItsOwnARunIsWrittenToTheLogFileWithoutTheCode) {
    TempLogDir logDir;
    CrashLogger::initialize();
    addBusiness(true, "K7Q2M9");
    server.setDefaultAnswer({.status = 500, .body = "down"});
    // Built here and not with makeEngine(), because that passes a log callback and the recording
    // steps. Without the callback the lines go to CrashLogger, and these steps send real requests
    // to the fake server.
    engine = std::make_unique<SyncEngine>(SyncEngine::Dependencies{
        .database = &database,
        .clock = &clock,
        .scheduler = &scheduler,
        .preferences = &preferences,
        .appType = "restaurant",
        .steps =
            [this](AppDatabase& db) {
                return std::make_unique<CloudSyncRunSteps>(
                    db, scheduler, "restaurant", HttpLimits{.connect = 2s, .response = 2s, .read = 2s});
            },
        .serverUrl = [this] { return serverUrl; },
    });
    engine->start();
    settle();

    const QStringList entries = logDir.entries();
    EXPECT_TRUE(entries.contains("[INFO] [SyncService] Sync run started")) << logDir.logText().toStdString();
    // A step's line: the pull's refused answer.
    EXPECT_EQ(entries.filter(QRegularExpression(R"(^\[INFO\] \[SyncService\] sync_pull status=500 )")).size(),
              1);
    EXPECT_FALSE(logDir.logText().contains("K7Q2M9"));
    // Shows that requests were really sent, so the code is not missing from the log merely because
    // nothing went out.
    EXPECT_FALSE(server.requestsTo("/sync_pull.php").isEmpty());
}

TEST_F(SyncEngineTest, LocalChangesOfASyncedBusinessAskForARunHalfASecondLater) {
    const QString shop = addBusiness(true);
    const QString off = addBusiness(false);
    startEngine();
    const int before = runsStarted();
    auto addCategory = [&](const QString& businessId) {
        db().categories()
            .insert(CategoriesCompanion::insert(businessId, "Drinks", clock.now()))
            .waitForFinished();
        // Gives the notice of the commit time to arrive, so that the timer it sets exists before
        // the scheduler is advanced.
        waitUntil([] { return false; }, 100ms);
    };
    // A business with its switch off does not ask for a run, not even after the half second.
    addCategory(off);
    scheduler.advance(500ms);
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(runsStarted(), before);

    addCategory(shop);
    // The second change at 300 ms starts the half second again. Nothing may run at 799 ms, and the
    // one run for both changes starts at 800 ms.
    scheduler.advance(300ms);
    addCategory(shop);
    scheduler.advance(499ms);
    EXPECT_EQ(runsStarted(), before);
    scheduler.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return runsStarted() == before + 1; }));
    settle();
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(runsStarted(), before + 1);
}

TEST_F(SyncEngineTest, ASteadyStreamOfLocalChangesStillStartsARunWithinTwoSeconds) {
    const QString shop = addBusiness(true);
    startEngine();
    const int before = runsStarted();
    auto commit = [&] {
        db().categories().insert(CategoriesCompanion::insert(shop, "Drinks", clock.now())).waitForFinished();
    };
    // A sale every 100 ms: each commit restarts the half-second wait, which
    // shows as the next timer being due in 500 ms again once its notice is in.
    commit();
    ASSERT_TRUE(waitUntil([&] { return scheduler.timeToNext() == 500ms; }));
    const QDateTime firstChange = clock.now();
    for (int i = 1; i < 20; ++i) {
        scheduler.advance(100ms);
        EXPECT_EQ(runsStarted(), before) << "run after " << i * 100 << " ms";
        commit();
        // The run is due at 2000 ms at the latest. After the change at 1500 ms the half second
        // ends exactly then, but from 1600 ms on the limit comes first and the next timer is less
        // than 500 ms away, so the check stops at 15.
        if (i <= 15) ASSERT_TRUE(waitUntil([&] { return scheduler.timeToNext() == 500ms; })) << i;
    }
    scheduler.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return runsStarted() == before + 1; }));
    // Measured from the first change, not the last one at 1900 ms, which alone would have put the
    // run at 2400 ms.
    EXPECT_EQ(firstChange.msecsTo(clock.now()), 2000);
}

TEST_F(SyncEngineTest, ANewDatabaseRetiresTheRunUnderWayAndStartsOverIt) {
    const QString shop = addBusiness(true);
    script.hold();
    makeEngine().start();
    ASSERT_TRUE(waitUntil([&] { return script.calls.contains("pull " + shop + " startup"); }));
    // A weak pointer, so the test does not itself keep the old database alive. It expires when the
    // retired run lets go of it.
    std::weak_ptr<AppDatabase> old = database.read();
    database.invalidate();
    // The engine counts itself idle at once, although the old run is still held at its pull.
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(lines.last(), "Sync service stopped");

    // The old run wakes on a database nobody else holds and stops there.
    script.release();
    ASSERT_TRUE(waitUntil([&] { return old.expired(); }));
    EXPECT_EQ(lines.filter("Sync run completed").size(), 0);

    // The engine starts again through a timer without delay, which fires only when the scheduler
    // is advanced.
    scheduler.advance(0ms);
    settle();
    EXPECT_EQ(databaseBuilds, 2);
    EXPECT_EQ(linesWith("Sync service started"), 2);
    EXPECT_EQ(lines.last(), "Sync run completed successfully");
}

TEST_F(SyncEngineTest, AnEngineDestroyedDuringARunLeavesTheRunToStopAlone) {
    const QString shop = addBusiness(true);
    script.hold();
    makeEngine().start();
    ASSERT_TRUE(waitUntil([&] { return script.calls.contains("pull " + shop + " startup"); }));
    std::weak_ptr<AppDatabase> held = database.read();
    engine.reset();
    // Drops the provider's hold on the database, so that only the run still suspended in its pull
    // can keep it alive.
    database.invalidate();
    const int logged = int(lines.size());
    script.release();
    ASSERT_TRUE(waitUntil([&] { return held.expired(); }));
    // The run woke after the engine was gone, and must neither go on nor write a line.
    EXPECT_EQ(lines.size(), logged);
}

namespace {

// The rows imported, or the failure's text.
QCoro::Task<QString> outcomeOf(QCoro::Task<int> restore) {
    try {
        co_return QString::number(co_await std::move(restore));
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
}

// The name becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores. recovery chooses which of the engine's two restore methods gets the code.
struct RestoreCase {
    const char* name;
    bool recovery;
    const char* code;
    const char* outcome;
};

class EngineRestore : public SyncEngineTest, public ::testing::WithParamInterface<RestoreCase> {};

} // namespace

// Steps that talk to no server make a real code fail visibly instead of
// looking like a business with nothing in it.
TEST_P(EngineRestore, FailsForARealCodeAndImportsNothingOtherwise) {
    const RestoreCase& c = GetParam();
    makeEngine();
    QCoro::Task<int> restore = c.recovery ? engine->restoreBusinessFromRecoveryCode(c.code)
                                          : engine->restoreBusinessFromSyncCode(c.code);
    // The blank code and the 12-character recovery code give "0" without an error. The
    // 32-character one is complete and reaches the steps; RecordingSteps overrides no restore, so
    // the inherited answer comes back as the failure text.
    EXPECT_EQ(QCoro::waitFor(outcomeOf(std::move(restore))), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(, EngineRestore,
                         ::testing::Values(RestoreCase{"EmptyPairingCode", false, "  ", "0"},
                                           RestoreCase{"PairingCode", false, "H4TWX8RB5L",
                                                       "Cloud sync is not available in this build"},
                                           RestoreCase{"RecoveryCodeTooShort", true, "ABCD-EFGH-1234", "0"},
                                           RestoreCase{"FullRecoveryCode", true,
                                                       "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2345-6789",
                                                       "Cloud sync is not available in this build"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace quorvane::test
