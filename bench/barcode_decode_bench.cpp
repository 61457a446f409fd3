#include "platform/linux/barcode_frame_decoder.h"

#include "support/bench_main.h"
#include "support/drawn_barcodes.h"

#include <QGuiApplication>

#include <ZXing/ReadBarcode.h>

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

const QImage& eanFrame() {
    static const QImage frame =
        test::drawnBarcodeFrame(ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931"));
    return frame;
}

const QImage& emptyFrame() {
    static const QImage frame = [] {
        QImage image(1280, 720, QImage::Format_Grayscale8);
        image.fill(QColor(140, 140, 140));
        return image;
    }();
    return frame;
}

} // namespace

// What the camera layer does with each frame it reads: the grey frame to codes.
static void BM_ReadBarcodesEan13Frame(benchmark::State& state) {
    for (auto _ : state) {
        const QList<ScannedBarcode> found = readBarcodes(eanFrame());
        if (found.size() != 1) state.SkipWithError("EAN-13 not read");
        benchmark::DoNotOptimize(found.constData());
    }
}
BENCHMARK(BM_ReadBarcodesEan13Frame)->Unit(benchmark::kMillisecond);

// A frame with nothing in it: the common case while the camera looks around.
static void BM_ReadBarcodesEmptyFrame(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(readBarcodes(emptyFrame()).size());
}
BENCHMARK(BM_ReadBarcodesEmptyFrame)->Unit(benchmark::kMillisecond);

// The raw twin: zxing's own single-code call on the same grey buffer with its
// defaults (every format). Its multi-code call with defaults trips an
// assertion of Debian's zxing 1.4 on a linear code, which is why the app reads
// in two passes.
static void BM_RawZxingEan13Frame(benchmark::State& state) {
    const QImage& frame = eanFrame();
    for (auto _ : state) {
        const ZXing::ImageView view(frame.constBits(), frame.width(), frame.height(), ZXing::ImageFormat::Lum,
                                    int(frame.bytesPerLine()));
        const ZXing::Result result = ZXing::ReadBarcode(view);
        if (!result.isValid()) state.SkipWithError("EAN-13 not read");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RawZxingEan13Frame)->Unit(benchmark::kMillisecond);

static void BM_RawZxingEmptyFrame(benchmark::State& state) {
    const QImage& frame = emptyFrame();
    for (auto _ : state) {
        const ZXing::ImageView view(frame.constBits(), frame.width(), frame.height(), ZXing::ImageFormat::Lum,
                                    int(frame.bytesPerLine()));
        benchmark::DoNotOptimize(ZXing::ReadBarcode(view).isValid());
    }
}
BENCHMARK(BM_RawZxingEmptyFrame)->Unit(benchmark::kMillisecond);

QUORVANE_BENCHMARK_MAIN(QGuiApplication)
