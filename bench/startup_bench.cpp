#include "core/diagnostics/crash_logger.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Cost of one crash-log entry: open, append, flush, close on the UI thread.
static void BM_CrashLoggerBreadcrumb(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("TMPDIR", dir.path().toUtf8());
    quorvane::CrashLogger::initialize();
    for (auto _ : state)
        quorvane::CrashLogger::breadcrumb(QStringLiteral("Breadcrumb from the benchmark"));
}
BENCHMARK(BM_CrashLoggerBreadcrumb);

BENCHMARK_MAIN();
