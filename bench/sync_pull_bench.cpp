/*
 * Times how long a terminal takes to pull changes, to restore a snapshot and to pass a price on to
 * a second terminal, with a fake cloud server at the other end. Each measured benchmark is
 * followed by a raw twin that makes its requests and writes with plain Qt networking and SQLite,
 * so the gap between the two is the cost of the program's own layers. PullBench and TwoTerminals
 * seed the server and the database files before the clock starts. Replies arrive through this
 * thread's event loop, so waits for them go through spinUntil.
 */
#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sql/sql_connection.h"
#include "core/state/scheduler.h"
#include "core/sync/sync_pull.h"
#include "support/bench_main.h"
#include "support/fake_cloud_server.h"
#include "support/sync_terminal.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace quorvane;
using quorvane::test::FakeCloudServer;
using quorvane::test::SyncTerminal;

namespace {

// Changes are numbered from 1, so this is also the cursor of the last one, and the pull benchmark
// stops on it.
constexpr int kRows = 10'000;
const QString kCode = QStringLiteral("K7Q2M9AB2C");

// Runs this thread's event loop until done answers true. The 5 ms limit hands control back so that
// done is asked again even when no event came. There is no overall limit, so a condition that is
// never met waits forever.
template <typename Done>
void spinUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Prices are decimal amounts on the wire and hundredths in the database: 12.5 here is stored as
// 1250 and 7.25 as 725.
QJsonObject productRow(int i) {
    return {{"id", QStringLiteral("p%1").arg(i)},
            {"business_id", "biz"},
            {"name", QStringLiteral("Product %1").arg(i)},
            {"price", 12.5},
            {"cost_price", 7.25},
            {"sku", QStringLiteral("SKU-%1").arg(i)},
            {"is_available", 1},
            {"created_at", 1700000000},
            {"updated_at", 1700000000}};
}

// A server holding a business whose other terminal made 10,000 product
// changes, and a terminal with only the business row that pulls them.
struct PullBench {
    PullBench() {
        FakeCloudServer::StoredBusiness& store = server.businessFor(kCode);
        store.businessId = "biz";
        // The business is a stored row without a change entry, so the change list holds products
        // and nothing else.
        store.rows.insert({"businesses", "biz"},
                          QJsonObject{{"id", "biz"}, {"name", "Cafe"}, {"created_at", 1700000000}});
        // Row i gets cursor i + 1: p0 is change 1 and p9999 is change 10,000. The changes carry
        // the id other-device, which differs from the bench device that pulls them.
        for (int i = 0; i < kRows; ++i) {
            const QJsonObject row = productRow(i);
            store.rows.insert({"products", row.value("id").toString()}, row);
            store.changes << FakeCloudServer::Change{i + 1,    "products", row.value("id").toString(),
                                                     "upsert", row,        "other-device"};
        }
        terminal.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, sync_status) "
                      "VALUES ('biz', 'Cafe', 0, 1, ?, 'synced')",
                      {kCode});
    }
    // Both steps are needed between iterations. With the cursor left at 10,000 the pull loop would
    // not run at all, and with the products left the pull would meet existing rows instead of
    // writing new ones. Waiting keeps the captured reference valid and the cleanup out of the
    // timed part.
    void reset() {
        AppDatabase& db = terminal.db();
        db.run([&db](SqlConnection& c) {
              c.execute("DELETE FROM products");
              db.syncDao().updatePullCursorForBusiness(c, "biz", 0, std::nullopt);
          }).waitForFinished();
    }
    qint64 cursor() {
        return terminal.db().async(&SyncDao::lastPulledCursorForBusiness, QStringLiteral("biz")).result();
    }
    QString filePath() const { return terminal.dir.filePath("quorvane.db.sqlite"); }

    // Declared before the terminal, which asks it for its address, and so destroyed after it. The
    // lambda captures this, so a PullBench must stay where it was built.
    FakeCloudServer server{FakeCloudServer::Mode::store};
    SyncTerminal terminal{[this] { return server.baseUrl(); }};
};

