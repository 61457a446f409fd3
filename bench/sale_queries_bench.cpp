/*
 * Fills one temporary database with a year of trade and times the reads behind the sales, payment,
 * kitchen and receipt views. The store is a function-local static that the benchmarks share, so it
 * is filled once, by the first benchmark to ask for it and before that benchmark's timed loop.
 * Each benchmark then blocks on the returned futures inside its loop, and the list benchmarks
 * report the size of their last result as a counter. The rows are derived from loop indexes by
 * modulo rules, so each run measures the same data.
 */
#include "core/database/app_database.h"
#include "core/database/daos/sale_dao_queries.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/sales/data/sales_read_repository_impl.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvane;

namespace {

constexpr int kSales = 100'000;
constexpr int kItemsPerSale = 3;
constexpr int kOpenKitchenItems = 2'000;
constexpr int kProducts = 500;
constexpr int kStaff = 8;
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'767'225'600); // 2026-01-01 UTC
constexpr qint64 kSpacing = 315;                                       // a year of sales

// One business's year of trade: 100,000 closed sales with 300,000 items, a
// third paid in two parts, some refunded and some on credit; plus open
// restaurant orders holding 2,000 items the kitchen has not finished.
struct SalesStore {
    // Declared before db so that it is destroyed after it: the database object goes first, then
    // the folder holding its file.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString business = QStringLiteral("business-1");

    SalesStore() {
        db = std::make_unique<AppDatabase>(QStringLiteral("bench"), Clock::system(), dir.path());
        // One transaction covers roughly 533,000 inserts; without it SQLite would commit after
        // each statement. Waiting here means store() does not hand out a half-filled database.
        db->transaction([this](SqlConnection& c) { fill(c); }).waitForFinished();
    }

    void fill(SqlConnection& c) const {
        for (int p = 0; p < kProducts; ++p) {
            c.execute(
                QStringLiteral("INSERT INTO products (id, business_id, name, price, created_at, updated_at) "
                               "VALUES (?, ?, ?, 500, 0, 0)"),
                {QStringLiteral("product-%1").arg(p), business, QStringLiteral("Product %1").arg(p)});
        }
        for (int s = 0; s < kStaff; ++s) {
            c.execute(
                QStringLiteral("INSERT INTO staff_users (id, business_id, display_name, role, pin_salt, "
                               "pin_hash, created_at) VALUES (?, ?, ?, 'cashier', 's', 'h', 0)"),
                {QStringLiteral("staff-%1").arg(s), business, QStringLiteral("Staff %1").arg(s)});
        }
        const QString saleSql = QStringLiteral(
            "INSERT INTO sales (id, business_id, total_amount, final_amount, paid_amount, balance_amount, "
            "payment_method, created_at, user_id, device_id, device_code, device_sequence, sale_number, "
            "refunded_at, sale_type, payment_status, order_status, table_name) "
            "VALUES (?, ?, 1500, 1500, ?, ?, ?, ?, ?, 'device-1', 'T1', ?, ?, ?, ?, ?, ?, ?)");
        const QString itemSql = QStringLiteral(
            "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status) "
            "VALUES (?, ?, ?, 1, 500, 500, ?)");
        const QString splitSql = QStringLiteral(
            "INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) VALUES (?, ?, ?, ?)");
        // The extra order rounds up: 2,000 / 3 + 1 = 667 orders with room for 2,001 items. The one
        // item left over is stored as completed, which keeps the unfinished count at exactly
        // 2,000.
        const int openOrders = kOpenKitchenItems / kItemsPerSale + 1;
        int openItems = 0;
        for (int s = 0; s < kSales + openOrders; ++s) {
            const bool open = s >= kSales;
            // One closed sale in ten (3, 13, 23 and so on) is on credit, with 1,000 paid and 500
            // still owed. In all three cases below, paid and balance add up to the 1,500 total.
            const bool credit = !open && s % 10 == 3;
            // Six digits also fit the open orders, up to sale-100666. BM_ReadSaleBack spells out
            // an id in this form, so a change of prefix or width must be made there too.
            const QString id = QStringLiteral("sale-%1").arg(s, 6, 10, QLatin1Char('0'));
            // 100,000 steps of 315 seconds make about 364.6 days, or some 274 sales a day. Open
            // orders continue the sequence, so they are the newest rows.
            const qint64 createdAt = kStart.toSecsSinceEpoch() + qint64(s) * kSpacing;
            // Every 17th sale has no staff user. Refunds fall on indexes ending in 07 or 57, ten
            // minutes after the sale, so they never meet a credit sale, whose index ends in 3.
            c.execute(saleSql,
                      {id, business, credit ? 1000 : (open ? 0 : 1500), credit ? 500 : (open ? 1500 : 0),
                       open ? QStringLiteral("Pending") : QStringLiteral("Cash"), createdAt,
                       s % 17 == 0 ? QVariant() : QVariant(QStringLiteral("staff-%1").arg(s % kStaff)), s + 1,
                       QStringLiteral("QV-T1-%1").arg(s + 1, 5, 10, QLatin1Char('0')),
                       s % 50 == 7 ? QVariant(createdAt + 600) : QVariant(),
                       credit ? QStringLiteral("credit") : QStringLiteral("cash"),
                       credit ? QStringLiteral("partial")
                              : (open ? QStringLiteral("unpaid") : QStringLiteral("paid")),
                       open ? QStringLiteral("open") : QStringLiteral("closed"),
                       open ? QVariant(QStringLiteral("Table %1").arg(s % 20)) : QVariant()});
            for (int i = 0; i < kItemsPerSale; ++i) {
                QString status = QStringLiteral("completed");
                // The counter runs on across orders. Its remainder by three yields 667 new and
                // 1,333 preparing items.
                if (open && openItems < kOpenKitchenItems) {
                    status = (openItems % 3 == 0) ? QStringLiteral("new") : QStringLiteral("preparing");
                    ++openItems;
                }
                // A sale gets three neighbouring products, wrapping at the end of the catalogue:
                // sale 100 starts at 700 mod 500 and takes products 200, 201 and 202.
                c.execute(itemSql, {QStringLiteral("%1-item-%2").arg(id).arg(i), id,
                                    QStringLiteral("product-%1").arg((s * 7 + i) % kProducts), status});
            }
            // An open order has paid nothing, so it gets no payment parts.
            if (open) continue;
            // The parts add up to the paid amount. Sale 3 divides by three but is on credit, so it
            // gets a single Card part of 1,000. In total 30,000 sales are split, which makes
            // 130,000 parts.
            if (s % 3 == 0 && !credit) {
                c.execute(splitSql, {id + QStringLiteral("-a"), id, QStringLiteral("Cash"), 1000});
                c.execute(splitSql, {id + QStringLiteral("-b"), id, QStringLiteral("Card"), 500});
            } else {
                c.execute(splitSql, {id + QStringLiteral("-a"), id,
                                     s % 3 == 1 ? QStringLiteral("Cash") : QStringLiteral("Card"),
                                     credit ? 1000 : 1500});
            }
        }
    }
};

SalesStore& store() {
    static SalesStore instance;
    return instance;
}

// Period of the list: 0 one day, 1 one month, 2 the whole year.
SaleListFilter period(int64_t which) {
    SaleListFilter filter;
    if (which == 2) return filter;
    filter.from = kStart.addDays(120);
    // Both shorter periods start on day 120, 2026-05-01 UTC, and span about 274 and 8,200 closed
    // sales before other filters apply.
    filter.to = kStart.addDays(which == 0 ? 121 : 150);
    return filter;
}

} // namespace

