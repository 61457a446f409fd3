/*
 * Sends the waiting rows of synced businesses to the cloud server and reads back what changed
 * there, one run at a time. Timers and local commits lead to requestSync(), and runOnce() then
 * does the run, refuses it during a retry wait, or notes that another one is wanted.
 * runBusinesses() does the work through the SyncRunSteps of the current DatabaseScope, and
 * recordOutcome() turns the result into the next wait. Replacing the database retires the scope; a
 * run suspended at that moment finds the retired flag, or an expired m_life, when it resumes and
 * ends without touching the new state.
 */
#include "core/sync/sync_engine.h"

#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sale_numbering.h"
#include "core/state/clock.h"
#include "core/sync/sync_server_url.h"
#include "core/utils/sync_codes.h"
#include "core/utils/uuid.h"
#include "platform/preference_store.h"

#include <QJsonObject>
#include <QSet>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <limits>

namespace quorvane {

namespace {
// ensureDeviceId() keeps the id under this key. Under another key an installed terminal would find
// nothing and generate a new id for itself.
const QString kDeviceIdPreference = QStringLiteral("quorvane_sync_device_id");
const char* const kAppVersion = "1.0.3+11";
const char* const kNoServer = "No sync server is configured";
// Counted after normalizeRecoveryCodeInput(): 15 characters are turned down without asking the
// server, 16 go on to it.
constexpr int kRecoveryCodeMinLength = 16;

// Rethrows the stored exception, since that is the way to get at its text. The pointer must not be
// null; runOnce() calls this only after it has caught something.
QString describeCrash(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

// Fills in defaults for the optional dependencies and starts nothing; syncing begins with start().
// m_log is built from m_deps, so m_deps has to stay declared before it.
SyncEngine::SyncEngine(Dependencies dependencies, QObject* parent)
    : SyncService(parent)
    , m_deps(std::move(dependencies))
    , m_log(m_deps.log ? m_deps.log : SyncLogger(writeSyncLog)) {
    if (!m_deps.steps) {
        m_deps.steps = [](AppDatabase& db) { return std::make_unique<LocalOnlySyncRunSteps>(db); };
    }
    // Kept as a function and called anew in each run, so a changed server address counts from the
    // next run on.
    if (!m_deps.serverUrl) m_deps.serverUrl = readSyncServerUrl;
    m_databaseWatch = m_deps.database->invalidated().connect([this] { onDatabaseReplaced(); });
}

// The watch goes first, so that a database replaced during teardown cannot schedule a restart.
// Coroutines still suspended keep their own reference to the scope and find it retired when they
// resume.
SyncEngine::~SyncEngine() {
    m_databaseWatch.disconnect();
    stop();
    retireScope();
}

// The wait doubles with the failures already counted. 0 failures give 1 s, raised to the floor of
// 2 s; 1 gives 2 s, 2 give 4 s and 3 give 8 s, as far as kMaxRetryDelay allows.
std::chrono::seconds SyncEngine::retryDelayAfter(int failuresBefore) {
    // Past 2^7 the clamp decides; no shift can overflow.
    const int exponent = std::clamp(failuresBefore, 0, 7);
    return std::clamp(std::chrono::seconds(1LL << exponent), std::chrono::seconds(2), kMaxRetryDelay);
}

QString SyncEngine::timeText(const QDateTime& time) const {
    return time.toString(Qt::ISODateWithMs);
}

// Opens the database and builds its steps on first use, then hands out the same scope until
// retireScope(). m_scope is set last, so if opening or attaching throws, nothing half built is
// kept and the next call tries again.
std::shared_ptr<SyncEngine::DatabaseScope> SyncEngine::currentScope() {
    if (m_scope) return m_scope;
    auto scope = std::make_shared<DatabaseScope>();
    scope->database = m_deps.database->read();
    scope->steps = m_deps.steps(*scope->database);
    scope->steps->attach(stepHooks());
    m_scope = scope;
    return scope;
}

// The steps' way back into the engine. The lambdas hold a bare this, so the steps must not call
// them once the engine is gone.
SyncEngineHooks SyncEngine::stepHooks() {
    return {
        .requestSync = [this] { requestSync(); },
        .clearRetryBackoff = [this] { clearRetryBackoff(); },
        .endRetryWait = [this] { endRetryWait(); },
        .deviceId = [this] { return ensureDeviceId(); },
        .isStopped = [this] { return m_stopped; },
        .baseUrl = [this] { return usableSyncBaseUrl(m_deps.serverUrl()); },
        .requestBusinessWipe =
            [this](const QString& businessId) {
                // Only noted here, once per business. The wipe itself waits until the run has
                // ended, because the run may still be working on that business's rows.
                if (!m_wipesRequested.contains(businessId)) m_wipesRequested << businessId;
            },
        .setRestoreInProgress = [this](bool on) { setRestoreInProgress(on); },
        .serverStartedOver = [this] { m_runFoundServerStartedOver = true; },
    };
}

// Cuts the engine loose from its database. Runs in flight hold the scope by shared_ptr, so it
// outlives this call for as long as they need it, and the retired flag tells them to stop.
void SyncEngine::retireScope() {
    if (!m_scope) return;
    m_scope->retired = true;
    m_scope->tableChanges.cancel();
    m_scope->steps->closeRealtimeConnections();
    m_scope.reset();
    m_pushResumesAt.clear();
    // The old run stops at its next wait and counts for nothing.
    m_running = false;
    m_rerunRequested = false;
}

// Retry waits, failure counts and the policy probe belonged to the old database and are forgotten.
// The restart is scheduled after stop(), since stop() cancels m_restartTimer.
void SyncEngine::onDatabaseReplaced() {
    stop();
    retireScope();
    m_consecutiveFailures = 0;
    m_waitRestartedAfterCutShort = false;
    m_waitRestartedAfterStartOver = false;
    m_nextRetryAt.reset();
    m_nextPolicyProbeAt.reset();
    // Not from inside the database's own invalidation.
    m_restartTimer = m_deps.scheduler->singleShot(std::chrono::milliseconds(0), this, [this] { start(); });
}

// May be called again while started: the periodic timer and the table watch are set up only when
// they are not active.
void SyncEngine::start() {
    log(QStringLiteral("Sync service started"));
    m_stopped = false;
    if (!m_periodicTimer.isActive()) {
        m_periodicTimer = m_deps.scheduler->periodic(kRunInterval, this, [this] { requestSync(); });
    }
    // The task is dropped, not cancelled: the coroutine runs at once up to its first wait and goes
    // on by itself afterwards. By the next line it has normally created the scope, unless a retry
    // wait turned it away.
    auto startup = runOnce(true);
    if (m_scope) m_scope->steps->refreshRealtimeConnections();
    try {
        // Creates the scope if the startup run did not. A database that cannot be opened throws
        // here; that is logged, and the periodic timer set above keeps asking for runs.
        const auto scope = currentScope();
        if (!scope->tableChanges.isActive()) {
            QSet<QString> tables;
            for (const AppDatabase::StoreTable& table : AppDatabase::storeTables())
                tables.insert(table.name);
            // The first read reports nothing; every later commit is a change.
            scope->tableChanges = scope->database->watchChanges<bool>(
                tables,
                [](SqlConnection&, const TableChanges* changes) -> std::optional<bool> {
                    if (!changes) return std::nullopt;
                    return true;
                },
                this, [this](bool) { scheduleLocalChangeSync(); });
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("Immediate local-change sync deferred: ") + QString::fromUtf8(e.what()));
    }
}

// Does not interrupt a run in flight; the steps learn of the stop through the isStopped hook, and
// runOnce() starts no rerun. m_nextRetryAt and the failure count stay, so a start() soon
// afterwards is still held to the wait.
void SyncEngine::stop() {
    log(QStringLiteral("Sync service stopped"));
    m_stopped = true;
    m_rerunRequested = false;
    m_periodicTimer.cancel();
    m_localChangeTimer.cancel();
    m_localChangeSince.reset();
    m_restartTimer.cancel();
    m_retryTimer.cancel();
    if (m_scope) {
        m_scope->tableChanges.cancel();
        m_scope->steps->closeRealtimeConnections();
    }
}

// Forgets the failures as well as the wait, so the next failed run waits 2 s again. Compare
// endRetryWait(), which keeps the count.
void SyncEngine::clearRetryBackoff() {
    m_nextRetryAt.reset();
    m_retryTimer.cancel();
    m_consecutiveFailures = 0;
    m_waitRestartedAfterCutShort = false;
    m_waitRestartedAfterStartOver = false;
}

// Ends the present wait but leaves m_consecutiveFailures alone: with 4 failures counted, the next
// failure still waits 2^4 = 16 s, within the cap, and not 2 s. It starts no run itself.
void SyncEngine::endRetryWait() {
    if (!m_nextRetryAt) return;
    m_nextRetryAt.reset();
    m_retryTimer.cancel();
    log(QStringLiteral("Retry backoff ended: the server answered"));
}

// However many requests arrive during a run, they leave a single flag behind and so lead to one
// rerun.
void SyncEngine::requestSync() {
    if (m_running) {
        m_rerunRequested = true;
        return;
    }
    auto run = runOnce();
}

void SyncEngine::scheduleLocalChangeSync() {
    if (m_stopped) return;
    // Every commit restarts the wait, but never past the ceiling: a sale every
    // few hundred milliseconds would otherwise hold its rows back for good.
    const QDateTime now = m_deps.clock->now();
    // Marks the first commit of a burst. Later commits in the same burst keep this time, and the
    // ceiling is measured from it.
    if (!m_localChangeTimer.isActive() || !m_localChangeSince) m_localChangeSince = now;
    const std::chrono::milliseconds waited(m_localChangeSince->msecsTo(now));
    // The wait is the debounce or what is left until the ceiling, whichever is shorter. If the
    // ceiling were 5 s and the debounce 1 s, a commit 4.6 s into the burst would wait 0.4 s, and
    // one after 5 s would not wait. A clock set back makes waited negative, and the debounce still
    // bounds the result.
    const std::chrono::milliseconds delay =
        std::clamp(kLocalChangeMaxWait - waited, std::chrono::milliseconds(0), kLocalChangeDebounce);
    m_localChangeTimer = m_deps.scheduler->singleShot(delay, this, [this] {
        // Both are cleared before the check, so a commit that arrives while it runs opens a new
        // burst with its own ceiling.
        m_localChangeTimer.cancel();
        m_localChangeSince.reset();
        if (m_scope) auto check = checkLocalChanges(m_scope);
    });
}

// A commit on a watched table need not leave anything to send, so this looks for waiting rows
// before it asks for a run. The first synced business that has some is enough, because a run goes
// through the whole business list.
QCoro::Task<void> SyncEngine::checkLocalChanges(std::shared_ptr<DatabaseScope> scope) {
    const std::weak_ptr<int> life = m_life;
    try {
        const QList<BusinessesData> businesses = co_await scope->database->async(&BusinessDao::all);
        for (const BusinessesData& business : businesses) {
            if (!business.syncEnabled) continue;
            const bool waiting = co_await scope->database->async(&SyncDao::hasPendingSyncRows, business.id);
            // Checked before this is touched again: the engine may have gone, or its database been
            // replaced, while the query ran.
            if (life.expired() || scope->retired) co_return;
            if (waiting) {
                requestSync();
                co_return;
            }
        }
    } catch (const std::exception& e) {
        if (life.expired() || scope->retired) co_return;
        log(QStringLiteral("Immediate local-change sync deferred: ") + QString::fromUtf8(e.what()));
    }
}

// Looks in memory, then in the preferences, and generates an id only if both are empty. The new id
// is stored at once, so that the next start finds the same one.
QString SyncEngine::ensureDeviceId() {
    if (!m_deviceId.isEmpty()) return m_deviceId;
    QString id = m_deps.preferences->getString(kDeviceIdPreference).value_or(QString());
    if (id.isEmpty()) {
        id = generateUuid();
        m_deps.preferences->setString(kDeviceIdPreference, id);
        log(QStringLiteral("Generated device id: ") + id);
    }
    m_deviceId = id;
    return id;
}

// Runs one sync from the checks at the door to the rerun at the end. m_running is set before the
// first wait, which keeps a second call from starting beside this one. Past a wait the members are
// touched only after life and scope have been checked.
QCoro::Task<void> SyncEngine::runOnce(bool isStartupRun) {
    if (m_running) {
        m_rerunRequested = true;
        co_return;
    }
    const QDateTime now = m_deps.clock->now();
    // A run asked for during the wait is refused, not queued; the retry timer asks again when the
    // wait ends. At exactly m_nextRetryAt the run is let through.
    if (m_nextRetryAt && now < *m_nextRetryAt) {
        log(QStringLiteral("Sync postponed until %1 due to retry backoff").arg(timeText(*m_nextRetryAt)));
        co_return;
    }
    m_running = true;
    log(QStringLiteral("Sync run started"));

    const std::weak_ptr<int> life = m_life;
    std::shared_ptr<DatabaseScope> scope;
    std::exception_ptr crash;
    // Stays skipped unless runBusinesses() returns something else. A skipped run is neither
    // success nor failure and leaves the retry state as it was.
    RunEnd end = RunEnd::skipped;
    try {
        scope = currentScope();
        m_runCutShort = false;
        m_runFoundServerStartedOver = false;
        end = co_await runBusinesses(scope, isStartupRun);
    } catch (const RunCancelled&) {
        // m_running is left alone on purpose: retireScope() has already cleared it, and by now it
        // may belong to a run on the new database.
        co_return;
    } catch (...) {
        // Held until life and scope have been checked below, since logging and recording the
        // outcome both use the engine.
        crash = std::current_exception();
    }
    // A replaced database or a gone engine: this run no longer counts.
    if (life.expired() || (scope && scope->retired)) co_return;

    if (crash) {
        log(QStringLiteral("Sync run crashed: ") + describeCrash(crash));
        recordOutcome(true, QStringLiteral("Sync run failed."));
    } else if (end != RunEnd::skipped) {
        recordOutcome(end == RunEnd::failed, QStringLiteral("Sync run finished with failures."));
    }

    // m_running is still true here, so a request made during the wipe waits for the rerun and no
    // new run reads a business that is being removed.
    if (!m_wipesRequested.isEmpty()) {
        co_await wipeRequestedBusinesses(scope);
        if (life.expired() || (scope && scope->retired)) co_return;
    }

    // Cleared before the rerun, which would otherwise meet its own flag and return. After a failed
    // run the rerun meets m_nextRetryAt instead and leaves the work to the retry timer.
    m_running = false;
    if (!m_stopped && m_scope) m_scope->steps->refreshRealtimeConnections();
    if (m_rerunRequested && !m_stopped) {
        m_rerunRequested = false;
        auto rerun = runOnce();
    }
}

// Success clears the failure count, the wait and both once-only marks. Failure computes the next
// wait and sets the timer that ends it.
void SyncEngine::recordOutcome(bool failed, const QString& failureLine) {
    if (!failed) {
        m_consecutiveFailures = 0;
        m_waitRestartedAfterCutShort = false;
        m_waitRestartedAfterStartOver = false;
        m_nextRetryAt.reset();
        m_retryTimer.cancel();
        log(QStringLiteral("Sync run completed successfully"));
        return;
    }
    // Cut short while the server was taking its rows: the link works, and a
    // long wait would only leave the rest standing. Once only until a run
    // succeeds: a server that takes the first batch and refuses a later one
    // every time would otherwise be asked every 2 s for good.
    if (m_runCutShort && !m_waitRestartedAfterCutShort) {
        m_consecutiveFailures = 0;
        m_waitRestartedAfterCutShort = true;
    }
    // The server is back without its data: sending everything again is the
    // work of the next run, however long the runs it refused had grown the
    // wait. Once only until a run succeeds, as above.
    QString line = failureLine;
    if (m_runFoundServerStartedOver && !m_waitRestartedAfterStartOver) {
        m_consecutiveFailures = 0;
        m_waitRestartedAfterStartOver = true;
        line = QStringLiteral("Sync run found the server without what it had been sent; sending everything "
                              "again.");
    }
    // The delay is taken before the count goes up. Failures in a row therefore wait 2, 2, 4, 8 s
    // and so on up to the cap. A run cut short after six failures has its count set back to 0,
    // waits 2 s and leaves the count at 1.
    const std::chrono::seconds delay = retryDelayAfter(m_consecutiveFailures);
    if (m_consecutiveFailures < std::numeric_limits<int>::max()) ++m_consecutiveFailures;
    m_nextRetryAt = m_deps.clock->now().addSecs(delay.count());
    // Whatever was asked for meanwhile was refused: the run it wanted starts
    // as the wait ends, not at the next periodic tick.
    if (!m_stopped) {
        m_retryTimer = m_deps.scheduler->singleShot(delay, this, [this] {
            m_retryTimer.cancel();
            // Must go before requestSync(): if the clock read slightly less than the planned time,
            // runOnce() would refuse the very run this timer is for.
            m_nextRetryAt.reset();
            requestSync();
        });
    }
    log(QStringLiteral("%1 retry_in=%2s next_retry_at=%3")
            .arg(line)
            .arg(delay.count())
            .arg(timeText(*m_nextRetryAt)));
}

// Takes the businesses one after another: policy, code, push, reconciliation, pull, health report,
// purge. A failure in one marks the run as failed but does not keep the next business from its
// turn.
QCoro::Task<SyncEngine::RunEnd> SyncEngine::runBusinesses(std::shared_ptr<DatabaseScope> scope,
                                                          bool isStartupRun) {
    const std::weak_ptr<int> life = m_life;
    // Called after a wait, before members or the scope's current state are relied on. The
    // exception unwinds the whole run and is caught in runOnce().
    auto alive = [&life, &scope] {
        if (life.expired() || scope->retired) throw RunCancelled{};
    };
    AppDatabase& db = *scope->database;
    SyncRunSteps& steps = *scope->steps;

    QString refusal;
    // An empty or refused address ends the run as skipped, so a terminal without a server builds
    // up no retry wait.
    const std::optional<QString> base = usableSyncBaseUrl(m_deps.serverUrl(), &refusal);
    if (!base) {
        log(refusal.isEmpty() ? QStringLiteral("Skipped: server URL is empty")
                              : QStringLiteral("Skipped: server URL refused, ") + refusal);
        co_return RunEnd::skipped;
    }
    log(QStringLiteral("Using server base URL: ") + *base);

    const QString deviceId = ensureDeviceId();
    const QList<BusinessesData> businesses = co_await db.async(&BusinessDao::all);
    alive();
    log(QStringLiteral("Found %1 businesses").arg(businesses.size()));

    const bool anyStoredOn = std::any_of(businesses.begin(), businesses.end(),
                                         [](const BusinessesData& b) { return b.syncEnabled; });
    // With sync off in every stored business, the server is asked about the policy at most once
    // per kPolicyProbeInterval. A startup run asks regardless, and so does the first run, when no
    // probe time is set yet.
    if (!anyStoredOn && !isStartupRun && m_nextPolicyProbeAt && m_deps.clock->now() < *m_nextPolicyProbeAt) {
        log(QStringLiteral("Skip sync run: all businesses have sync disabled. next_policy_probe_at=%1")
                .arg(timeText(*m_nextPolicyProbeAt)));
        co_return RunEnd::skipped;
    }

    bool runFailed = false;
    bool anyEnabled = false;
    for (const BusinessesData& row : businesses) {
        const QString& id = row.id;
        const std::optional<bool> remote = co_await steps.applyRemoteSyncPolicy(id, row.syncEnabled, *base);
        alive();
        // The server's answer decides if there is one; without an answer the stored setting does.
        // Stored on with no answer is synced, while stored on with an answer of off is skipped.
        if (!remote.value_or(row.syncEnabled)) {
            log(QStringLiteral("Skip business %1: sync disabled").arg(id));
            continue;
        }
        // Set before the code is checked: a business whose code could not be ensured still counts
        // as on, so the probe interval does not hold back the next run.
        anyEnabled = true;

        const std::optional<QString> code = co_await steps.ensureValidSyncCode(row);
        alive();
        if (!code) {
            log(QStringLiteral("Skip business %1: failed to ensure valid sync code").arg(id));
            runFailed = true;
            continue;
        }
        const SyncBusinessContext business{id, deviceId, *base, *code, isStartupRun};
        if (isStartupRun) {
            co_await steps.refreshBusinessProfile(business);
            alive();
        }

        // Counted, not read: the rows go up a page at a time below.
        const PendingSyncCounts waiting = co_await db.async(&SyncDao::pendingSyncCountsForBusiness, id);
        alive();
        qint64 total = waiting.total;
        // Three states: empty when no read was needed first, otherwise whether that read worked.
        std::optional<bool> readFirst;
        std::optional<BusinessDevice> device;
        bool took = false;
        bool businessRowHeld = false;
        if (total > 0) {
            // Asked again because sync may have been switched off during the waits above. Leaving
            // here is no failure.
            const bool stillOn = co_await steps.isBusinessSyncEnabled(id);
            alive();
            if (!stillOn) {
                log(QStringLiteral("Skip push for business %1: sync disabled").arg(id));
                continue;
            }
            std::optional<PendingSyncRow> businessRow = co_await db.async(&SyncDao::pendingBusinessRow, id);
            alive();
            if (businessRow) {
                // Comes back with businessRow emptied if the row must not go out in this run. It
                // is then taken off the total, so 5 waiting rows become 4, and a lone business row
                // becomes 0 and no push is tried.
                co_await leaveOutBusinessRowUnderReplacedCode(db, steps, business, businessRow);
                alive();
                if (!businessRow) {
                    businessRowHeld = true;
                    --total;
                }
            }
            device = co_await db.preferredBusinessDeviceForSync(id);
            alive();
            // Named as this terminal's own only when it numbers with it: the
            // oldest device may be another terminal's, whose code the server
            // would then give this terminal as well.
            if (device && device->id != sale_numbering::rememberedDeviceId(db.preferenceStore(), id))
                device.reset();
            if (businessRow) {
                log(QStringLiteral("Business %1: seed push (business row, no logo) before full batch")
                        .arg(id));
                const bool seeded = co_await steps.pushBusinessSeedFirst(business, *businessRow, device);
                alive();
                if (!seeded) {
                    log(QStringLiteral("Business %1: seed push failed; skip full push and pull this run")
                            .arg(id));
                    runFailed = true;
                    continue;
                }
                // The seed counts as rows taken, so a refusal of the very first batch after it
                // already makes the run one that was cut short.
                took = true;
            }
            // Rows go out only with the cursor off 0, read first if need be: a
            // server that then loses them shows it by naming an earlier
            // cursor, and everything goes again. At 0 no answer could show it.
            const qint64 cursor = co_await db.async(&SyncDao::lastPulledCursorForBusiness, id);
            alive();
            if (cursor == 0) {
                readFirst = co_await steps.pullBusinessChanges(business);
                alive();
            }
        }
        // Nothing goes out before that read has worked.
        bool pulled = false;
        // An empty readFirst also differs from false, so this holds when no read was needed and
        // when the read worked. After a failed read pulled stays false and the run counts as
        // failed.
        if (readFirst != false) {
            if (total > 0) {
                log(QStringLiteral("Business %1: pushing %2 pending rows").arg(id).arg(total));
                // A page at a time, each read after the one before was marked:
                // a row edited behind the page under way waits again and goes
                // with the next pass.
                std::optional<PendingSyncPosition> position = m_pushResumesAt.take(id);
                int sent = 0;
                bool passEnded = false;
                QFuture<QList<PendingSyncRow>> nextPage =
                    db.async(&SyncDao::pendingSyncRowsPage, id, position, kBatchSize);
                while (sent < kMaxBatchesPerRun) {
                    QList<PendingSyncRow> batch = co_await nextPage;
                    alive();
                    if (batch.isEmpty()) {
                        passEnded = true;
                        break;
                    }
                    // Taken before the filter below, which may remove the last row or empty the
                    // page; the next page has to follow what was read, not what is sent.
                    const PendingSyncPosition last = SyncDao::positionOf(batch.last());
                    // The page after this one is read while this one travels:
                    // its rows lie ahead, so this batch's marks do not touch
                    // them, and one edited meanwhile is not marked as sent.
                    nextPage = db.async(&SyncDao::pendingSyncRowsPage, id, std::optional(last), kBatchSize);
                    // A held business row may still be waiting in the database and so turn up in a
                    // page, where it would go out after all.
                    if (businessRowHeld)
                        batch.removeIf(
                            [](const PendingSyncRow& r) { return r.table == QLatin1String("businesses"); });
                    if (batch.isEmpty()) {
                        // Nothing was sent, so the page does not count against kMaxBatchesPerRun,
                        // but the position still moves past it.
                        position = last;
                        continue;
                    }
                    log(QStringLiteral("Business %1: push batch %2 size=%3/%4")
                            .arg(id)
                            .arg(sent + 1)
                            .arg(batch.size())
                            .arg(total));
                    const bool accepted = co_await steps.pushBusinessBatch(business, batch, device);
                    alive();
                    ++sent;
                    if (!accepted) {
                        runFailed = true;
                        // Cut short means that the server had taken something from this business
                        // before it refused. A refusal of the first thing sent is an ordinary
                        // failure with the ordinary wait.
                        if (took) m_runCutShort = true;
                        break;
                    }
                    took = true;
                    position = last;
                }
                // Stopped by the bound: the next run starts where this one stopped.
                if (!passEnded && sent == kMaxBatchesPerRun && position && !runFailed) {
                    m_pushResumesAt.insert(id, *position);
                }
            } else {
                log(QStringLiteral("Business %1: no pending rows").arg(id));
            }

            // Reconciliation is held back while anything still waits locally, including a business
            // row held for a later run.
            const bool anyLeft = co_await db.async(&SyncDao::hasPendingSyncRows, id);
            alive();
            if (!anyLeft) {
                const bool reconciled = co_await steps.maybeRunSnapshotReconciliation(business);
                alive();
                if (!reconciled) runFailed = true;
            }

            const bool stillOn = co_await steps.isBusinessSyncEnabled(id);
            alive();
            if (!stillOn) {
                log(QStringLiteral("Skip pull for business %1: sync disabled").arg(id));
                continue;
            }
            // Also reached after a refused batch: a failed push does not keep the server's changes
            // from being read.
            pulled = co_await steps.pullBusinessChanges(business);
            alive();
        }
        if (!pulled) runFailed = true;

        // last_error speaks of the pull alone; a refused batch shows in the row counts instead.
        co_await reportSyncHealth(
            scope, business, pulled ? std::nullopt : std::optional<QString>(QStringLiteral("pull_failed")));
        alive();
        const QDateTime cutoff = m_deps.clock->now().addSecs(-kTombstoneRetentionSecs);
        co_await db.async(&SyncDao::purgeSyncedTombstones, id, cutoff);
        alive();
    }

    if (runFailed) {
        // The wait that follows restarts every pass from its start.
        m_pushResumesAt.clear();
    } else if (!m_pushResumesAt.isEmpty()) {
        // A backlog cut by the bound goes on at once, not at the next tick.
        m_rerunRequested = true;
    }

    // An empty list sets no probe time either, so a business added later is not held back by one.
    if (anyEnabled || businesses.isEmpty()) {
        m_nextPolicyProbeAt.reset();
    } else {
        m_nextPolicyProbeAt = m_deps.clock->now().addSecs(kPolicyProbeInterval.count());
    }
    co_return runFailed ? RunEnd::failed : RunEnd::succeeded;
}

// Tells the server how this terminal stands after the push and pull. It is best effort: an
// exception is logged and does not change the outcome of the run.
QCoro::Task<void> SyncEngine::reportSyncHealth(std::shared_ptr<DatabaseScope> scope,
                                               SyncBusinessContext business,
                                               std::optional<QString> lastError) {
    const std::weak_ptr<int> life = m_life;
    try {
        AppDatabase& db = *scope->database;
        // Counted afresh, since the push has changed the figures. The total includes the failed
        // rows, so they are subtracted for pending_rows: a total of 10 with 3 failed is reported
        // as 7 and 3.
        const PendingSyncCounts counts =
            co_await db.async(&SyncDao::pendingSyncCountsForBusiness, business.businessId);
        const qint64 cursor = co_await db.async(&SyncDao::lastPulledCursorForBusiness, business.businessId);
        if (life.expired() || scope->retired) co_return;
        const QJsonObject body{
            {QStringLiteral("sync_code"), business.syncCode},
            {QStringLiteral("device_id"), business.deviceId},
            {QStringLiteral("pending_rows"), counts.total - counts.failed},
            {QStringLiteral("failed_rows"), counts.failed},
            {QStringLiteral("local_cursor"), cursor},
            {QStringLiteral("last_error"), lastError ? QJsonValue(*lastError) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("app_version"), QString::fromLatin1(kAppVersion)},
            {QStringLiteral("app_type"), m_deps.appType},
        };
        // The answer is read and ignored, whatever its status.
        SyncRequest request{.method = "POST",
                            .url = cloudSyncApiEndpoint(business.baseUrl, "sync_health_report.php"),
                            .syncCode = business.syncCode,
                            .json = body};
        co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
    } catch (const std::exception& e) {
        if (life.expired() || scope->retired) co_return;
        log(QStringLiteral("Sync health report deferred: ") + QString::fromUtf8(e.what()));
    }
}

// Answers through businessRow: left filled, the row may go out; emptied, it stays behind. A clear
// no from the check sends it, a yes marks it as synced without sending, and no answer makes the
// pull cursor decide.
QCoro::Task<void>
SyncEngine::leaveOutBusinessRowUnderReplacedCode(AppDatabase& db, SyncRunSteps& steps,
                                                 SyncBusinessContext business,
                                                 std::optional<PendingSyncRow>& businessRow) {
    if (!businessRow) co_return;
    // A join is checked against the code the server's business row names.
    // Once the server counts a rotation past the code held here, the rest
    // still goes, so that nothing sold is lost before the business is wiped,
    // but this row would put the replaced code back where joins read it.
    const std::optional<bool> replaced = co_await steps.pairingCodeReplaced(business);
    if (replaced == false) co_return;
    const QString id = business.businessId;
    if (!replaced) {
        // Unsure, the row waits and is asked about again next run; but a
        // business this terminal never read from the server has no code there
        // to have been replaced, and must not wait on the check to get there.
        const qint64 cursor = co_await db.async(&SyncDao::lastPulledCursorForBusiness, id);
        if (cursor == 0) co_return;
        businessRow.reset();
        log(QStringLiteral("Business %1: no answer on whether its pairing code was replaced; its business "
                           "row waits for a later run")
                .arg(id));
        co_return;
    }
    // Copied before the reset, because the transaction needs the row as it was read: one edited
    // since then is not to be marked as synced.
    const QList<PendingSyncRow> held{*businessRow};
    businessRow.reset();
    AppDatabase* database = &db;
    const QFuture<QStringList> dropped = db.transaction([database, id, held](SqlConnection& c) {
        return database->syncDao().markRowsSyncStatusIfUnchanged(c, id, QStringLiteral("businesses"), held,
                                                                 SyncStatus::synced);
    });
    co_await dropped;
    log(QStringLiteral("Business %1: pairing code replaced elsewhere; its business row is not sent").arg(id));
}

QCoro::Task<void> SyncEngine::wipeRequestedBusinesses(std::shared_ptr<DatabaseScope> scope) {
    const std::weak_ptr<int> life = m_life;
    // The list is emptied first, so a wipe asked for while these run goes into a fresh list and is
    // not lost. A wipe that fails, or has nothing to carry it out, is logged and not put back.
    const QStringList ids = std::exchange(m_wipesRequested, {});
    for (const QString& id : ids) {
        if (!m_session.wipeBusiness) {
            log(QStringLiteral("Business %1 not wiped: nothing here can sign out").arg(id));
            continue;
        }
        try {
            co_await m_session.wipeBusiness(id);
            if (life.expired() || scope->retired) co_return;
            log(QStringLiteral("Wiped business %1 from this device").arg(id));
        } catch (const std::exception& e) {
            if (life.expired() || scope->retired) co_return;
            log(QStringLiteral("Wipe of business %1 failed: %2").arg(id, QString::fromUtf8(e.what())));
        }
    }
}

// For calls made directly by the user's side: without a usable address they get an exception,
// whereas a run just skips.
QString SyncEngine::requireBaseUrl() const {
    const std::optional<QString> base = usableSyncBaseUrl(m_deps.serverUrl());
    if (!base) throw SyncUnavailableException(kNoServer);
    return *base;
}

QCoro::Task<void> SyncEngine::pushRemoteSyncPolicy(QString businessId, bool enabled, QString syncCode) {
    const QString base = requireBaseUrl();
    // The local reference keeps the steps and their database alive until the call is through, even
    // if the database is replaced meanwhile.
    const std::shared_ptr<DatabaseScope> scope = currentScope();
    co_await scope->steps->pushRemoteSyncPolicy(base, std::move(businessId), enabled, std::move(syncCode));
}

// No address is checked here, unlike in the calls around it; the steps can get it through their
// baseUrl hook.
QCoro::Task<QString> SyncEngine::regeneratePairingCode(QString businessId) {
    const std::shared_ptr<DatabaseScope> scope = currentScope();
    co_return co_await scope->steps->regeneratePairingCode(std::move(businessId));
}

// A code with nothing left after normalizing gives 0 before the address is checked, so empty input
// does not end in an exception about a missing server.
QCoro::Task<int> SyncEngine::restoreBusinessFromSyncCode(QString code, bool reconcileMissingSyncedRows) {
    const QString normalized = normalizePairingCodeInput(code);
    if (normalized.isEmpty()) co_return 0;
    const QString base = requireBaseUrl();
    const std::shared_ptr<DatabaseScope> scope = currentScope();
    co_return co_await scope->steps->restoreFromSyncCode(base, normalized, reconcileMissingSyncedRows);
}

// The normalized form serves only for the length check; the steps receive the code as it was
// entered, whereas restoreBusinessFromSyncCode() passes on the normalized one.
QCoro::Task<int> SyncEngine::restoreBusinessFromRecoveryCode(QString code) {
    if (normalizeRecoveryCodeInput(code).size() < kRecoveryCodeMinLength) co_return 0;
    const QString base = requireBaseUrl();
    const std::shared_ptr<DatabaseScope> scope = currentScope();
    co_return co_await scope->steps->restoreFromRecoveryCode(base, std::move(code));
}

} // namespace quorvane

#include "moc_sync_engine.cpp"
