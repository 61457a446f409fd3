/*
 * Shares a sample receipt the way the app does and inspects the file that lands on disk. An
 * environment variable points the service at a temporary folder, the finished callback ends the
 * wait, and only then are the file name, the notice and the PDF checked. The external tools
 * pdfinfo and pdftoppm read the PDF, and ZXing decodes the barcode from the rendered page.
 */
#include "platform/linux/file_share_service.h"

#include "core/widgets/app_snack_bar.h"
#include "features/sales/receipt/receipt_print_actions.h"
#include "support/fake_platform.h"
#include "support/sample_receipt.h"
#include "support/scoped_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

QString runTool(const QString& tool, const QStringList& args, QByteArray* output = nullptr) {
    QProcess process;
    process.start(tool, args);
    EXPECT_TRUE(process.waitForFinished(20000));
    const QByteArray out = process.readAllStandardOutput();
    // Callers that expect binary data need the raw bytes, since decoding a PNG as UTF-8 would
    // damage it.
    if (output) *output = out;
    return QString::fromUtf8(out);
}

TEST(FileShareService, SharedReceiptIsAValidPdfWhoseBarcodeReads) {
    QTemporaryDir dir;
    const ScopedEnv shareDir("QUORVANE_SHARE_DIR", dir.path().toUtf8());
    FakePreferenceStore prefs;
    FileShareService share;
    QWidget window;
    window.resize(300, 200);
    ReceiptPrintServices services;
    services.share = &share;
    services.preferences = &prefs;

    bool done = false;
    shareReceiptPdfOrNotify(
        &window, "../../receipt QV-T1-00025.pdf", sampleReceipt(), "Receipt", [&] { done = true; }, services);
    ASSERT_TRUE(waitUntil([&] { return done; }));

    // The name cannot leave the folder; only the safe form is written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"_._receipt_QV-T1-00025.pdf"});
    const QString path = QDir(dir.path()).filePath("_._receipt_QV-T1-00025.pdf");
    // The page says where the file went.
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(), "Saved to " + QDir::toNativeSeparators(path));
    const QString info = runTool("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("226.772 x")) << info.toStdString();

    QByteArray png;
    // With no output name given, pdftoppm writes the image to standard output. At 300 dpi a page
    // 226.772 points wide becomes 226.772 / 72 * 300, about 945 pixels.
    runTool("pdftoppm", {"-r", "300", "-png", "-singlefile", path}, &png);
    const QImage page = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(page.isNull());
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    // ZXing reads the pixels in place, so page must outlive this call. The row stride is passed
    // because QImage pads rows to four bytes: 945 grey pixels take 948.
    const ZXing::Result result = ZXing::ReadBarcode(
        {page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum, int(page.bytesPerLine())},
        hints);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(QString::fromStdWString(result.text()), "QV-T1-00025");
}

} // namespace
} // namespace quorvane::test
