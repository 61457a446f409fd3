#include "core/database/app_database.h"
#include "core/state/clock.h"
#include "core/state/provider.h"
#include "core/sync/sync_engine.h"
#include "platform/preference_store.h"
#include "support/bench_main.h"
#include "support/fake_cloud_server.h"
#include "support/memory_preferences.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace quorvane;
using quorvane::test::FakeCloudServer;

namespace {

using bench::MemoryPreferences;

QCoro::Task<void> runTo(SyncEngine& engine, bool& done) {
    co_await engine.runOnce();
    done = true;
}

template <typename Done>
void spinUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A store with `businesses` businesses that sync, their own rows synced, and
// `pending` pending categories in the first one; an engine over it that uses
// the steps that send nothing, so a run is the loop's own work plus the
// health reports to the fake server.
struct Bench {
    explicit Bench(int businesses, int pending) {
        server.setDefaultAnswer({.status = 200, .body = R"({"ok":true})"});
        database.read()
            ->run([&](SqlConnection& c) {
                c.transaction([&](SqlConnection& tx) {
                    for (int b = 0; b < businesses; ++b) {
                        tx.execute("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, "
                                   "sync_status) VALUES (?, 'Shop', 0, 1, ?, 'synced')",
                                   {QStringLiteral("b%1").arg(b), QStringLiteral("K7Q2M%1").arg(b)});
                    }
                    for (int i = 0; i < pending; ++i) {
                        tx.execute("INSERT INTO categories (id, business_id, name, icon_name, created_at) "
                                   "VALUES (?, 'b0', ?, 'box', 0)",
                                   {QStringLiteral("c%1").arg(i), QString::number(i)});
                    }
                });
            })
            .waitForFinished();
        engine = std::make_unique<SyncEngine>(SyncEngine::Dependencies{
            .database = &database,
            .clock = &Clock::system(),
            .scheduler = &Scheduler::system(),
            .preferences = &preferences,
            .appType = "restaurant",
            .serverUrl = [this] { return server.baseUrl(); },
            .log = [](const QString&) {},
        });
    }

    void runOnce() {
        bool done = false;
        auto run = runTo(*engine, done);
        spinUntil([&] { return done; });
    }

    QString filePath() const { return dir.filePath("bench.db.sqlite"); }

    QTemporaryDir dir;
    MemoryPreferences preferences;
    FakeCloudServer server;
    SyncEngine::DatabaseProvider database{"database", [this](ProviderRef&) {
                                              auto db = std::make_shared<AppDatabase>(
                                                  "bench.db", Clock::system(), dir.path());
                                              db->setPreferenceStore(&preferences);
                                              return db;
                                          }};
    std::unique_ptr<SyncEngine> engine;
};

// Reads every row of a select through the SQLite C API.
qint64 rawSelect(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    qint64 cells = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
            ++cells;
        }
    }
    sqlite3_finalize(statement);
    return cells;
}

// The raw HTTP part of a run: one JSON POST, its answer read.
void rawPost(QNetworkAccessManager& manager, const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
    QNetworkReply* reply = manager.post(
        request, QJsonDocument(QJsonObject{{"sync_code", "K7Q2M0"}}).toJson(QJsonDocument::Compact));
    spinUntil([reply] { return reply->isFinished(); });
    benchmark::DoNotOptimize(reply->readAll());
    reply->deleteLater();
}

} // namespace

// A run with nothing to push: three businesses, each pulled (nothing) and
// reported to the fake server. The goal is well under 50 ms.
static void BM_IdleRunThreeBusinesses(benchmark::State& state) {
    Bench bench(3, 0);
    bench.runOnce();
    for (auto _ : state)
        bench.runOnce();
}
BENCHMARK(BM_IdleRunThreeBusinesses)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its raw twin: the business list and each business's pending counts read
// straight from SQLite, and the three reports posted on one client.
static void BM_IdleRunThreeBusinessesRaw(benchmark::State& state) {
    Bench bench(3, 0);
    bench.engine.reset();
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QNetworkAccessManager manager;
    const QString url = bench.server.baseUrl() + "/sync_health_report.php";
    for (auto _ : state) {
        rawSelect(db, "SELECT * FROM businesses");
        for (int b = 0; b < 3; ++b) {
            rawSelect(db, "SELECT COUNT(*) FROM categories WHERE business_id = 'b0' AND sync_status IN "
                          "('pending', 'failed')");
            rawPost(manager, url);
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_IdleRunThreeBusinessesRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// A run over 40,000 pending rows: one read of the rows for the batches (600
// sent), and counts only for the checks after the push and the health report.
static void BM_RunWithFortyThousandPendingRows(benchmark::State& state) {
    Bench bench(1, 40'000);
    bench.runOnce();
    for (auto _ : state)
        bench.runOnce();
}
BENCHMARK(BM_RunWithFortyThousandPendingRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its raw twin: the 40,000 rows read once with their columns.
static void BM_RunWithFortyThousandPendingRowsRaw(benchmark::State& state) {
    Bench bench(1, 40'000);
    bench.engine.reset();
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawSelect(db,
                                           "SELECT id, business_id, name, icon_name, created_at, sync_status "
                                           "FROM categories WHERE business_id = 'b0' AND sync_status IN "
                                           "('pending', 'failed')"));
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RunWithFortyThousandPendingRowsRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
