/*
 * Times a filter change on the expense list through filterExpenses, next to a plain loop over the
 * same data that compares and sums by hand. Both benchmarks build the list once and then walk
 * through the same sequence of periods and categories, chosen from a step counter.
 */
#include "features/expenses/presentation/expense_filters.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quorvane;

namespace {

// A fixed moment keeps the data and the period limits the same on whatever day the benchmark runs.
const QDateTime kNow(QDate(2026, 12, 16), QTime(10, 30), Qt::LocalTime);
const ExpensePeriod kPeriods[] = {ExpensePeriod::today, ExpensePeriod::sevenDays, ExpensePeriod::thirtyDays,
                                  ExpensePeriod::allTime};

// 20,000 expenses over about two years, newest first, in twelve categories.
QList<ExpenseEntity> expenses() {
    QList<ExpenseEntity> list;
    for (int i = 0; i < 20000; ++i) {
        ExpenseEntity e;
        e.id = QStringLiteral("expense-%1").arg(i);
        e.businessId = QStringLiteral("b1");
        // Every third expense takes one of the first eight built-in keys, the rest one of four
        // custom names, which makes the twelve categories.
        e.category = i % 3 == 0 ? expenseCategoryKeys().at(i % 8) : QStringLiteral("Custom %1").arg(i % 4);
        e.amount = 1 + (i % 997) / 100.0;
        // One expense an hour going back: number 24 is dated 15 December at 10:30, and the last
        // lies about 833 days before kNow.
        e.expenseDate = kNow.addSecs(-qint64(i) * 3600);
        e.paymentMethod = QStringLiteral("Cash");
        list.append(e);
    }
    return list;
}

// Even steps have no category, odd steps use key 1, 3, 5 or 7. As the period follows step % 4,
// step 3 means all time with key 3, and the combinations repeat after eight steps.
std::optional<QString> filterFor(int step) {
    if (step % 2 == 0) return std::nullopt;
    return expenseCategoryKeys().at(step % 8);
}

} // namespace

// One chip tap: the visible list, the chips and the total again.
static void BM_ExpenseListFilterChange(benchmark::State& state) {
    const QList<ExpenseEntity> all = expenses();
    int step = 0;
    for (auto _ : state) {
        ++step;
        benchmark::DoNotOptimize(filterExpenses(all, kPeriods[step % 4], filterFor(step), kNow));
    }
}
BENCHMARK(BM_ExpenseListFilterChange)->Unit(benchmark::kMillisecond);

// The raw work of the same change: one pass comparing dates and categories and summing.
static void BM_RawExpenseScan(benchmark::State& state) {
    const QList<ExpenseEntity> all = expenses();
    int step = 0;
    for (auto _ : state) {
        ++step;
        const ExpensePeriod period = kPeriods[step % 4];
        const std::optional<QString> category = filterFor(step);
        const QDateTime start = period == ExpensePeriod::allTime
                                    ? QDateTime()
                                    : QDateTime(kNow.date(), QTime(0, 0), Qt::LocalTime).addDays(-29);
        qint64 cents = 0;
        qsizetype count = 0;
        for (const ExpenseEntity& e : all) {
            // An invalid start stands for all time, so the date test is skipped.
            if (start.isValid() && e.expenseDate < start) continue;
            if (category && e.category != *category) continue;
            // Rounding to whole cents before adding keeps binary fractions out of the sum: 1.10 *
            // 100 is slightly above 110 as a double and becomes exactly 110.
            cents += std::llround(e.amount * 100);
            ++count;
        }
        // Both results are handed over as used, so the compiler cannot drop the loop that computes
        // them.
        benchmark::DoNotOptimize(cents);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_RawExpenseScan)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