// The coroutine frame owns business, which is taken by value; pull and done are references and
// must outlive the call. The flag is set once the whole pull has ended, which is what spinUntil
// waits for.
QCoro::Task<void> pullTo(SyncPull& pull, SyncBusinessContext business, bool& done) {
    co_await pull.pullBusinessChanges(std::move(business));
    done = true;
}

// The raw twin's rows: the same pages fetched, their products inserted with
// one prepared statement, one transaction per page, on the same file.
void rawPullAndInsert(sqlite3* db, const QString& baseUrl, QNetworkAccessManager& manager) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO products (id, business_id, name, price, cost_price, sku, is_available, "
                       "created_at, updated_at, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'synced') "
                       "ON CONFLICT(id) DO UPDATE SET name = excluded.name, price = excluded.price",
                       -1, &insert, nullptr);
    qint64 after = 0;
    // Fetches until a page comes back empty. At 400 changes a page, 10,000 changes take 25 full
    // pages and a 26th request that finds nothing. An answer that is not JSON parses to an empty
    // object and ends the loop too.
    for (;;) {
        QNetworkRequest request(QUrl(
            baseUrl +
            QStringLiteral("/sync_pull.php?after_cursor=%1&limit=%2").arg(after).arg(SyncPull::kPageSize)));
        request.setRawHeader("X-Quorvane-Sync-Code", kCode.toUtf8());
        QNetworkReply* reply = manager.get(request);
        spinUntil([reply] { return reply->isFinished(); });
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        const QJsonArray changes = answer.value("changes").toArray();
        if (changes.isEmpty()) break;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const QJsonValue& change : changes) {
            const QJsonObject p = change.toObject().value("payload").toObject();
            const QByteArray id = p.value("id").toString().toUtf8();
            const QByteArray business = p.value("business_id").toString().toUtf8();
            const QByteArray name = p.value("name").toString().toUtf8();
            const QByteArray sku = p.value("sku").toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, so the byte arrays may go at the end of
            // this turn while the statement still holds its bindings.
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, business.constData(), int(business.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            // Rounded rather than cut, because a decimal price times 100 can land just under the
            // whole number: 0.29 * 100 gives 28.999999999999996, which has to become 29.
            sqlite3_bind_int64(insert, 4, qRound64(p.value("price").toDouble() * 100));
            sqlite3_bind_int64(insert, 5, qRound64(p.value("cost_price").toDouble() * 100));
            sqlite3_bind_text(insert, 6, sku.constData(), int(sku.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 7, p.value("is_available").toInteger());
            sqlite3_bind_int64(insert, 8, p.value("created_at").toInteger());
            sqlite3_bind_int64(insert, 9, p.value("updated_at").toInteger());
            sqlite3_step(insert);
            // SQLite refuses new bindings on a statement that was stepped and not reset. The reset
            // keeps the old values, and the next turn overwrites all nine.
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        after = qint64(answer.value("server_cursor").toDouble());
    }
    sqlite3_finalize(insert);
}

// Opens a second connection to a file that must exist already, as no create flag is given.
// synchronous belongs to the connection and not to the file, so it has to be set here for commits
// to be flushed fully. The caller owns the handle and must finalize its statements before
// sqlite3_close, which otherwise refuses.
sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

} // namespace

