#include "core/theme/app_theme.h"
#include "core/utils/local_asset_paths.h"
#include "shared/widgets/product_image.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 64;

// Product pictures as the product form stores them: 1200 x 900 JPEG.
void writePictures() {
    const QDir dir = quorvane::LocalAssetPaths::ensureProductImagesDir();
    QImage image(1200, 900, QImage::Format_RGB32);
    for (int i = 0; i < kFiles; ++i) {
        image.fill(QColor::fromHsv(i * 5, 160, 200));
        image.save(dir.filePath(QStringLiteral("p%1.jpg").arg(i)), "JPEG", 70);
    }
}

QString stored(int i) {
    return QStringLiteral("product_images/p%1.jpg").arg(i);
}

} // namespace

// Resolving one stored path: trim, one existence test, containment check.
static void BM_ResolveStoredPath(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::LocalAssetPaths::resolveToAbsolutePathNow(stored(1)));
}
BENCHMARK(BM_ResolveStoredPath);

// A tile shown again (scrolling back in the sale grid): served from the cache.
static void BM_LoadTileImageCached(benchmark::State& state) {
    quorvane::loadStoredImage(stored(0)).waitForFinished();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::loadStoredImage(stored(0)).result());
}
BENCHMARK(BM_LoadTileImageCached)->UseRealTime();

// Tiles seen for the first time: every load decodes its JPEG.
static void BM_LoadTileImageDecoding(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorvane::loadStoredImage(stored(i)).result());
        i = (i + 17) % kFiles; // the cache holds fewer than kFiles pictures of this size
    }
}
BENCHMARK(BM_LoadTileImageDecoding)->UseRealTime();

// Building a theme and its style sheet, as a theme switch does.
static void BM_BuildTheme(benchmark::State& state) {
    for (auto _ : state) {
        const auto theme = quorvane::AppTheme::dark(quorvane::AppFlavor::restaurant);
        benchmark::DoNotOptimize(theme.styleSheet());
    }
}
BENCHMARK(BM_BuildTheme);

int main(int argc, char** argv) {
    QTemporaryDir dataDir;
    qputenv("QUORVANE_DATA_DIR", dataDir.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    writePictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
