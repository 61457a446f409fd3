// A shop that has traded a year switches online sync on: its whole history
// goes up to the stand-in server, which runs in a process of its own as the
// real one would, and the run then checks the server's copy of the business
// once against its own. Beside it, the raw work: the same rows read straight
// from SQLite, the same batches posted straight to the server, and the
// server's copy fetched straight and parsed whole or read through.
//
//   year_upload_bench --benchmark_filter=tenths:10   the year store (about 862,000 rows)
//   year_upload_bench --benchmark_filter=tenths:1    a tenth of it
#include "core/database/app_database.h"
#include "core/state/clock.h"
#include "core/state/provider.h"
#include "core/sync/cloud_sync_run_steps.h"
#include "core/sync/sync_engine.h"
#include "platform/preference_store.h"
#include "support/bench_main.h"
#include "support/fake_cloud_server.h"
#include "support/memory_preferences.h"
#include "support/process_cost.h"
#include "year_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include <time.h>

using namespace quorvane;
using namespace quorvane::bench;
using quorvane::test::FakeCloudServer;

namespace {

const QString kCode = QStringLiteral("K7Q2M9AB2C");

// The tables and columns the push sends, with how each finds its business.
struct RawSource {
    const char* table;
    const char* sql;
};
constexpr RawSource kRawSources[] = {
    {"business_devices", "SELECT * FROM business_devices WHERE sync_status IN ('pending', 'failed')"},
    {"categories", "SELECT * FROM categories WHERE sync_status IN ('pending', 'failed')"},
    {"customers", "SELECT * FROM customers WHERE sync_status IN ('pending', 'failed')"},
    {"expenses", "SELECT * FROM expenses WHERE sync_status IN ('pending', 'failed')"},
    {"payment_methods", "SELECT * FROM payment_methods WHERE sync_status IN ('pending', 'failed')"},
    {"products", "SELECT * FROM products WHERE sync_status IN ('pending', 'failed')"},
    {"restaurant_tables", "SELECT * FROM restaurant_tables WHERE sync_status IN ('pending', 'failed')"},
    {"sale_items", "SELECT si.*, s.business_id FROM sale_items si JOIN sales s ON s.id = si.sale_id WHERE "
                   "si.sync_status IN ('pending', 'failed')"},
    {"sale_payment_splits", "SELECT p.*, s.business_id FROM sale_payment_splits p JOIN sales s ON "
                            "s.id = p.sale_id WHERE p.sync_status IN ('pending', 'failed')"},
    {"sales", "SELECT * FROM sales WHERE sync_status IN ('pending', 'failed')"},
    {"staff_users", "SELECT * FROM staff_users WHERE sync_status IN ('pending', 'failed')"},
    {"stock_adjustments", "SELECT * FROM stock_adjustments WHERE sync_status IN ('pending', 'failed')"},
};

// With UPLOAD_LOG set, the engine's and the steps' lines and the window
// thread's long waits go to standard error, timed from the first.
void trace(const QString& line) {
    static const bool on = qEnvironmentVariableIsSet("UPLOAD_LOG");
    static QElapsedTimer since;
    if (!on) return;
    if (!since.isValid()) since.start();
    std::fprintf(stderr, "%8lld %s\n", since.elapsed(), qPrintable(line.left(160)));
}

// Names what the window thread ran when one of its tasks took long: the
// receiver's class and the event's type, with the depth of nesting.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        static const bool on = qEnvironmentVariableIsSet("UPLOAD_LOG");
        if (!on || QThread::currentThread() != thread()) return QCoreApplication::notify(receiver, event);
        const QByteArray name = receiver->metaObject()->className();
        const int type = event->type();
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuBefore = threadCpuNs();
        ++m_depth;
        const bool done = QCoreApplication::notify(receiver, event);
        --m_depth;
        // Little CPU in a long task: it waited (the disk, a lock, the machine).
        if (const qint64 ms = timer.elapsed(); ms > 50)
            trace(QStringLiteral("task %1 ms (cpu %2 ms): %3 event %4 depth %5")
                      .arg(ms)
                      .arg((threadCpuNs() - cpuBefore) / 1'000'000)
                      .arg(QString::fromLatin1(name))
                      .arg(type)
                      .arg(m_depth));
        return done;
    }

private:
    static qint64 threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    int m_depth = 0;
};

