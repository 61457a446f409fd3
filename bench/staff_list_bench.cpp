// The staff page's live update: one new search text re-filters and re-sorts
// 500 members, against a raw pass of the same sort and substring tests over
// texts lowered beforehand.
#include "features/staff/presentation/staff_management_controller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

using namespace quorvane;

namespace {

constexpr int kMembers = 500;

// Names repeat every 8 members while the number counts down, so each display name is unique:
// member 0 is "Zoe 500" and member 499 is "Omar 1".
QList<StaffEntity> team() {
    static const QStringList names{"Zoe", "adam", "Maya Lopez", "Omar", "bea", "Jane Smith", "Kai", "lina"};
    QList<StaffEntity> staff;
    for (int i = 0; i < kMembers; ++i) {
        StaffEntity m;
        m.id = QStringLiteral("staff-%1").arg(i);
        m.businessId = QStringLiteral("shop");
        m.displayName = QStringLiteral("%1 %2").arg(names[i % names.size()]).arg(kMembers - i);
        m.role = StaffRole(i % 5);
        // Every seventh member from 0 to 497 is inactive, which leaves 428 of the 500 active.
        m.isActive = i % 7 != 0;
        staff << m;
    }
    return staff;
}

void BM_StaffFilter(benchmark::State& state) {
    const QList<StaffEntity> staff = team();
    const QString queries[] = {QStringLiteral("cash"), QStringLiteral(" MAYA "), QString()};
    int i = 0;
    // Rotating the three queries makes the reported time an average over them, the null one
    // included.
    for (auto _ : state) {
        benchmark::DoNotOptimize(filterStaff(staff, queries[i++ % 3], true));
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_StaffFilter);

// The raw twin: the same order and tests with nothing else around them.
void BM_StaffFilterRaw(benchmark::State& state) {
    const QList<StaffEntity> staff = team();
    QStringList lowered;
    QStringList roles;
    // Lowering the names before the timed loop keeps that cost out of the raw figure.
    for (const StaffEntity& m : staff) {
        lowered << m.displayName.toLower();
        roles << staffRoleName(m.role);
    }
    const QString queries[] = {QStringLiteral("cash"), QStringLiteral("maya"), QString()};
    int i = 0;
    for (auto _ : state) {
        const QString& q = queries[i++ % 3];
        QList<int> order(kMembers);
        // Sorting positions instead of members keeps each index valid for staff, lowered and roles
        // alike.
        std::iota(order.begin(), order.end(), 0);
        // QString's < compares code units, so capitals come first: "Zoe 500" sorts ahead of "adam
        // 499".
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return staff[a].displayName < staff[b].displayName; });
        QList<int> kept;
        // Walking the sorted positions leaves kept in name order; "maya" matches 63 names, at 2,
        // 10 and so on to 498.
        for (int index : order)
            if (q.isEmpty() || lowered[index].contains(q) || roles[index].contains(q)) kept << index;
        benchmark::DoNotOptimize(kept);
    }
    // Counts all 500 members scanned, however few are kept, so the rate compares with
    // BM_StaffFilter.
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_StaffFilterRaw);

} // namespace

BENCHMARK_MAIN();
