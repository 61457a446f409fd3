#include "core/state/live_source.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

using namespace quorvane;

namespace {

// A feed that hands its sink to the benchmark and costs nothing itself.
struct Feeds {
    std::vector<LiveSink<int>> sinks;
    Family<QString, int> family{QStringLiteral("productsForBusinessProvider"),
                                [this](const QString&, LiveSink<int> sink) {
                                    sinks.push_back(sink);
                                    return LiveSubscription();
                                },
                                Scheduler::system()};

    std::vector<Watch<int>> holdOthers(int count) {
        std::vector<Watch<int>> held;
        for (int i = 0; i < count; ++i)
            held.push_back(family.watch(QStringLiteral("business-%1").arg(i)));
        return held;
    }
};

} // namespace

// A screen opening and closing on a business nobody else watches: the feed
// starts and stops each time, with state.range(0) other businesses live.
static void BM_FamilyWatchAndRelease(benchmark::State& state) {
    Feeds feeds;
    const auto others = feeds.holdOthers(static_cast<int>(state.range(0)));
    const QString key = QStringLiteral("business-new");
    for (auto _ : state) {
        auto holder = feeds.family.watch(key);
        benchmark::DoNotOptimize(holder.value());
        feeds.sinks.clear();
    }
}
BENCHMARK(BM_FamilyWatchAndRelease)->Arg(10)->Arg(1000);

// A second screen joining a live feed: lookup and a new holder only.
static void BM_FamilyJoinLiveInstance(benchmark::State& state) {
    Feeds feeds;
    const auto others = feeds.holdOthers(static_cast<int>(state.range(0)));
    const QString key = QStringLiteral("business-0");
    for (auto _ : state) {
        auto holder = feeds.family.watch(key, [](const AsyncValue<int>&) {});
        benchmark::DoNotOptimize(holder.value());
    }
}
BENCHMARK(BM_FamilyJoinLiveInstance)->Arg(10)->Arg(1000);

// One new result delivered to state.range(0) holders of one feed.
static void BM_LiveSourceFanOut(benchmark::State& state) {
    Feeds feeds;
    int notified = 0;
    std::vector<Watch<int>> holders;
    for (int i = 0; i < state.range(0); ++i)
        holders.push_back(
            feeds.family.watch(QStringLiteral("b"), [&](const AsyncValue<int>&) { ++notified; }));
    const LiveSink<int> sink = feeds.sinks.front();
    int value = 0;
    for (auto _ : state)
        sink.data(++value);
    benchmark::DoNotOptimize(notified);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LiveSourceFanOut)->Arg(1)->Arg(100);

BENCHMARK_MAIN();
