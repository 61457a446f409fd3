/*
 * Drives the barcode scanner screen with a fake camera and checks what it answers and whether it
 * closes. The tests show the screen first, then push detections through platform.camera->last, the
 * scanner the screen started. The table-driven suite listens to the answered signal of a bare
 * screen; the other goes through openBarcodeScanner with a form field and collects what the
 * callback gets. An answer of nullopt means closed without a code, and no answer at all means
 * still scanning.
 */
#include "features/products/presentation/barcode_scanner_screen.h"

#include "core/widgets/app_icon_button.h"
#include "shared/widgets/camera_scanner_view.h"
#include "support/fake_platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

ScannedBarcode raw(const QString& value) {
    return {value, std::nullopt};
}

struct DetectionCase {
    const char* name;
    // An inner list may be empty: a detection event that carried no code.
    QList<QList<ScannedBarcode>> frames; // one detection event each
    std::optional<QString> answer;       // none: still scanning
};

// The display value stands in when the raw one is missing, not when it is empty: QString() with
// display "x" keeps scanning, while nullopt with " 12 " answers "12".
const DetectionCase kDetectionCases[] = {
    {"firstOfTwoCodesInOneFrame", {{raw("A-1"), raw("B-2")}}, QStringLiteral("A-1")},
    {"blankCodeInTheFrameIsPassedOver", {{raw("   "), raw("B-2")}}, QStringLiteral("B-2")},
    {"displayValueTrimmedWithoutRaw",
     {{ScannedBarcode{std::nullopt, QStringLiteral(" 12 ")}}},
     QStringLiteral("12")},
    {"rawValueWinsOverDisplay",
     {{ScannedBarcode{QStringLiteral("777"), QStringLiteral("7 77")}}},
     QStringLiteral("777")},
    {"blankAndEmptyCodesKeepScanning",
     {{raw("  ")},
      {ScannedBarcode{std::nullopt, std::nullopt}},
      {ScannedBarcode{QString(), QStringLiteral("x")}},
      {}},
     std::nullopt},
    {"laterFrameAnswersAfterBlankOnes", {{raw(" ")}, {raw("C-3 ")}}, QStringLiteral("C-3")},
};

class FormScanner : public ::testing::TestWithParam<DetectionCase> {
protected:
    FakePlatform platform;
};

TEST_P(FormScanner, AnswersTheFirstCodeThatIsNotBlank) {
    const DetectionCase& c = GetParam();
    BarcodeScannerScreen screen;
    // A list rather than one value, so that a second answer would be counted.
    QList<std::optional<QString>> answered;
    QObject::connect(&screen, &BarcodeScannerScreen::answered,
                     [&](std::optional<QString> code) { answered << code; });
    screen.show();
    for (const auto& frame : c.frames)
        platform.camera->last->detect(frame);
    if (!c.answer) {
        EXPECT_TRUE(screen.isVisible());
        EXPECT_TRUE(answered.isEmpty());
        EXPECT_TRUE(platform.camera->last->isRunning());
        return;
    }
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered.first(), c.answer);
    EXPECT_EQ(screen.result(), c.answer);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(platform.camera->last->isRunning());
}

// gtest builds the test names from these strings, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(, FormScanner, ::testing::ValuesIn(kDetectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FormScannerPage : public ::testing::Test {
protected:
    // Declared before the form, so it is destroyed after it.
    FakePlatform platform;
    QWidget form;
    QLineEdit* barcode = new QLineEdit(QStringLiteral("old"), &form);
    QList<std::optional<QString>> answers;

    BarcodeScannerScreen* open() {
        form.resize(900, 600);
        form.show();
        // The field takes the code only when there is one; closing without a code must leave "old"
        // in it.
        return openBarcodeScanner(barcode, [this](std::optional<QString> code) {
            answers << code;
            if (code) barcode->setText(*code);
        });
    }
};

TEST_F(FormScannerPage, TwoQuickDetectionsCloseItOnce) {
    QPointer<BarcodeScannerScreen> screen = open();
    EXPECT_TRUE(platform.camera->last->isRunning()); // started with the page
    platform.camera->last->detectCode(QStringLiteral("111"));
    // The test processes no events between the two calls, so the first answer alone has to shut
    // out the second.
    platform.camera->last->detectCode(QStringLiteral("222"));
    EXPECT_EQ(answers, (QList<std::optional<QString>>{QStringLiteral("111")}));
    EXPECT_EQ(barcode->text(), "111");
    // Deferred deletion waits for an event loop, and none is running here, so the test delivers
    // those events by hand before it looks at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
}

TEST_F(FormScannerPage, TheCrossAndEscapeAnswerNothing) {
    for (const bool escape : {false, true}) {
        // Both rounds share the fixture, so the first round's answer has to go.
        answers.clear();
        QPointer<BarcodeScannerScreen> screen = open();
        if (escape) {
            QTest::keyClick(screen, Qt::Key_Escape);
        } else {
            screen->findChild<AppIconButton*>(QStringLiteral("barcodeScannerClose"))->click();
        }
        EXPECT_EQ(answers, (QList<std::optional<QString>>{std::nullopt})) << escape;
        EXPECT_EQ(barcode->text(), "old");
        EXPECT_FALSE(platform.camera->last->isRunning());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
    }
}

TEST_F(FormScannerPage, ShowsTheCamerasOwnErrorAndTheHint) {
    BarcodeScannerScreen* screen = open();
    platform.camera->last->setError(QStringLiteral("Camera is in use"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("barcodeScannerTitle"))->text(), "Scan barcode");
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("barcodeScannerHint"))->text(),
              "Point the camera at a barcode or QR code");
    const auto* view = screen->findChild<CameraScannerView*>(QStringLiteral("cameraScannerView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->errorText(), "Camera is in use");
    screen->reject();
}

} // namespace
} // namespace quorvane::test