// 10,000 remote product changes pulled page by page (400 a request) and
// written through the checked row path, one transaction per answer, on a
// file database with synchronous=FULL. Goal: under 2 s.
static void BM_PullTenThousandRows(benchmark::State& state) {
    PullBench bench;
    SyncPull pull({.database = &bench.terminal.db(),
                   .scheduler = &Scheduler::system(),
                   .appType = "restaurant",
                   .log = [](const QString&) {}});
    const SyncBusinessContext business{
        .businessId = "biz", .deviceId = "bench", .baseUrl = bench.server.baseUrl(), .syncCode = kCode};
    int pulls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.reset();
        pulls = 0;
        state.ResumeTiming();
        // One call need not bring everything, so pulls repeat until the stored cursor reaches the
        // last change. The cursor is read inside the timed part and counts towards the result.
        while (bench.cursor() < kRows) {
            bool done = false;
            auto task = pullTo(pull, business, done);
            // done is declared outside the coroutine and this turn ends only after it is set, so
            // the coroutine never writes to a dead variable.
            spinUntil([&] { return done; });
            ++pulls;
        }
    }
    state.counters["pulls"] = pulls;
}
// Real time is reported because waiting for replies and for other threads does not show in this
// thread's CPU time. The count is fixed, so the library does not search for one.
BENCHMARK(BM_PullTenThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Its raw twin: the same pages fetched on one client and their rows
// inserted by raw SQLite into the same file.
static void BM_PullTenThousandRowsRaw(benchmark::State& state) {
    PullBench bench;
    bench.terminal.db().customSelect("SELECT 1").waitForFinished(); // the file and schema exist
    sqlite3* db = openRaw(bench.filePath());
    QNetworkAccessManager manager;
    for (auto _ : state) {
        state.PauseTiming();
        // No cursor needs resetting here, since rawPullAndInsert starts from 0 on each call.
        sqlite3_exec(db, "DELETE FROM products", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        rawPullAndInsert(db, bench.server.baseUrl(), manager);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PullTenThousandRowsRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A second terminal restoring the business's 10,000-row snapshot: one
// export, every row checked and written in one transaction, stock
// recomputed, the device claimed. Goal: under 3 s.
static void BM_RestoreTenThousandRowSnapshot(benchmark::State& state) {
    PullBench bench;
    int restored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.terminal.exec("DELETE FROM products");
        state.ResumeTiming();
        // A restore that yields no value shows as -1 in the rows counter.
        restored =
            bench.terminal.await(bench.terminal.engine->restoreBusinessFromSyncCode(kCode)).value_or(-1);
    }
    state.counters["rows"] = restored;
}
BENCHMARK(BM_RestoreTenThousandRowSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Its raw twin: the same export fetched and its products inserted by raw
// SQLite in one transaction.
static void BM_RestoreTenThousandRowSnapshotRaw(benchmark::State& state) {
    PullBench bench;
    bench.terminal.db().customSelect("SELECT 1").waitForFinished();
    sqlite3* db = openRaw(bench.filePath());
    QNetworkAccessManager manager;
    sqlite3_stmt* insert = nullptr;
    // Has no conflict clause, unlike the pull twin, so it relies on the products being deleted
    // before each iteration. It is prepared once, outside the timed loop.
    sqlite3_prepare_v2(db,
                       "INSERT INTO products (id, business_id, name, price, cost_price, sku, is_available, "
                       "created_at, updated_at, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'synced')",
                       -1, &insert, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM products", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        QNetworkRequest request(QUrl(bench.server.baseUrl() + "/export_business.php?app_type=restaurant"));
        request.setRawHeader("X-Quorvane-Sync-Code", kCode.toUtf8());
        QNetworkReply* reply = manager.get(request);
        spinUntil([reply] { return reply->isFinished(); });
        const QJsonObject snapshot = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const QJsonValue& value : snapshot.value("tables").toObject().value("products").toArray()) {
            const QJsonObject p = value.toObject();
            const QByteArray id = p.value("id").toString().toUtf8();
            const QByteArray name = p.value("name").toString().toUtf8();
            const QByteArray sku = p.value("sku").toString().toUtf8();
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            // The literal lives as long as the program, so SQLite may keep the pointer instead of
            // copying; 3 is its length in bytes.
            sqlite3_bind_text(insert, 2, "biz", 3, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 4, qRound64(p.value("price").toDouble() * 100));
            sqlite3_bind_int64(insert, 5, qRound64(p.value("cost_price").toDouble() * 100));
            sqlite3_bind_text(insert, 6, sku.constData(), int(sku.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 7, p.value("is_available").toInteger());
            sqlite3_bind_int64(insert, 8, p.value("created_at").toInteger());
            sqlite3_bind_int64(insert, 9, p.value("updated_at").toInteger());
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_RestoreTenThousandRowSnapshotRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

namespace {

// Two terminals of one business in step; a price typed on A.
struct TwoTerminals {
    TwoTerminals() {
        a.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
               "('biz', 'Cafe', 0, 1, ?)",
               {kCode});
        a.exec("INSERT INTO products (id, business_id, name, price, created_at, updated_at) VALUES "
               "('p1', 'biz', 'Tea', 250, 0, 0)");
        // A runs first so that the server has the business by the time B restores it by its code.
        // The further run of each settles what is left over, so that the timed runs start from two
        // terminals in step.
        a.run();
        b.await(b.engine->restoreBusinessFromSyncCode(kCode));
        a.run();
        b.run();
    }
    FakeCloudServer server{FakeCloudServer::Mode::store};
    SyncTerminal a{[this] { return server.baseUrl(); }};
    SyncTerminal b{[this] { return server.baseUrl(); }};
};

} // namespace

// A change made on one terminal until it is applied on the other: A's run
// pushes it, B's run pulls and applies it. Goal: under 1 s.
static void BM_PushOnOneTerminalToPullOnTheOther(benchmark::State& state) {
    TwoTerminals terminals;
    // Raised before each use, so the first iteration sends 301 and no two send the same value. The
    // check for arrival therefore cannot pass on a price left from an earlier iteration.
    int price = 300;
    for (auto _ : state) {
        terminals.a.exec("UPDATE products SET price = ? WHERE id = 'p1'", {++price});
        terminals.a.run();
        terminals.b.run();
        if (terminals.b.value("SELECT price FROM products WHERE id = 'p1'").toInt() != price)
            state.SkipWithError("the change did not arrive");
    }
}
BENCHMARK(BM_PushOnOneTerminalToPullOnTheOther)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Its raw twin: one POST of the row, one GET of the change and one UPDATE
// by raw SQLite on the other file.
static void BM_PushOnOneTerminalToPullOnTheOtherRaw(benchmark::State& state) {
    TwoTerminals terminals;
    sqlite3* db = openRaw(terminals.b.dir.filePath("quorvane.db.sqlite"));
    QNetworkAccessManager manager;
    int price = 300;
    for (auto _ : state) {
        ++price;
        QNetworkRequest post(QUrl(terminals.server.baseUrl() + "/sync_push.php"));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        post.setRawHeader("X-Quorvane-Sync-Code", kCode.toUtf8());
        // The price travels in decimal units: 301 goes out as 3.01 and is turned back into 301
        // before the UPDATE.
        const QJsonObject body{
            {"sync_code", kCode},
            {"device_id", "raw-a"},
            {"records",
             QJsonArray{QJsonObject{{"table", "products"},
                                    {"row_id", "p1"},
                                    {"op", "upsert"},
                                    {"payload", QJsonObject{{"id", "p1"}, {"price", price / 100.0}}}}}}};
        QNetworkReply* pushed = manager.post(post, QJsonDocument(body).toJson(QJsonDocument::Compact));
        spinUntil([pushed] { return pushed->isFinished(); });
        const qint64 cursor =
            qint64(QJsonDocument::fromJson(pushed->readAll()).object().value("server_cursor").toDouble());
        pushed->deleteLater();
        // The given cursor itself is excluded, so asking from one less makes the pushed change the
        // first of the page: for cursor 12 the request names 11.
        QNetworkRequest get(QUrl(terminals.server.baseUrl() +
                                 QStringLiteral("/sync_pull.php?after_cursor=%1&limit=400").arg(cursor - 1)));
        get.setRawHeader("X-Quorvane-Sync-Code", kCode.toUtf8());
        QNetworkReply* pulled = manager.get(get);
        spinUntil([pulled] { return pulled->isFinished(); });
        const QJsonObject change =
            QJsonDocument::fromJson(pulled->readAll()).object().value("changes").toArray().first().toObject();
        pulled->deleteLater();
        const QByteArray update =
            "UPDATE products SET price = " +
            QByteArray::number(qRound64(change.value("payload").toObject().value("price").toDouble() * 100)) +
            ", sync_status = 'synced' WHERE id = 'p1'";
        // No transaction is open, so this statement commits by itself with the synchronous setting
        // from openRaw.
        sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PushOnOneTerminalToPullOnTheOtherRaw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
