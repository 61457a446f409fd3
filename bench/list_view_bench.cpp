// The list kit on a year of trade (100,000 closed sales): a day's, a
// month's and the whole year's sales shown as the sales list's cards, from
// the read to the first frame painted, against the same rows read raw from
// the same file. The cards made, and the memory taken, stay those of one
// screenful whatever the number of rows.

#include "core/utils/money_format.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/widget_style.h"
#include "features/sales/reports/report_screen_parts.h"
#include "large_store.h"
#include "support/bench_main.h"
#include "support/process_cost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

LargeStore& store() {
    static LargeStore large;
    return large;
}

// The store's sales run over the year before this moment.
constexpr qint64 kEnd = 1'735'689'600 + 31'536'000;

struct SaleRow {
    QString id;
    QString number;
    qint64 finalMinor = 0;
    qint64 createdAt = 0;
};

// The period's sales, newest first, as the list keeps them.
QList<SaleRow> readSales(sqlite3* db, int days) {
    RawStatement select(db, "SELECT id, sale_number, final_amount, created_at FROM sales "
                            "WHERE business_id = ?1 AND created_at >= ?2 ORDER BY created_at DESC");
    select.text(1, store().businessId().toUtf8()).integer(2, kEnd - qint64(days) * 86'400);
    QList<SaleRow> rows;
    while (select.step()) {
        sqlite3_stmt* s = select.get();
        rows.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
                     sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3)});
    }
    return rows;
}

sqlite3* openStore() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store().filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open the bench store");
    return db;
}

// A sale's card as the sales list draws it: stripe, icon, number, amount,
// date and method.
QWidget* saleCard(const SaleRow& sale) {
    const AppThemeData& theme = appTheme();
    auto* card = new ReportStripeCard(theme.colors.primary, theme.colors.surfaceContainerLow);
    card->setObjectName(QStringLiteral("saleCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->addWidget(reportPlainLabel(QStringLiteral("Sale #") + sale.number, card), 1);
    first->addWidget(
        reportPlainLabel(formatMoney(QStringLiteral("USD"), double(sale.finalMinor) / 100), card));
    column->addLayout(first);
    column->addLayout(reportDateRow(QDateTime::fromSecsSinceEpoch(sale.createdAt).toString(), card));
    auto* third = new QHBoxLayout;
    third->addWidget(reportTag(AppIconKind::payments, QStringLiteral("Cash"), card));
    third->addStretch(1);
    column->addLayout(third);
    row->addLayout(column, 1);
    return card;
}

void BM_RawSalesRead(benchmark::State& state) {
    sqlite3* db = openStore();
    for (auto _ : state) {
        const QList<SaleRow> rows = readSales(db, int(state.range(0)));
        benchmark::DoNotOptimize(rows.constData());
        state.counters["rows"] = double(rows.size());
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawSalesRead)->ArgsProduct({{1, 30, 365}})->Unit(benchmark::kMillisecond);

// From the read to the first frame of the list, 1366 by 768: CPU of the
// whole process, the cards that exist and the memory the page added.
void BM_SalesCardsFirstFrame(benchmark::State& state) {
    sqlite3* db = openStore();
    const int days = int(state.range(0));
    double cpuMs = 0, rawMs = 0, grownMb = 0;
    qsizetype rows = 0, cards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QApplication::processEvents();
        const double before = rssMb();
        state.ResumeTiming();
        const qint64 rawStart = processCpuNs();
        const QList<SaleRow> read = readSales(db, days);
        rawMs += double(processCpuNs() - rawStart) / 1e6;
        const qint64 start = processCpuNs();
        {
            AppListModel<SaleRow> model([](const SaleRow& s) { return s.id; });
            model.setRows(read);
            AppListView view;
            view.setModel(&model);
            view.setPadding({16, 8, 16, 16});
            view.setRowFactory([&model](int row) { return saleCard(model.at(row)); });
            view.resize(1366, 768);
            view.show();
            QApplication::processEvents();
            const QPixmap frame = view.grab();
            benchmark::DoNotOptimize(frame.cacheKey());
            cpuMs += double(processCpuNs() - start) / 1e6;
            rows = model.rowCount();
            cards = view.rowWidgets().size();
            grownMb += rssMb() - before;
        }
        state.PauseTiming();
        QApplication::processEvents(); // the cards' deferred deletes
        state.ResumeTiming();
    }
    sqlite3_close(db);
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["rows"] = double(rows);
    state.counters["cards"] = double(cards);
    // The read, the list from its rows to its first frame, and both against the read.
    state.counters["raw_ms"] = rawMs / n;
    state.counters["list_ms"] = cpuMs / n;
    state.counters["x_raw"] = (rawMs + cpuMs) / std::max(1e-9, rawMs);
    state.counters["rss_mb"] = grownMb / n;
}
BENCHMARK(BM_SalesCardsFirstFrame)->ArgsProduct({{1, 30, 365}})->Unit(benchmark::kMillisecond);

// Scrolling the year's list from top to bottom a screen at a time: the cards
// are made and dropped as they pass, their number stays a screenful.
void BM_SalesCardsScrollYear(benchmark::State& state) {
    sqlite3* db = openStore();
    const QList<SaleRow> read = readSales(db, 365);
    sqlite3_close(db);
    AppListModel<SaleRow> model([](const SaleRow& s) { return s.id; });
    model.setRows(read);
    AppListView view;
    view.setModel(&model);
    view.setRowFactory([&model](int row) { return saleCard(model.at(row)); });
    view.resize(1366, 768);
    view.show();
    QApplication::processEvents();
    qsizetype most = 0;
    int pages = 0;
    for (auto _ : state) {
        const int step = int(state.range(0));
        view.scrollToRow(std::min(int(read.size()) - 1, (pages++ * step) % int(read.size())));
        most = std::max(most, view.rowWidgets().size());
    }
    state.counters["most_cards"] = double(most);
}
BENCHMARK(BM_SalesCardsScrollYear)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QApplication)
