/*
 * Measures what writes through AppDatabase cost the calling thread: a single insert, ten inserts
 * in one transaction, and the delay until a watched list shows a committed insert. Each benchmark
 * function creates its own BenchDatabase, which puts a new file in a temporary folder and adds the
 * one business that the products belong to. The insert benchmarks block on the returned future,
 * while the watch benchmark must also run the event loop, because its results arrive there.
 */
#include "core/database/app_database.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace quorvane;

namespace {

// A database file on the working directory's disk (not a tmpfs), so commits
// pay for their real fsyncs.
struct BenchDatabase {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/database-bench-XXXXXX")};
    // Declared after dir, so the folder exists before the database opens and is removed only after
    // the database is destroyed.
    std::unique_ptr<AppDatabase> db =
        std::make_unique<AppDatabase>(QStringLiteral("bench.db"), Clock::system(), dir.path());
    QString businessId = generateUuid();

    explicit BenchDatabase(bool fullSync = true) {
        auto business = BusinessesCompanion::insert(QStringLiteral("Bench"), QDateTime::currentDateTime());
        business.id = businessId;
        db->businesses().insert(business).waitForFinished();
        if (!fullSync) db->customStatement(QStringLiteral("PRAGMA synchronous = NORMAL")).waitForFinished();
    }

    // Name and barcode follow from i, so 7 gives "Product 7" and 400000007. Callers keep counting
    // up to avoid repeating either.
    ProductsCompanion product(int i) const {
        const QDateTime now = QDateTime::currentDateTime();
        auto companion =
            ProductsCompanion::insert(businessId, QStringLiteral("Product %1").arg(i), 4.99, now, now);
        companion.barcode = std::optional<QString>(QString::number(400000000 + i));
        companion.stockQty = 25;
        return companion;
    }
};

// One product insert from the UI thread: hop to the worker, integrity check,
// insert, commit, answer.
void BM_InsertOneRow(benchmark::State& state) {
    BenchDatabase bench(state.range(0) == 1);
    int i = 0;
    for (auto _ : state)
        bench.db->products().insert(bench.product(i++)).waitForFinished();
    state.SetLabel(state.range(0) == 1 ? "synchronous=FULL" : "synchronous=NORMAL");
}
BENCHMARK(BM_InsertOneRow)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Ten rows in one transaction, the shape of a sale with its lines.
void BM_TransactionOfTenRows(benchmark::State& state) {
    BenchDatabase bench;
    int i = 0;
    for (auto _ : state) {
        // The lambda captures bench and i by reference, which holds because waitForFinished keeps
        // this frame in place until the transaction is over. The inserts take the connection c, so
        // they belong to this transaction.
        bench.db
            ->transaction([&bench, &i](SqlConnection& c) {
                for (int row = 0; row < 10; ++row)
                    bench.db->products().insert(c, bench.product(i++));
            })
            .waitForFinished();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransactionOfTenRows)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// From a write's commit being reported to the watch's new result arriving on
// the UI thread, with a watched catalogue of range(0) products.
void BM_WatchReEmissionAfterCommit(benchmark::State& state) {
    BenchDatabase bench;
    bench.db
        ->transaction([&bench, &state](SqlConnection& c) {
            for (int i = 0; i < state.range(0); ++i)
                bench.db->products().insert(c, bench.product(i));
        })
        .waitForFinished();
    QObject context;
    int emissions = 0;
    auto subscription = bench.db->products().watch(QStringLiteral("business_id = ?"), {bench.businessId},
                                                   QStringLiteral("name"), &context,
                                                   [&emissions](const QList<Product>&) { ++emissions; });
    // The watch first delivers the seeded list. That emission has to be consumed here, or the
    // first timed iteration could mistake it for the answer to its insert.
    while (emissions == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Numbering goes on after the seeded rows: with 10 products, 0 to 9 exist and the first timed
    // insert is number 10.
    int i = int(state.range(0));
    for (auto _ : state) {
        // Taken before the insert, so an emission caused by it is seen as a change however early
        // it arrives.
        const int before = emissions;
        bench.db->products().insert(bench.product(i++)).waitForFinished();
        const auto committed = std::chrono::steady_clock::now();
        while (emissions == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - committed).count());
    }
}
BENCHMARK(BM_WatchReEmissionAfterCommit)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