// The sales list screen: closed sales of a period, not refunded, mapped to
// domain records.
static void BM_ListSalesFiltered(benchmark::State& state) {
    SalesStore& s = store();
    SalesReadRepositoryImpl repository(*s.db);
    SaleListFilter filter = period(state.range(0));
    filter.refunded = false;
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto sales = repository.listSalesFiltered(s.business, filter).result();
        rows = sales.size();
        benchmark::DoNotOptimize(sales.constData());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ListSalesFiltered)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The transaction list: every payment part of a period, and the cash parts
// only.
static void BM_ListPaymentTransactionLines(benchmark::State& state) {
    SalesStore& s = store();
    SalesReadRepositoryImpl repository(*s.db);
    SaleListFilter filter = period(state.range(0));
    // Set only for the pair {1, 1}; against {1, 0}, the same month, it shows what the payment
    // filter changes.
    if (state.range(1) == 1) filter.paymentMethod = QStringLiteral("Cash");
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto lines = repository.listPaymentTransactionLines(s.business, filter).result();
        rows = lines.size();
        benchmark::DoNotOptimize(lines.constData());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ListPaymentTransactionLines)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

// One run of the kitchen queue (what each change to the items re-runs) with
// 2,000 open items among 300,000.
static void BM_KitchenQueue(benchmark::State& state) {
    SalesStore& s = store();
    qsizetype rows = 0;
    for (auto _ : state) {
        // The query runs directly on the connection, without a watch around it. Capturing s by
        // reference is sound because result() waits for the lambda to end.
        const auto items = s.db->run([&s](SqlConnection& c) {
                                   return KitchenRepositoryImpl::listItems(c, s.business, false);
                               })
                               .result();
        rows = items.size();
        benchmark::DoNotOptimize(items.constData());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_KitchenQueue)->Unit(benchmark::kMillisecond);

// Reading one sale back for its receipt: the sale, its items and its parts.
static void BM_ReadSaleBack(benchmark::State& state) {
    SalesStore& s = store();
    SalesReadRepositoryImpl repository(*s.db);
    // Sale 54,321 is closed, not refunded, not on credit and divisible by three, so it has three
    // items and two payment parts.
    const QString id = QStringLiteral("sale-054321");
    for (auto _ : state) {
        // Each read waits for the one before, so the time is the sum of three round trips.
        auto sale = repository.getSaleById(id).result();
        auto items = repository.getItemsForSale(id).result();
        auto splits = repository.getPaymentSplitsForSale(id).result();
        benchmark::DoNotOptimize(sale);
        benchmark::DoNotOptimize(items.constData());
        benchmark::DoNotOptimize(splits.constData());
    }
}
BENCHMARK(BM_ReadSaleBack)->Unit(benchmark::kMicrosecond);

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
