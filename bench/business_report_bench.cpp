// The business report over a year of trade (100,000 sales, 300,000 items and
// as many stock movements, 50,000 products): one period's report as the
// screen loads it (figures added up as the rows are read), beside the rows
// held first and added up after, and the same rows read raw on the same file.

#include "features/reports/data/business_report_repository_impl.h"
#include "features/reports/domain/report_aggregation.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

LargeStore& store() {
    static LargeStore large;
    return large;
}

// The moment after the last sale; periods run back from it.
const QDateTime kEnd = QDateTime::fromSecsSinceEpoch(1'735'689'600 + 31'536'000);

SaleListFilter periodOf(int days) {
    SaleListFilter filter;
    filter.from = kEnd.addSecs(-qint64(days) * 86'400);
    filter.to = kEnd;
    return filter;
}

const ReportLabels kLabels{QStringLiteral("Unknown"), QStringLiteral("Unassigned"),
                           QStringLiteral("Uncategorized")};

} // namespace

// What a tap on a period chip costs before the cards are drawn.
static void BM_BusinessReport(benchmark::State& state) {
    BusinessReportRepositoryImpl repository(store().database());
    const SaleListFilter filter = periodOf(int(state.range(0)));
    for (auto _ : state) {
        const ReportBundle bundle = repository.loadReport(store().businessId(), filter, 10, kLabels).result();
        benchmark::DoNotOptimize(bundle.revenue);
    }
}
BENCHMARK(BM_BusinessReport)
    ->Arg(30)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same figures from every row held first, as the screen once made them.
static void BM_BusinessReportLoadAndBuild(benchmark::State& state) {
    BusinessReportRepositoryImpl repository(store().database());
    const SaleListFilter filter = periodOf(int(state.range(0)));
    for (auto _ : state) {
        const ReportRows rows = repository.loadReportRows(store().businessId(), filter).result();
        const ReportBundle bundle = buildReportBundle(rows, 10, kLabels);
        benchmark::DoNotOptimize(bundle.revenue);
    }
}
BENCHMARK(BM_BusinessReportLoadAndBuild)
    ->Arg(30)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The rows held first, in two halves: their read on the database reader,
// then their figures.
static void BM_BusinessReportLoad(benchmark::State& state) {
    BusinessReportRepositoryImpl repository(store().database());
    const SaleListFilter filter = periodOf(int(state.range(0)));
    for (auto _ : state) {
        const ReportRows rows = repository.loadReportRows(store().businessId(), filter).result();
        benchmark::DoNotOptimize(rows.sales.size());
    }
}
BENCHMARK(BM_BusinessReportLoad)
    ->Arg(30)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

static void BM_BusinessReportBuild(benchmark::State& state) {
    BusinessReportRepositoryImpl repository(store().database());
    const ReportRows rows =
        repository.loadReportRows(store().businessId(), periodOf(int(state.range(0)))).result();
    for (auto _ : state) {
        const ReportBundle bundle = buildReportBundle(rows, 10, kLabels);
        benchmark::DoNotOptimize(bundle.revenue);
    }
}
BENCHMARK(BM_BusinessReportBuild)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond);

// The raw work: the period's sales, items, payment parts and movements and
// every product, stepped column by column on a connection of its own.
static void BM_RawBusinessReportRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store().filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open the bench store");
    {
        const char* saleConditions = "business_id = ?1 AND order_status = 'closed' AND created_at >= ?2 AND "
                                     "created_at < ?3";
        RawStatement sales(
            db, (QByteArray("SELECT * FROM sales WHERE ") + saleConditions + " ORDER BY created_at DESC")
                    .constData());
        RawStatement items(
            db, (QByteArray("SELECT * FROM sale_items WHERE sale_id IN (SELECT id FROM sales WHERE ") +
                 saleConditions + ")")
                    .constData());
        RawStatement splits(db,
                            (QByteArray("SELECT * FROM sale_payment_splits WHERE sale_id IN (SELECT id FROM "
                                        "sales WHERE ") +
                             saleConditions + ") ORDER BY sale_id, id")
                                .constData());
        RawStatement movements(db,
                               "SELECT * FROM stock_adjustments WHERE business_id = ?1 AND created_at >= ?2 "
                               "AND created_at < ?3");
        RawStatement products(db, "SELECT * FROM products WHERE business_id = ?1");
        const QByteArray business = store().businessId().toUtf8();
        const SaleListFilter filter = periodOf(int(state.range(0)));
        const qint64 from = filter.from->toSecsSinceEpoch();
        const qint64 to = filter.to->toSecsSinceEpoch();
        const auto drain = [](RawStatement& statement) {
            qint64 cells = 0;
            while (statement.step()) {
                const int columns = sqlite3_column_count(statement.get());
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement.get(), c));
                cells += columns;
            }
            statement.reset();
            return cells;
        };
        for (auto _ : state) {
            qint64 cells = 0;
            for (RawStatement* statement : {&sales, &items, &splits, &movements}) {
                statement->text(1, business).integer(2, from).integer(3, to);
                cells += drain(*statement);
            }
            products.text(1, business);
            cells += drain(products);
            benchmark::DoNotOptimize(cells);
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawBusinessReportRows)
    ->Arg(30)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