// The stand-in server in a child process: its store of a year's rows and its
// work stay out of the program's memory and thread.
class ServerProcess {
public:
    ServerProcess() {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
        if (!m_process.waitForReadyRead(10'000)) throw std::runtime_error("the server did not start");
        m_url = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~ServerProcess() {
        m_process.kill();
        m_process.waitForFinished();
    }
    const QString& url() const { return m_url; }

private:
    QProcess m_process;
    QString m_url;
};

// A year of trade in the retail edition, written fresh for each measurement
// since the upload marks it; sized down for a fraction.
struct UploadStore {
    explicit UploadStore(int tenths) {
        YearStoreOptions options;
        options.dataDir = dir.path();
        options.restaurant = false;
        options.products = options.products * tenths / 10;
        options.sales = options.sales * tenths / 10;
        options.customers = options.customers * tenths / 10;
        options.expenses = options.expenses * tenths / 10;
        options.manualAdjustments = options.manualAdjustments * tenths / 10;
        const YearStoreSummary summary = writeYearStore(options);
        file = summary.databaseFiles.value(0);
        sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        rawExec("UPDATE businesses SET sync_enabled = 1, sync_code = 'K7Q2M9AB2C'");
        // As a store from before the indexes over the waiting rows: the
        // program's first open builds them, and that is timed.
        for (const char* table : kTables) {
            rawExec(QByteArray("DROP INDEX IF EXISTS idx_").append(table).append("_waiting").constData());
        }
        waiting = countWaiting();
    }
    ~UploadStore() { sqlite3_close(raw); }

    void rawExec(const char* sql) {
        if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(raw));
    }
    qint64 countWaiting() {
        qint64 rows = 0;
        for (const char* table : kTables) {
            const QByteArray sql =
                QByteArray("SELECT COUNT(*) FROM ") + table + " WHERE sync_status IN ('pending', 'failed')";
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(raw, sql.constData(), -1, &statement, nullptr);
            if (sqlite3_step(statement) == SQLITE_ROW) rows += sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
        return rows;
    }
    static constexpr const char* kTables[] = {
        "businesses",      "business_devices", "categories",        "customers",  "expenses",
        "payment_methods", "products",         "restaurant_tables", "sale_items", "sale_payment_splits",
        "sales",           "staff_users",      "stock_adjustments"};

    QTemporaryDir dir;
    QString file;
    sqlite3* raw = nullptr;
    qint64 waiting = 0;
};

// How long the thread it runs on was kept from its events: the longest gap
// between the ticks of a short timer, less the tick.
class StallWatch {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTick);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0) m_longest = std::max(m_longest, now - m_last - kTick * 1'000'000LL);
            if (m_last >= 0 && now - m_last > 50'000'000)
                trace(QStringLiteral("window thread held %1 ms").arg((now - m_last) / 1'000'000));
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    static constexpr int kTick = 2;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};

// Switches sync on for the store and lets the engine run as in the program
// until nothing waits; gives the seconds to the last row.
void uploadWithTheEngine(benchmark::State& state, int tenths) {
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<UploadStore>(tenths);
        ServerProcess server;
        MemoryPreferences preferences;
        const QString folder = QFileInfo(store->file).absolutePath();
        const QString name = QFileInfo(store->file).completeBaseName();
        SyncEngine::DatabaseProvider database{"database", [&](ProviderRef&) {
                                                  auto db = std::make_shared<AppDatabase>(
                                                      name, Clock::system(), folder);
                                                  db->setPreferenceStore(&preferences);
                                                  return db;
                                              }};
        // The first open builds what an upgraded store gains, as the program's first start would.
        QElapsedTimer opening;
        opening.start();
        database.read()->run([](SqlConnection&) {}).waitForFinished();
        const double openSeconds = double(opening.nsecsElapsed()) / 1e9;
        int runsEnded = 0;
        qint64 reconciledNs = -1;
        QElapsedTimer clock;
        auto engine = std::make_unique<SyncEngine>(SyncEngine::Dependencies{
            .database = &database,
            .clock = &Clock::system(),
            .scheduler = &Scheduler::system(),
            .preferences = &preferences,
            .appType = "",
            .steps =
                [&](AppDatabase& db) {
                    return std::make_unique<CloudSyncRunSteps>(
                        db, Scheduler::system(), "", HttpLimits{}, [&](const QString& line) {
                            trace(line);
                            if (line.startsWith(QLatin1String("Completed v11 snapshot reconciliation")))
                                reconciledNs = clock.nsecsElapsed();
                        });
                },
            .serverUrl = [&server] { return server.url(); },
            .log =
                [&runsEnded](const QString& line) {
                    trace(line);
                    if (line.startsWith(QLatin1String("Sync run completed")) ||
                        line.startsWith(QLatin1String("Sync run finished")) ||
                        line.startsWith(QLatin1String("Sync run failed")))
                        ++runsEnded;
                },
        });
        const double rssBefore = rssMb();
        resetPeak();
        StallWatch stalls;
        state.ResumeTiming();

        clock.start();
        engine->start();
        // A raw count on the benchmark's own connection twice a second, on a
        // thread of its own so that it holds neither the program's threads
        // nor its time.
        std::atomic<qint64> lastRowNs{-1};
        std::thread poll([&] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (store->countWaiting() > 0) continue;
                lastRowNs = clock.nsecsElapsed();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
                return;
            }
        });
        while (lastRowNs < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        poll.join();
        const double seconds = double(lastRowNs) / 1e9;
        const double longest = stalls.longestMs();
        const double peak = peakMb() - rssBefore;
        // What the run does once everything is up (it checks the server's
        // copy of the business once) is told apart.
        const int runsToLastRow = runsEnded;
        while (reconciledNs < 0 && runsEnded == runsToLastRow)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double reconciled = double(reconciledNs - lastRowNs) / 1e9;
        const double reconcilePeak = peakMb() - rssBefore;
        const double reconcileLongest = stalls.longestMs();
        while (runsEnded == runsToLastRow)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double runEnd = double(clock.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        state.counters["rows"] = double(store->waiting);
        state.counters["rows_per_s"] = double(store->waiting) / seconds;
        state.counters["to_last_row_s"] = seconds;
        state.counters["runs"] = runsToLastRow + 1;
        state.counters["first_open_s"] = openSeconds;
        state.counters["peak_above_start_mb"] = peak;
        state.counters["longest_main_task_ms"] = longest;
        state.counters["then_reconciled_s"] = reconciledNs < 0 ? -1 : reconciled;
        state.counters["with_reconcile_peak_mb"] = reconcilePeak;
        state.counters["with_reconcile_longest_ms"] = reconcileLongest;
        state.counters["then_run_end_s"] = runEnd - seconds;
        state.counters["with_run_end_peak_mb"] = peakMb() - rssBefore;
        state.counters["with_run_end_longest_ms"] = stalls.longestMs();
        engine.reset();
        state.ResumeTiming();
    }
}

