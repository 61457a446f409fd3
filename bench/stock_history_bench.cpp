// The business stock history over a store with 100,000 recorded movements:
// one period's newest 200 read through the repository, against the same
// query run raw on the same file.

#include "features/inventory/data/stock_adjustment_repository_impl.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "features/inventory/presentation/stock_history_exports.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// 33,334 sales of three items: 100,002 movements over a year.
LargeStore& store() {
    // Built on the first call, which each history benchmark makes before its timed loop, so
    // filling the store stays out of the figures. Later calls share the same store and file.
    static LargeStore large(LargeStoreSize{2'000, 33'334, 3});
    return large;
}

// The last sale's moment; the periods run back from it.
const QDateTime kEnd = QDateTime::fromSecsSinceEpoch(1'735'689'600 + 31'536'000);

// Reaches back in fixed 86,400-second days and leaves the second member empty: 30 gives a start
// 2,592,000 seconds before kEnd, and 365 gives 1,735,689,600. The raw query has only a lower bound
// too.
StockHistoryWindow windowOf(int days) {
    return {kEnd.addSecs(-qint64(days) * 86'400), std::nullopt};
}

} // namespace

// One period as the page reads it when a range pill is tapped.
static void BM_BusinessHistoryPeriod(benchmark::State& state) {
    StockAdjustmentRepositoryImpl repository(store().database());
    const StockHistoryQuery query{store().businessId(), std::nullopt, windowOf(int(state.range(0)))};
    for (auto _ : state) {
        // Taking the result inside the loop puts the whole read, up to a usable page, into the
        // measured time.
        const StockHistoryPage page = repository.listHistory(query).result();
        benchmark::DoNotOptimize(page.rows.size());
    }
}
// The arguments are days and must match the raw benchmark's, or the two figures no longer describe
// the same periods.
BENCHMARK(BM_BusinessHistoryPeriod)->Arg(1)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond);

// The raw work: the same statement stepped on a connection of its own.
static void BM_RawBusinessHistoryPeriod(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store().filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open the bench store");
    {
        // This inner scope finalizes the statement before sqlite3_close below; with a statement
        // still open, the close would fail with SQLITE_BUSY. LIMIT 201 asks for one row beyond the
        // newest 200.
        RawStatement select(db,
                            "SELECT id, product_id, quantity_delta, reason_code, note, created_at, user_id "
                            "FROM stock_adjustments WHERE business_id = ?1 AND created_at >= ?2 "
                            "ORDER BY created_at DESC LIMIT 201");
        const QByteArray business = store().businessId().toUtf8();
        const qint64 start = windowOf(int(state.range(0))).start->toSecsSinceEpoch();
        for (auto _ : state) {
            // Bindings survive a reset, so binding again here is deliberate work inside the loop,
            // counted as part of running the query.
            select.text(1, business).integer(2, start);
            qint64 rows = 0;
            while (select.step()) {
                benchmark::DoNotOptimize(sqlite3_column_text(select.get(), 0));
                benchmark::DoNotOptimize(sqlite3_column_int64(select.get(), 2));
                benchmark::DoNotOptimize(sqlite3_column_text(select.get(), 4));
                ++rows;
            }
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // this must come before the next iteration binds.
            select.reset();
            benchmark::DoNotOptimize(rows);
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawBusinessHistoryPeriod)->Arg(1)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond);

namespace {

// Builds the same rows on each run by cycling on the row number. Quantities are never zero: row 0
// gets -1, row 1 gets 2, row 6 gets -7 and row 10 gets 11.
StockHistoryExport exportOf(int rows) {
    StockHistoryExport data;
    for (int i = 0; i < rows; ++i) {
        StockAdjustmentEntity e;
        e.id = QString::number(i);
        e.productId = QStringLiteral("product-%1").arg(i % 500);
        e.quantityDelta = i % 3 == 0 ? -(i % 7 + 1) : i % 11 + 1;
        // Needs at least 13 codes in allCodes once 13 rows are asked for, since at() does not
        // accept an index past the end.
        e.reasonCode = StockAdjustmentReasons::allCodes.at(i % 13);
        // One row in four has a note, and its comma gives a CSV writer a cell that needs quoting.
        if (i % 4 == 0) e.note = QStringLiteral("Shelf %1, back room").arg(i % 40);
        e.userId = QStringLiteral("staff-%1").arg(i % 5);
        // Rows run newest first, one minute apart, the same order as the history query.
        e.createdAt = kEnd.addSecs(-qint64(i) * 60);
        data.rows << e;
    }
    // The 500 products and 5 staff members match the moduli used above, so each id in the rows
    // finds a name; change them together.
    for (int p = 0; p < 500; ++p)
        data.productNames.insert(QStringLiteral("product-%1").arg(p), QStringLiteral("Product %1").arg(p));
    for (int s = 0; s < 5; ++s)
        data.staffNames.insert(QStringLiteral("staff-%1").arg(s), QStringLiteral("Member %1").arg(s));
    data.now = kEnd;
    data.cap = 200;
    return data;
}

// Constructed before main() creates the application object, so it cannot depend on one.
const AppLocalizations kTexts(AppLanguage::en);

} // namespace

static void BM_BusinessHistoryCsv(benchmark::State& state) {
    const StockHistoryExport data = exportOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(businessStockHistoryCsv(kTexts, QStringLiteral("Bench"), data));
}
BENCHMARK(BM_BusinessHistoryCsv)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The raw work: the same cells joined by commas, no quoting, names or labels.
static void BM_RawHistoryCsv(benchmark::State& state) {
    const StockHistoryExport data = exportOf(int(state.range(0)));
    for (auto _ : state) {
        QString text;
        for (const StockAdjustmentEntity& row : data.rows)
            text += row.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(',') +
                    row.productId + QLatin1Char(',') + row.reasonCode + QLatin1Char(',') +
                    QString::number(row.quantityDelta) + QLatin1Char(',') + row.userId.value_or(QString()) +
                    QLatin1Char(',') + row.note.value_or(QString()) + QLatin1Char('\n');
        // The conversion to UTF-8 is part of the measured work, as is growing the text from empty
        // in each iteration.
        benchmark::DoNotOptimize(text.toUtf8());
    }
}
BENCHMARK(BM_RawHistoryCsv)->Arg(10'000)->Unit(benchmark::kMillisecond);

static void BM_BusinessHistoryPdf(benchmark::State& state) {
    const StockHistoryExport data = exportOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(businessStockHistoryPdf(kTexts, QStringLiteral("Bench"), data));
}
BENCHMARK(BM_BusinessHistoryPdf)->Arg(2'000)->Unit(benchmark::kMillisecond);

// The raw work: each row's text drawn as one line on A4 landscape pages.
static void BM_RawHistoryPdf(benchmark::State& state) {
    const StockHistoryExport data = exportOf(int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Page size and orientation are set before the painter begins, so the first page already
        // has them and the metrics below fit the page.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        const int lineHeight = painter.fontMetrics().height();
        int y = lineHeight;
        for (const StockAdjustmentEntity& row : data.rows) {
            // y is a baseline, so one line height is kept free at the bottom for descenders. With
            // a height of 1000 and lines of 30, baselines run from 30 to 960; 990 exceeds 970 and
            // starts a new page.
            if (y > writer.height() - lineHeight) {
                writer.newPage();
                y = lineHeight;
            }
            painter.drawText(0, y,
                             row.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' ') +
                                 row.productId + QLatin1Char(' ') + row.reasonCode + QLatin1Char(' ') +
                                 QString::number(row.quantityDelta) + QLatin1Char(' ') +
                                 row.note.value_or(QString()));
            y += lineHeight;
        }
        // Ending the painter writes the closing part of the PDF; without it the buffer would be
        // measured before the document is complete.
        painter.end();
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(BM_RawHistoryPdf)->Arg(2'000)->Unit(benchmark::kMillisecond);

// Drawing text needs QGuiApplication and its fonts; a QCoreApplication would not do for the PDF
// benchmarks.
QUORVANE_BENCHMARK_MAIN(QGuiApplication)
