// Screens read their texts on every rebuild; these show what one text costs.
#include "l10n/app_localizations.h"

#include <benchmark/benchmark.h>

namespace {

using quorvane::AppLanguage;
using quorvane::AppLocalizations;

// Times four kinds of text lookup: a plain text, one filled with a name and two numbers, one
// chosen by a count, and the search for a locale's texts. The first three build their texts object
// before the loop, so a pass times the call alone.
void BM_PlainText(benchmark::State& state) {
    const AppLocalizations texts(AppLanguage::fr);
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.completeSale());
}
BENCHMARK(BM_PlainText);

void BM_TextWithArguments(benchmark::State& state) {
    const AppLocalizations texts(AppLanguage::de);
    const QString product = QStringLiteral("Cappuccino");
    qint64 n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.notEnoughStockForProduct(product, n++ % 7, 9));
}
BENCHMARK(BM_TextWithArguments);

void BM_PluralText(benchmark::State& state) {
    const AppLocalizations texts(AppLanguage::pt);
    // Counts run 0, 1, 2 and round again, so no single number decides the result.
    qint64 n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.matchingRecords(n++ % 3));
}
BENCHMARK(BM_PluralText);

void BM_LookupByLocale(benchmark::State& state) {
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::lookupAppLocalizations(locale));
}
BENCHMARK(BM_LookupByLocale);

} // namespace

BENCHMARK_MAIN();
