/*
 * Stands in for a whole shop terminal in a test: it builds an engine over a private temporary
 * folder, a fake clock and fake preferences, and lets the test drive asynchronous work as if it
 * were blocking. run, await and awaitVoid start a small coroutine that stores its outcome in the
 * caller's locals and sets a flag, while waitUntil turns the event loop until the flag is set or
 * time runs out. Engine and cloud steps write to one shared list of lines, which dumpLog prints
 * when a test needs to see what went on.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/database/sql/sql_connection.h"
#include "core/state/scheduler.h"
#include "core/sync/cloud_sync_run_steps.h"
#include "core/sync/sync_engine.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QTemporaryDir>

#include <chrono>
#include <iostream>
#include <memory>

namespace quorvane::test {

// One terminal of a business: its own database file, preferences and sync
// engine with the real cloud steps, talking to a server address. Runs are
// started by hand; nothing is scheduled until start().
struct SyncTerminal {
    explicit SyncTerminal(std::function<QString()> serverUrl, Scheduler& scheduler = Scheduler::system(),
                          QString name = QStringLiteral("terminal"),
                          HttpLimits limits = {.connect = std::chrono::seconds(5),
                                               .response = std::chrono::seconds(5),
                                               .read = std::chrono::seconds(5)})
        : name(std::move(name))
        , m_serverUrl(std::move(serverUrl))
        , m_scheduler(scheduler)
        , m_limits(limits) {
        makeEngine();
    }
    // As after the program was stopped and started again: a new engine with
    // nothing of the old one's memory; files and preferences stay.
    void restart() {
        // The old engine has to go first: assigning the new one alone would build it while the old
        // still lives, so two engines would briefly share the database and preferences.
        engine.reset();
        makeEngine();
    }
    // Members die in reverse order, so without the reset the private ones below would go before
    // the engine that was built from them.
    ~SyncTerminal() { engine.reset(); }

    AppDatabase& db() { return *database.read(); }
    void exec(const QString& sql, const QVariantList& params = {}) {
        db().customStatement(sql, params).waitForFinished();
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        const auto rows = db().customSelect(sql, params).result();
        // The marker tells a query without rows apart from a row whose first column is null.
        return rows.isEmpty() ? QVariant(QStringLiteral("<no row>")) : rows.first().value(0);
    }
    // One whole run; false when it did not end in time.
    bool run(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        bool done = false;
        auto task = runTo(done);
        return waitUntil([&] { return done; }, timeout);
    }
    template <typename T>
    std::optional<T> await(QCoro::Task<T> task, std::exception_ptr* failure = nullptr) {
        // Stays empty both when the task throws and when 30 seconds pass; a passed `failure` is
        // set in the first case alone.
        std::optional<T> out;
        bool done = false;
        auto waiting = into(std::move(task), out, done, failure);
        waitUntil([&] { return done; }, std::chrono::seconds(30));
        return out;
    }
    // Empty when the task completed; else what it threw (or a time-out note).
    QString awaitVoid(QCoro::Task<void> task) {
        std::exception_ptr failure;
        bool done = false;
        auto waiting = intoVoid(std::move(task), done, &failure);
        if (!waitUntil([&] { return done; }, std::chrono::seconds(30))) return QStringLiteral("timed out");
        if (!failure) return {};
        // A failure that is not a std::exception passes through to the caller, since no handler
        // here takes it.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    // Whether `failure` is an exception of type E.
    template <typename E>
    static bool failedWith(std::exception_ptr failure) {
        // A null pointer means nothing was thrown, and rethrowing it would be undefined.
        if (!failure) return false;
        try {
            std::rethrow_exception(failure);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    static QString what(std::exception_ptr failure) {
        if (!failure) return {};
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    void dumpLog() const {
        for (const QString& line : lines)
            std::cerr << "  " << name.toStdString() << ": " << line.toStdString() << '\n';
    }

    QString name;
    QTemporaryDir dir;
    FakeClock clock;
    FakePreferenceStore preferences;
    QStringList lines;
    // The clock, folder and preferences handed to the database are declared above it, so they are
    // destroyed after it.
    SyncEngine::DatabaseProvider database{"database", [this](ProviderRef&) {
                                              auto db = std::make_shared<AppDatabase>("quorvane.db", clock,
                                                                                      dir.path());
                                              db->setPreferenceStore(&preferences);
                                              return db;
                                          }};
    std::unique_ptr<SyncEngine> engine;

private:
    std::function<QString()> m_serverUrl;
    Scheduler& m_scheduler;
    HttpLimits m_limits;

    void makeEngine() {
        engine = std::make_unique<SyncEngine>(SyncEngine::Dependencies{
            .database = &database,
            .clock = &clock,
            .scheduler = &m_scheduler,
            .preferences = &preferences,
            .appType = "restaurant",
            .steps =
                [this](AppDatabase& db) {
                    // Built for the database given, with the terminal's own scheduler and limits;
                    // the steps log to the same list as the engine.
                    return std::make_unique<CloudSyncRunSteps>(
                        db, m_scheduler, "restaurant", m_limits,
                        [this](const QString& line) { lines << line; });
                },
            .serverUrl = m_serverUrl,
            .log = [this](const QString& line) { lines << line; },
        });
    }
    QCoro::Task<void> runTo(bool& done) {
        co_await engine->runOnce();
        done = true;
    }
    static QCoro::Task<void> intoVoid(QCoro::Task<void> task, bool& done, std::exception_ptr* failure) {
        try {
            co_await std::move(task);
        } catch (...) {
            *failure = std::current_exception();
        }
        // Set after a throw too, so a failing task ends the wait at once and not at the time-out.
        done = true;
    }
    template <typename T>
    static QCoro::Task<void> into(QCoro::Task<T> task, std::optional<T>& out, bool& done,
                                  std::exception_ptr* failure) {
        try {
            out = co_await std::move(task);
        } catch (...) {
            if (failure) *failure = std::current_exception();
        }
        done = true;
    }
};

} // namespace quorvane::test
