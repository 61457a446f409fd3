/*
 * Times the building of a receipt's ESC/POS bytes for both paper widths, with and without a logo,
 * next to the bare read of the same logo file. Both benchmarks point the data folder at a
 * temporary directory first and then let writeLogo() put the picture there. The receipt and the
 * logo are made once before the loop, so only the byte building or the file read is timed.
 */
#include "core/config/app_paths.h"
#include "core/utils/local_asset_paths.h"
#include "features/sales/receipt/receipt_esc_pos_builder.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

ReceiptData fiftyLineReceipt() {
    ReceiptData receipt;
    receipt.business.name = QStringLiteral("Caf\u00e9 Corner \u20ac");
    receipt.business.address = QStringLiteral("12 High Street\nSpringfield");
    receipt.business.phone = QStringLiteral("555-0100");
    receipt.business.currency = QStringLiteral("EUR");
    receipt.saleNumber = QStringLiteral("QV-T1-00025");
    receipt.date = QDateTime::currentDateTime();
    for (int i = 0; i < 50; ++i)
        receipt.lines.append({QStringLiteral("Product number %1 with a longer name").arg(i), i % 7 + 1,
                              3.75 + i, (3.75 + i) * (i % 7 + 1)});
    // Fixed amounts that agree with each other, 1000 + 160 = 1160 for both the total and the
    // payments, but are not the sum of the lines above.
    receipt.subtotal = 1000;
    receipt.tax = 160;
    receipt.total = 1160;
    receipt.paymentLines =
        QList<ReceiptPaymentLine>{{QStringLiteral("Cash"), 1000}, {QStringLiteral("Card"), 160}};
    receipt.paidAmount = 1160;
    // The labels are filled by position, so their order must follow the order of the fields in the
    // struct.
    receipt.labels = {
        "Sale #",      "Cashier", "Subtotal", "Discount",  "Service charge",     "Tax", "Total", "Paid",
        "Balance Due", "Payment", "Refunded", "Thank you", "Powered by Quorvane"};
    return receipt;
}

// A 600 x 300 logo on a transparent background, as owners upload them.
QString writeLogo() {
    QImage logo(600, 300, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the margin is transparent only because of this
    // fill.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    // Leaves a transparent border of 40 pixels on all four sides (600 - 40 - 520 and 300 - 40 -
    // 220), which gives the trim something to cut.
    painter.fillRect(40, 40, 520, 220, QColor(30, 60, 90));
    painter.fillRect(80, 80, 200, 140, QColor(220, 180, 40));
    painter.end();
    logo.save(LocalAssetPaths::ensureBusinessLogosDir().filePath(QStringLiteral("bench.png")), "PNG");
    // The path is relative to the support root; BM_RawLogoFileRead joins the two again to open the
    // file.
    return QStringLiteral("business_logos/bench.png");
}

} // namespace

// Whole receipt: logo decode, trim, scale and raster plus 50 item blocks.
static void BM_ReceiptEscPosBytes(benchmark::State& state) {
    QTemporaryDir dir;
    // Must come before writeLogo(), which saves into the folder this variable selects.
    qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
    const bool withLogo = state.range(1) != 0;
    const std::optional<QString> logo = withLogo ? std::optional<QString>(writeLogo()) : std::nullopt;
    const ReceiptData receipt = fiftyLineReceipt();
    const PrinterPaperSize paper = state.range(0) == 80 ? PrinterPaperSize::mm80 : PrinterPaperSize::mm58;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = buildReceiptEscPosBytes(receipt, logo, paper, ReceiptTemplate::classic);
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["receipt_bytes"] = double(bytes);
}
// Four runs: the first argument is the paper width in millimetres, the second turns the logo on
// with 1.
BENCHMARK(BM_ReceiptEscPosBytes)->ArgsProduct({{58, 80}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The raw work a logo receipt cannot avoid: reading the logo file. The
// receipt with its prepared logo should stay within a few times this.
static void BM_RawLogoFileRead(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
    const QString path = LocalAssetPaths::supportRoot().filePath(writeLogo());
    // Opening and closing the file are part of each iteration. After the first read the system
    // usually serves the content from its cache.
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_RawLogoFileRead)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
