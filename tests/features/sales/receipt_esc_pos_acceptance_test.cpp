// Sample receipts read back by tests/tools/escpos_decode.py, a printer model
// written apart from the application's command code, and compared with the
// paper each one should give.
#include "features/sales/receipt/receipt_esc_pos_builder.h"

#include "core/utils/local_asset_paths.h"
#include "support/sample_receipt.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The name does double duty: it is the suffix of the generated test and the stem of the expected
// file, so classic_58 is compared with escpos/classic_58.txt. Because gtest builds the test name
// from it, it must stay unique and hold only letters, digits and underscores.
struct AcceptanceCase {
    const char* name;
    PrinterPaperSize paper;
    ReceiptTemplate look;
};

class ReceiptReadBack : public ::testing::TestWithParam<AcceptanceCase> {
protected:
    static QString decoderPath() {
        return QStringLiteral(QUORVANE_TEST_DATA_DIR "/../tools/escpos_decode.py");
    }

    // Everything a receipt can hold: logo, split payment, balance, refund.
    static ReceiptData fullReceipt() {
        ReceiptData receipt = sampleReceipt();
        receipt.business.name = QStringLiteral("Caf\u00e9 \u20ac Corner");
        receipt.paymentLines =
            QList<ReceiptPaymentLine>{{QStringLiteral("Cash"), 5}, {QStringLiteral("Card"), 2.5}};
        // Equals the two payments, 5 + 2.5. With the balance of 2 it comes to 9.50, so keep the
        // three in step when changing one.
        receipt.paidAmount = 7.5;
        receipt.balanceDue = 2;
        receipt.refundedAt = QDateTime(QDate(2026, 3, 6), QTime(9, 30), Qt::LocalTime);
        return receipt;
    }

    static QString writeLogo() {
        QImage logo(120, 60, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is saved.
        QPainter(&logo).fillRect(10, 10, 100, 40, Qt::black);
        const QString path =
            LocalAssetPaths::ensureBusinessLogosDir().filePath(QStringLiteral("acceptance.png"));
        EXPECT_TRUE(logo.save(path, "PNG"));
        return QStringLiteral("business_logos/acceptance.png");
    }
};

TEST_P(ReceiptReadBack, IndependentDecoderSeesTheLayout) {
    const AcceptanceCase& c = GetParam();
    QTemporaryFile bytesFile;
    ASSERT_TRUE(bytesFile.open());
    bytesFile.write(buildReceiptEscPosBytes(fullReceipt(), writeLogo(), c.paper, c.look));
    // Closing flushes the bytes to disk for the other process. The file itself stays until
    // bytesFile goes out of scope, after the decoder has run.
    bytesFile.close();

    QProcess decoder;
    decoder.start(QStringLiteral("python3"), {decoderPath(), bytesFile.fileName()});
    // Also false when python3 cannot be started, not just when the 30 seconds run out.
    ASSERT_TRUE(decoder.waitForFinished(30000)) << "python3 is needed for this test";
    const QString printed = QString::fromUtf8(decoder.readAllStandardOutput());
    ASSERT_EQ(decoder.exitCode(), 0) << decoder.readAllStandardError().toStdString();

    QFile expectedFile(
        QStringLiteral(QUORVANE_TEST_DATA_DIR "/escpos/%1.txt").arg(QString::fromLatin1(c.name)));
    // A failed open prints the decoded receipt, which gives the text to check when a case is
    // added.
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly))
        << "missing " << expectedFile.fileName().toStdString() << "; decoder printed:\n"
        << printed.toStdString();
    // The comparison is exact, so trailing spaces and line ends in the expected file count.
    EXPECT_EQ(printed, QString::fromUtf8(expectedFile.readAll()));
}

INSTANTIATE_TEST_SUITE_P(
    , ReceiptReadBack,
    ::testing::Values(AcceptanceCase{"classic_58", PrinterPaperSize::mm58, ReceiptTemplate::classic},
                      AcceptanceCase{"minimal_58", PrinterPaperSize::mm58, ReceiptTemplate::minimal},
                      AcceptanceCase{"classic_80", PrinterPaperSize::mm80, ReceiptTemplate::classic},
                      AcceptanceCase{"minimal_80", PrinterPaperSize::mm80, ReceiptTemplate::minimal}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test
