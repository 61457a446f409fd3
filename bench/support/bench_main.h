#pragma once

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <type_traits>

class QCoreApplication;

namespace quorvane::bench {

// A benchmark program's main(): the Qt application object it needs
// (QCoreApplication, or QGuiApplication and QApplication drawn offscreen),
// then Google Benchmark with its own flags.
template <typename App>
int runBenchmarks(int argc, char** argv) {
    if constexpr (!std::is_same_v<App, QCoreApplication>) qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorvane::bench

#define QUORVANE_BENCHMARK_MAIN(App)                                                                         \
    int main(int argc, char** argv) {                                                                        \
        return quorvane::bench::runBenchmarks<App>(argc, argv);                                              \
    }