// Its raw twins: every waiting row read with SQLite's C API; and the same
// rows in batches of the engine's size posted one after the other on one
// client, the seed first, bodies built beside the posts but not timed.
void readAndPostRaw(benchmark::State& state, int tenths) {
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<UploadStore>(tenths);
        ServerProcess server;
        QNetworkAccessManager manager;
        const QUrl url(server.url() + QStringLiteral("/sync_push.php"));
        qint64 postNs = 0;
        int posts = 0;
        const auto post = [&](const QJsonArray& records) {
            const QByteArray body = QJsonDocument(QJsonObject{{"sync_code", kCode},
                                                              {"device_id", "raw"},
                                                              {"app_type", ""},
                                                              {"records", records}})
                                        .toJson(QJsonDocument::Compact);
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
            request.setRawHeader("X-Quorvane-Sync-Code", kCode.toUtf8());
            QElapsedTimer timer;
            timer.start();
            QNetworkReply* reply = manager.post(request, body);
            while (!reply->isFinished())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            postNs += timer.nsecsElapsed();
            ++posts;
            if (reply->error() != QNetworkReply::NoError) throw std::runtime_error("a raw post failed");
            reply->deleteLater();
        };
        state.ResumeTiming();

        // The read alone: every column of every waiting row fetched.
        QElapsedTimer readClock;
        readClock.start();
        qint64 rows = 0;
        for (const RawSource& source : kRawSources) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(store->raw, source.sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int i = 0; i < sqlite3_column_count(statement); ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
            }
            sqlite3_finalize(statement);
        }
        const qint64 readNs = readClock.nsecsElapsed();

        // The posts: each body is built between them, untimed.
        QJsonArray batch;
        const auto send = [&](const char* table, const char* sql) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(store->raw, sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QJsonObject payload;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const QString column = QString::fromUtf8(sqlite3_column_name(statement, i));
                    switch (sqlite3_column_type(statement, i)) {
                    case SQLITE_INTEGER:
                        payload.insert(column, qint64(sqlite3_column_int64(statement, i)));
                        break;
                    case SQLITE_FLOAT:
                        payload.insert(column, sqlite3_column_double(statement, i));
                        break;
                    case SQLITE_NULL:
                        payload.insert(column, QJsonValue::Null);
                        break;
                    default:
                        payload.insert(column, QString::fromUtf8(reinterpret_cast<const char*>(
                                                   sqlite3_column_text(statement, i))));
                    }
                }
                batch.append(QJsonObject{{"table", table},
                                         {"row_id", payload.value("id")},
                                         {"op", "upsert"},
                                         {"payload", payload}});
                if (batch.size() == SyncEngine::kBatchSize) {
                    post(batch);
                    batch = {};
                }
            }
            sqlite3_finalize(statement);
        };
        send("businesses", "SELECT * FROM businesses");
        post(batch); // the seed
        batch = {};
        for (const RawSource& source : kRawSources)
            send(source.table, source.sql);
        if (!batch.isEmpty()) post(batch);

        // The server's copy of the business, fetched whole, then parsed whole
        // as one document and read through byte by byte.
        QNetworkRequest exportRequest(QUrl(server.url() + QStringLiteral("/export_business.php?app_type=")));
        exportRequest.setRawHeader("X-Quorvane-Sync-Code", kCode.toUtf8());
        const double rssBeforeExport = rssMb();
        resetPeak();
        QElapsedTimer exportClock;
        exportClock.start();
        QNetworkReply* exported = manager.get(exportRequest);
        while (!exported->isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QByteArray body = exported->readAll();
        exported->deleteLater();
        const qint64 getNs = exportClock.nsecsElapsed();
        exportClock.restart();
        qint64 parsedRows = 0;
        {
            const QJsonDocument document = QJsonDocument::fromJson(body);
            for (const QJsonValue& table : document.object().value("tables").toObject())
                parsedRows += table.toArray().size();
        }
        const qint64 parseNs = exportClock.nsecsElapsed();
        const double parsePeak = peakMb() - rssBeforeExport;
        exportClock.restart();
        qint64 braces = 0;
        for (const char c : body)
            braces += c == '{';
        benchmark::DoNotOptimize(braces);
        const qint64 scanNs = exportClock.nsecsElapsed();

        state.counters["rows"] = double(rows + 1);
        state.counters["raw_export_mb"] = double(body.size()) / 1e6;
        state.counters["raw_export_rows"] = double(parsedRows);
        state.counters["raw_export_get_s"] = double(getNs) / 1e9;
        state.counters["raw_export_parse_s"] = double(parseNs) / 1e9;
        state.counters["raw_export_whole_peak_mb"] = parsePeak;
        state.counters["raw_export_scan_s"] = double(scanNs) / 1e9;
        state.counters["raw_read_s"] = double(readNs) / 1e9;
        state.counters["server_takes_s"] = double(postNs) / 1e9;
        state.counters["posts"] = posts;
    }
}

} // namespace

// The year in tenths: 10 is the whole of it, 50,000 products and 100,000
// sales with all that goes with them; smaller shares for a run before the
// pages came, whose cost grew with the square of the history.
static void yearShares(benchmark::internal::Benchmark* b) {
    b->ArgName("tenths")->Arg(1)->Arg(2)->Arg(10)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
}

static void BM_UploadEngine(benchmark::State& state) {
    uploadWithTheEngine(state, int(state.range(0)));
}
BENCHMARK(BM_UploadEngine)->Apply(yearShares);

static void BM_UploadRaw(benchmark::State& state) {
    readAndPostRaw(state, int(state.range(0)));
}
BENCHMARK(BM_UploadRaw)->Apply(yearShares);

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        FakeCloudServer server(FakeCloudServer::Mode::store);
        server.startNewHistory();
        server.setRecording(false);
        QTextStream(stdout) << server.baseUrl() << Qt::endl;
        return app.exec();
    }
    return runBenchmarks<TimedApplication>(argc, argv);
}
