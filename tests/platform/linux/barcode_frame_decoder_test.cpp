/*
 * Follows a barcode from camera pixels to a reported code. Drawn symbols go straight through
 * readBarcodes at several angles, then FrameDecodeWorker runs with a reader the test can hold
 * shut, which shows its one-frame-at-a-time rule without relying on timing. The last test joins
 * the parts: a fake source hands a frame to QtCameraScannerController, which passes it to the view
 * and signals what was read.
 */
#include "platform/linux/barcode_frame_decoder.h"
#include "platform/linux/qt_camera_scanner.h"

#include "support/drawn_barcodes.h"
#include "support/fake_frame_source.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quorvane::test {
namespace {

QStringList textsOf(const QList<ScannedBarcode>& barcodes) {
    QStringList texts;
    // A barcode without a code becomes an empty string instead of being skipped, so an unexpected
    // extra symbol still makes the list comparison fail.
    for (const ScannedBarcode& barcode : barcodes)
        texts << codeOf(barcode).value_or(QString());
    return texts;
}

struct DrawnCase {
    const char* name;
    ZXing::BarcodeFormat format;
    const char* text;
    double degrees;
};

// The EAN-13 text carries its own check digit: the first twelve digits, weighted 1, 3, 1, 3 and so
// on, add up to 89, and the final 1 brings that to 90. Changing a digit means working out a new
// last one.
const DrawnCase kDrawnCases[] = {
    {"code128Upright", ZXing::BarcodeFormat::Code128, "QV-ABC-123", 0},
    {"code128Turned", ZXing::BarcodeFormat::Code128, "QV-ABC-123", 90},
    {"code128Tilted", ZXing::BarcodeFormat::Code128, "QV-ABC-123", 15},
    {"ean13Upright", ZXing::BarcodeFormat::EAN13, "4006381333931", 0},
    {"ean13Turned", ZXing::BarcodeFormat::EAN13, "4006381333931", 90},
    {"ean13Tilted", ZXing::BarcodeFormat::EAN13, "4006381333931", -15},
    {"qrUpright", ZXing::BarcodeFormat::QRCode, "https://example.com/menu?t=7", 0},
    {"qrTurned", ZXing::BarcodeFormat::QRCode, "https://example.com/menu?t=7", 90},
    {"qrTilted", ZXing::BarcodeFormat::QRCode, "https://example.com/menu?t=7", 15},
};

class DrawnCodes : public ::testing::TestWithParam<DrawnCase> {};

TEST_P(DrawnCodes, ReadFromACameraSizedFrame) {
    const DrawnCase& c = GetParam();
    const QImage frame = drawnBarcodeFrame(c.format, QString::fromLatin1(c.text), c.degrees);
    EXPECT_EQ(textsOf(readBarcodes(frame)), QStringList{QString::fromLatin1(c.text)});
}

INSTANTIATE_TEST_SUITE_P(, DrawnCodes, ::testing::ValuesIn(kDrawnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarcodeFrameDecoder, ColourAndEmptyFramesAreReadToo) {
    const QImage colour = drawnBarcodeFrame(ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931"))
                              .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(textsOf(readBarcodes(colour)), QStringList{QStringLiteral("4006381333931")});
    QImage blank(1280, 720, QImage::Format_Grayscale8);
    blank.fill(Qt::gray);
    EXPECT_TRUE(readBarcodes(blank).isEmpty());
    EXPECT_TRUE(readBarcodes(QImage()).isEmpty());
}

// A reader the test holds until it lets go.
class GatedReader {
public:
    QList<ScannedBarcode> read(const QImage& frame) {
        ++calls;
        std::unique_lock lock(m_mutex);
        // Blocks the calling thread until open() has run. m_open stays true afterwards, so the
        // later read of "fourth" passes straight through.
        m_cv.wait(lock, [this] { return m_open; });
        return {ScannedBarcode{frame.text(QStringLiteral("code")), std::nullopt}};
    }
    void open() {
        {
            // The flag changes under the mutex so that a reader between its check and its wait
            // cannot miss the wake-up.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    std::atomic<int> calls{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// The code travels as image text, where GatedReader looks it up, so the answer names the frame
// that was read. The pixels stay unset because that reader ignores them.
QImage labelled(const QString& code) {
    QImage frame(8, 8, QImage::Format_Grayscale8);
    frame.setText(QStringLiteral("code"), code);
    return frame;
}

TEST(FrameDecodeWorker, DropsFramesThatArriveWhileOneIsRead) {
    auto reader = std::make_shared<GatedReader>();
    FrameDecodeWorker worker([reader](const QImage& frame) { return reader->read(frame); });
    QSignalSpy decoded(&worker, &FrameDecodeWorker::decoded);

    EXPECT_TRUE(worker.offer(labelled(QStringLiteral("first"))));
    EXPECT_FALSE(worker.offer(labelled(QStringLiteral("second"))));
    EXPECT_FALSE(worker.offer(labelled(QStringLiteral("third"))));
    reader->open();
    ASSERT_TRUE(decoded.wait(5000));
    EXPECT_EQ(textsOf(decoded.at(0).at(0).value<BarcodeCapture>().barcodes), QStringList{"first"});

    // Free again once the answer is back: the next frame is read.
    EXPECT_TRUE(worker.offer(labelled(QStringLiteral("fourth"))));
    ASSERT_TRUE(decoded.wait(5000));
    EXPECT_EQ(textsOf(decoded.at(1).at(0).value<BarcodeCapture>().barcodes), QStringList{"fourth"});
    // Two reads for four offers: the refused frames were dropped, not queued for later.
    EXPECT_EQ(reader->calls, 2);
}

TEST(QtCameraScanner, FramesFromTheCameraReachTheReaderAndTheView) {
    auto source = std::make_unique<FakeFrameSource>();
    // The controller takes ownership below, so this pointer may be used only while the controller
    // lives.
    FakeFrameSource* camera = source.get();
    int stops = 0;
    // The counter is declared outside the inner block because the callback still writes to it
    // while the controller is being destroyed.
    camera->onStop = [&stops] { ++stops; };
    {
        QtCameraScannerController controller(std::move(source));
        QSignalSpy detected(&controller, &CameraScannerController::detected);
        QSignalSpy frames(&controller, &CameraScannerController::frameReady);
        EXPECT_EQ(controller.torchState(), TorchState::unavailable);
        controller.toggleTorch(); // nothing to light
        EXPECT_EQ(controller.torchState(), TorchState::unavailable);

        controller.start();
        EXPECT_TRUE(controller.isRunning());
        camera->show(drawnBarcodeFrame(ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931")));
        ASSERT_TRUE(detected.wait(5000));
        EXPECT_EQ(frames.size(), 1);
        EXPECT_EQ(textsOf(detected.at(0).at(0).value<BarcodeCapture>().barcodes),
                  QStringList{QStringLiteral("4006381333931")});

        // The fake now has a torch that is off, so the call that changed nothing above switches it
        // on.
        camera->torch = TorchState::off;
        controller.toggleTorch();
        EXPECT_EQ(controller.torchState(), TorchState::on);
        EXPECT_EQ(stops, 0);
    }
    // Closing the page frees the camera.
    EXPECT_EQ(stops, 1);
}

} // namespace
} // namespace quorvane::test
