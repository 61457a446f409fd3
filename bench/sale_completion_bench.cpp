/*
 * Measures how many complete sales per second the application can commit to a file database, and
 * how many bare fsyncs the disk allows, so the two rates can be set side by side. Each sale
 * benchmark builds its own temporary store with one product per line, then rings the same sale
 * again and again through the database's worker, waiting for each to finish. The sales pile up in
 * that store during the run. The fsync probe uses no database and rewrites one block of a file.
 */
#include "core/database/app_database.h"
#include "core/database/daos/sale_dao.h"
#include "core/utils/uuid.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

using namespace quorvane;

namespace {

// A file database (WAL, synchronous=FULL) with one business and a catalogue of
// stock-tracked products.
struct SaleBenchStore {
    explicit SaleBenchStore(int productCount)
        : database(QStringLiteral("quorvane.db"), Clock::system(), dir.path()) {
        database.setPreferenceStore(&preferences);
        businessId = generateUuid();
        auto business = BusinessesCompanion::insert(QStringLiteral("Bench"), QDateTime::currentDateTime());
        business.id = businessId;
        database.businesses().insert(business).waitForFinished();
        // One transaction for the whole catalogue means one commit instead of one per product. The
        // wait at the end matters too: the worker fills productIds, which the caller reads next.
        database
            .transaction([&](SqlConnection& c) {
                for (int i = 0; i < productCount; ++i) {
                    const QString id = generateUuid();
                    auto product =
                        ProductsCompanion::insert(businessId, QStringLiteral("Product %1").arg(i), 1.25,
                                                  QDateTime::currentDateTime(), QDateTime::currentDateTime());
                    product.id = id;
                    // At 2 per sale this lasts for 500 million sales, so stock doesn't run out
                    // during a run.
                    product.stockQty = 1'000'000'000;
                    product.tracksStock = true;
                    database.products().insert(c, product);
                    productIds.append(id);
                }
            })
            .waitForFinished();
    }

    // The order of these members matters: the database opens inside dir, and being declared later
    // it is destroyed before the preferences and the directory it uses.
    QTemporaryDir dir;
    bench::MemoryPreferenceStore preferences;
    AppDatabase database;
    QString businessId;
    QStringList productIds;
};

void BM_CompleteSale(benchmark::State& state) {
    const int lineCount = int(state.range(0));
    SaleBenchStore store(lineCount);
    QList<SaleLineDraft> lines;
    for (const QString& id : store.productIds)
        lines.append({id, 2, 1.25});
    // Each line is 2 at 1.25, so 10 lines are paid with 25.00 and 100 lines with 250.00.
    const QList<PaymentSplitDraft> payment{{QStringLiteral("Cash"), lineCount * 2.50}};
    AppDatabase& database = store.database;
    for (auto _ : state) {
        benchmark::DoNotOptimize(database
                                     .async(&SaleDao::completeSale, store.businessId, true,
                                            QStringLiteral("completed"), lines, payment, 0, 0, 0,
                                            std::nullopt, CompleteSaleOptions{})
                                     .result());
    }
    state.counters["sales_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = lineCount;
}
// The work runs on the database worker, so wall time is what counts.
BENCHMARK(BM_CompleteSale)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor under any durable commit: one small write and fsync on the same
// file system.
void BM_FsyncCost(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("fsync.bin")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot open the probe file");
        return;
    }
    char block[4096] = {};
    for (auto _ : state) {
        // Writes the same 4096 bytes at offset 0 each time, so the file stops growing after the
        // first round. A short write counts as a failure, and fsync runs only after a full one.
        if (::pwrite(fd, block, sizeof block, 0) != ssize_t(sizeof block) || ::fsync(fd) != 0) {
            state.SkipWithError("write or fsync failed");
            break;
        }
    }
    ::close(fd);
    state.counters["fsyncs_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FsyncCost)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
