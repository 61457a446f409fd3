#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

using namespace quorvane;
using quorvane::bench::LargeStore;
using quorvane::bench::LargeStoreSize;

namespace {

// Sales with two items and one payment split each, all of one business, the
// way a till that was offline for a while (or a whole store marked pending)
// looks to the sync engine. Amounts are written as hundredths or as amounts.
void fillSales(SqlConnection& c, int sales, bool amounts) {
    c.transaction([&](SqlConnection& tx) {
        const QVariant price = amounts ? QVariant(2.5) : QVariant::fromValue<qint64>(250);
        const QVariant total = amounts ? QVariant(5.0) : QVariant::fromValue<qint64>(500);
        for (int i = 0; i < sales; ++i) {
            const QString sale = QStringLiteral("sale-%1").arg(i);
            tx.execute(
                QStringLiteral(
                    "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, "
                    "created_at, device_id, device_code, device_sequence, sale_number) "
                    "VALUES (?, 'b1', ?, ?, 'Cash', 1700000000, 'd1', 'T1', ?, ?)"),
                {sale, total, total, i + 1, QStringLiteral("QV-T1-%1").arg(i + 1, 5, 10, QLatin1Char('0'))});
            tx.execute(QStringLiteral("INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) "
                                      "VALUES (?, ?, 'Cash', ?)"),
                       {sale + QStringLiteral("-split"), sale, total});
            for (int item = 0; item < 2; ++item) {
                tx.execute(
                    QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total) "
                                   "VALUES (?, ?, 'p1', 1, ?, ?)"),
                    {sale + QStringLiteral("-item%1").arg(item), sale, price, price});
            }
        }
    });
}

} // namespace

// The engine reads the push list before and after every push of a business.
static void BM_PendingSyncRowsForBusiness(benchmark::State& state) {
    QTemporaryDir dir;
    AppDatabase db(QStringLiteral("bench.db"), Clock::system(), dir.path());
    db.run([&](SqlConnection& c) {
          c.execute(QStringLiteral("INSERT INTO businesses (id, name, created_at) VALUES ('b1', 'Shop', 0)"));
          c.execute(
              QStringLiteral("INSERT INTO businesses (id, name, created_at) VALUES ('b2', 'Other', 0)"));
          fillSales(c, int(state.range(0)), false);
      }).waitForFinished();
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = db.async(&SyncDao::pendingSyncRowsForBusiness, QStringLiteral("b1")).result().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PendingSyncRowsForBusiness)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The engine counts what waits before and after every run, and the settings
// screen shows it: here with a year of trade waiting (or a small shop's), and
// beside it the raw work, every waiting row of each table counted by SQLite
// alone, without finding its business. The engine counts right after it has
// marked rows, which empties every other connection's page cache, so a write
// from another connection comes before each count.
class CountedStore {
public:
    explicit CountedStore(bool year)
        : m_store(year ? LargeStoreSize{} : LargeStoreSize{.products = 500, .sales = 1'000}) {
        sqlite3_open_v2(m_store.filePath().toUtf8().constData(), &m_writer, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~CountedStore() { sqlite3_close(m_writer); }
    LargeStore& store() { return m_store; }
    void write() { bench::rawExec(m_writer, "UPDATE businesses SET name = name || ''"); }

private:
    LargeStore m_store;
    sqlite3* m_writer = nullptr;
};

static void BM_PendingSyncCountsForBusiness(benchmark::State& state) {
    CountedStore counted(state.range(0) != 0);
    AppDatabase& db = counted.store().database();
    PendingSyncCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        counted.write();
        state.ResumeTiming();
        counts = db.async(&SyncDao::pendingSyncCountsForBusiness, counted.store().businessId()).result();
        benchmark::DoNotOptimize(counts);
    }
    state.counters["rows"] = double(counts.total);
}
BENCHMARK(BM_PendingSyncCountsForBusiness)
    ->ArgName("year")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_PendingSyncCountsRaw(benchmark::State& state) {
    CountedStore counted(state.range(0) != 0);
    sqlite3* db = nullptr;
    sqlite3_open_v2(counted.store().filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::unique_ptr<bench::RawStatement>> statements;
    for (const char* table :
         {"businesses", "business_devices", "payment_methods", "categories", "restaurant_tables", "products",
          "staff_users", "customers", "sales", "sale_payment_splits", "sale_items", "stock_adjustments",
          "expenses", "sync_tombstones"}) {
        statements.push_back(std::make_unique<bench::RawStatement>(
            db, (QByteArray("SELECT COUNT(*), COALESCE(SUM(sync_status = 'failed'), 0) FROM ") + table +
                 " WHERE sync_status IN ('pending', 'failed')")
                    .constData()));
    }
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        counted.write();
        state.ResumeTiming();
        rows = 0;
        bench::rawExec(db, "BEGIN");
        for (const auto& statement : statements) {
            if (statement->step()) rows += sqlite3_column_int64(statement->get(), 0);
            statement->reset();
        }
        bench::rawExec(db, "COMMIT");
        benchmark::DoNotOptimize(rows);
    }
    statements.clear();
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PendingSyncCountsRaw)
    ->ArgName("year")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// First start after updating from a release that stored amounts: every money
// column of every sale is rebuilt in hundredths before the first screen shows.
static void BM_UpgradeStoreWithAmounts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.sqlite"));
    {
        QFile script(QFileInfo(QStringLiteral(__FILE__))
                         .dir()
                         .filePath(QStringLiteral("../tests/data/migrations/store_v24.sql")));
        if (!script.open(QIODevice::ReadOnly)) {
            state.SkipWithError("store_v24.sql not found");
            return;
        }
        SqlConnection c(original);
        c.execute(QString::fromUtf8(script.readAll()));
        c.execute(
            QStringLiteral("DELETE FROM sale_items; DELETE FROM sale_payment_splits; DELETE FROM sales;"));
        fillSales(c, int(state.range(0)), true);
    }
    const QString target = dir.filePath(QStringLiteral("bench.db.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        QFile::copy(original, target);
        state.ResumeTiming();
        AppDatabase db(QStringLiteral("bench.db"), Clock::system(), dir.path());
        benchmark::DoNotOptimize(db.customSelect(QStringLiteral("PRAGMA user_version")).result());
    }
}
BENCHMARK(BM_UpgradeStoreWithAmounts)
    ->Arg(1'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
