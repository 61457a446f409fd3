#pragma once

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>

// Timing shared by the benchmarks that set the application against a raw twin
// doing the same work in the same run.
namespace quorvane::bench {

using SteadyClock = std::chrono::steady_clock;

inline double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Per-iteration means of both sides and their ratio.
inline void reportPair(benchmark::State& state, double app, double raw) {
    const double n = double(state.iterations());
    state.counters["raw_ms"] = raw / n * 1000.0;
    state.counters["app_ms"] = app / n * 1000.0;
    state.counters["x_raw"] = raw > 0 ? app / raw : 0;
}

// One text of `typing` per iteration through the screen and its raw twin; the
// screen's time is the iteration's.
template <class Screen, class Raw>
void measureKeystrokes(benchmark::State& state, Screen& screen, Raw& raw, const QStringList& typing) {
    double appTotal = 0;
    double rawTotal = 0;
    int i = 0;
    for (auto _ : state) {
        const QString& text = typing.at(i++ % typing.size());
        auto start = SteadyClock::now();
        screen.keystroke(text);
        const double app = secondsSince(start);
        start = SteadyClock::now();
        benchmark::DoNotOptimize(raw.run(text));
        rawTotal += secondsSince(start);
        appTotal += app;
        state.SetIterationTime(app);
    }
    reportPair(state, appTotal, rawTotal);
}

} // namespace quorvane::bench
