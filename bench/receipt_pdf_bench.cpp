/*
 * Times a receipt of 50 lines as a finished PDF, as a layout without the file, and as bare text
 * drawn onto a QPdfWriter. The same fixed receipt feeds all three, and it is built before the
 * timed loop starts. The first two run once for each layout value from 0 to 2, so for a given
 * layout the gap between them shows what writing the file costs.
 */
#include "features/sales/receipt/receipt_pdf.h"
#include "support/bench_main.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

ReceiptData fiftyLineReceipt() {
    ReceiptData receipt;
    receipt.business.name = QStringLiteral("Corner Cafe");
    receipt.business.address = QStringLiteral("12 High Street\nSpringfield");
    receipt.business.phone = QStringLiteral("555-0100");
    receipt.business.currency = QStringLiteral("NGN");
    receipt.saleNumber = QStringLiteral("QV-T1-00025");
    receipt.date = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    // Quantities cycle from 1 to 7. For i = 8 the line has quantity 2, price 11.75 and total 23.5.
    for (int i = 0; i < 50; ++i)
        receipt.lines.append({QStringLiteral("Product number %1 with a longer name").arg(i), i % 7 + 1,
                              3.75 + i, (3.75 + i) * (i % 7 + 1)});
    // Fixed figures that agree with each other, 1000 + 160 = 1160, as do the two payments below.
    // They do not follow from the lines, so changing the loop leaves them as they are.
    receipt.subtotal = 1000;
    receipt.tax = 160;
    receipt.total = 1160;
    receipt.paymentLines =
        QList<ReceiptPaymentLine>{{QStringLiteral("Cash"), 1000}, {QStringLiteral("Card"), 160}};
    receipt.paidAmount = 1160;
    receipt.labels = {
        "Sale #",      "Cashier", "Subtotal", "Discount",  "Service charge",     "Tax", "Total", "Paid",
        "Balance Due", "Payment", "Refunded", "Thank you", "Powered by Quorvane"};
    return receipt;
}

} // namespace

// A whole PDF receipt, laid out and written, per layout.
static void BM_ReceiptPdf(benchmark::State& state) {
    const ReceiptData receipt = fiftyLineReceipt();
    // The benchmark argument is cast straight to the enum, so the DenseRange below must stay
    // within its values.
    const auto layout = ReceiptTemplate(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf =
            buildReceiptPdfFromReceiptData(receipt, std::nullopt, layout, kReceiptRoll80Width);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_ReceiptPdf)->ArgName("classic_modern_minimal")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Measuring and laying out alone, without writing the file.
static void BM_ReceiptPdfLayout(benchmark::State& state) {
    const ReceiptData receipt = fiftyLineReceipt();
    const auto layout = ReceiptTemplate(state.range(0));
    for (auto _ : state) {
        const pdf::PdfDocument document =
            buildReceiptPdfDocument(receipt, std::nullopt, layout, kReceiptRoll80Width);
        benchmark::DoNotOptimize(document.pageHeight());
    }
}
BENCHMARK(BM_ReceiptPdfLayout)
    ->ArgName("classic_modern_minimal")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// The raw work: the same number of text lines drawn straight onto a PDF
// writer, without measuring or layout.
static void BM_RawPdfText(benchmark::State& state) {
    const ReceiptData receipt = fiftyLineReceipt();
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // The page is 227 points wide, about 80 mm. At the writer's default 1200 dpi its 1400
        // points of height are some 23,300 units, and the last text sits at 100 + 49 * 300 + 150 =
        // 14,950, so one page holds everything.
        writer.setPageSize(QPageSize(QSizeF(227, 1400), QPageSize::Point));
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        painter.setFont(font);
        int y = 100;
        for (const ReceiptLine& line : receipt.lines) {
            painter.drawText(50, y, line.name);
            painter.drawText(50, y + 150, QString::number(line.lineTotal, 'f', 2));
            y += 300;
        }
        // Ending the painter completes the document in the buffer; before that the bytes are not
        // yet a whole PDF.
        painter.end();
        benchmark::DoNotOptimize(pdf.constData());
    }
}
BENCHMARK(BM_RawPdfText)->Unit(benchmark::kMillisecond);

// Fonts and text painting need a QGuiApplication; a QCoreApplication would not do here.
QUORVANE_BENCHMARK_MAIN(QGuiApplication)
