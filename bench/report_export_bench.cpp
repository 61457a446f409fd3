/*
 * Times the export of 10,000 made-up sales to CSV and to PDF, each against a raw twin that puts
 * out the same cells without the export's rules or layout. The input is built once per benchmark,
 * outside the timed loop, while the raw twins format their cells inside it, so that number and
 * date formatting is part of their time. The PDF is also timed as layout alone, which separates
 * measuring and paging from writing the file.
 */
#include "features/sales/reports/sales_list_export.h"
#include "features/sales/reports/transactions_export.h"
#include "l10n/app_localizations.h"
#include "support/bench_main.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

constexpr int kRows = 10000;
// A fixed moment instead of the clock, so the dates in the data and in the reports are the same on
// each run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7));

SalesExportInput tenThousandSales() {
    SalesExportInput input;
    input.business.name = QStringLiteral("Corner Shop");
    input.business.currency = QStringLiteral("EUR");
    // The only cashier; each sale below carries this id, and rawCells repeats the name as a
    // literal, so the two must change together.
    input.cashierNames.insert(QStringLiteral("u1"), QStringLiteral("Ana Example"));
    for (int i = 0; i < kRows; ++i) {
        SaleEntity sale;
        sale.saleNumber = QStringLiteral("QV-T1-%1").arg(i, 5, 10, QLatin1Char('0'));
        sale.totalAmount = 10 + i % 97;
        sale.discountAmount = i % 3;
        sale.taxAmount = 1.5;
        sale.serviceChargeAmount = 0.75;
        // The 2.25 is the tax of 1.5 plus the service charge of 0.75. For i = 100 the total is 13,
        // the discount 1 and the final amount 14.25.
        sale.finalAmount = sale.totalAmount - sale.discountAmount + 2.25;
        // The comma in the odd rows' method forces the CSV export to quote that cell in half of
        // the sales.
        sale.paymentMethod = i % 2 ? QStringLiteral("Card, visa") : QStringLiteral("Cash");
        // Each sale is a minute older than the one before, so the list runs from newest to oldest
        // over nearly seven days.
        sale.createdAt = kNow.addSecs(-60 * i);
        sale.userId = QStringLiteral("u1");
        // Marks 200 of the 10,000 sales as refunded, starting with the first.
        if (i % 50 == 0) sale.refundedAt = kNow;
        input.sales << sale;
    }
    return input;
}

// The cells of one sale as the export writes them, for the raw twins.
QStringList rawCells(const SaleEntity& sale) {
    return {sale.saleNumber,
            sale.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            QStringLiteral("Ana Example"),
            sale.paymentMethod,
            QString::number(sale.totalAmount, 'f', 2),
            QString::number(sale.discountAmount, 'f', 2),
            QString::number(sale.taxAmount, 'f', 2),
            QString::number(sale.serviceChargeAmount, 'f', 2),
            QString::number(sale.finalAmount, 'f', 2),
            sale.refundedAt ? QStringLiteral("Yes") : QStringLiteral("No")};
}

} // namespace

// The whole sales CSV: cells guarded and quoted, metrics summed, UTF-8.
static void BM_SalesCsvExport(benchmark::State& state) {
    const SalesExportInput input = tenThousandSales();
    for (auto _ : state) {
        const QByteArray csv = salesExportCsv(input);
        benchmark::DoNotOptimize(csv.constData());
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_SalesCsvExport)->Unit(benchmark::kMillisecond);

// The raw work: the same cells joined with commas, no rule applied.
static void BM_RawCsvJoin(benchmark::State& state) {
    const SalesExportInput input = tenThousandSales();
    for (auto _ : state) {
        QString text;
        for (const SaleEntity& sale : input.sales) {
            text += rawCells(sale).join(QLatin1Char(','));
            text += QLatin1Char('\n');
        }
        // The conversion to UTF-8 stays inside the timed loop because the export also hands back
        // bytes.
        const QByteArray csv = text.toUtf8();
        benchmark::DoNotOptimize(csv.constData());
    }
}
BENCHMARK(BM_RawCsvJoin)->Unit(benchmark::kMillisecond);

// The whole sales PDF: measured, laid out in a grid over A4 pages, written.
static void BM_SalesPdfExport(benchmark::State& state) {
    const SalesExportInput input = tenThousandSales();
    const AppLocalizations texts(AppLanguage::en);
    qint64 bytes = 0;
    for (auto _ : state) {
        const ExportFile file = buildSalesExport(ExportFormat::pdf, input, texts, kNow);
        bytes = file.bytes.size();
        benchmark::DoNotOptimize(file.bytes.constData());
    }
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_SalesPdfExport)->Unit(benchmark::kMillisecond);

// Laying the table out alone, without writing the file.
static void BM_SalesPdfLayout(benchmark::State& state) {
    const SalesExportInput input = tenThousandSales();
    const AppLocalizations texts(AppLanguage::en);
    for (auto _ : state) {
        const pdf::PagedDocument document(pdf::PageOrientation::landscape, QMarginsF(20, 20, 20, 20),
                                          salesExportPdfFlow(input, texts, kNow));
        // Reading the page count uses the document, so the compiler cannot drop the work of
        // building it.
        benchmark::DoNotOptimize(document.pageCount());
    }
}
BENCHMARK(BM_SalesPdfLayout)->Unit(benchmark::kMillisecond);

// The raw work: the same cells drawn at fixed places on A4 pages, without
// measuring, wrapping or grid lines.
static void BM_RawPdfCells(benchmark::State& state) {
    const SalesExportInput input = tenThousandSales();
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // 720 dots per inch are ten per point, so the scale of 10 below makes one painter unit a
        // point. The resolution has to be set before the painter starts.
        writer.setResolution(720);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        QPainter painter(&writer);
        painter.scale(10, 10);
        QFont font(QStringLiteral("DejaVu Sans"));
        // The scale enlarges text too, so the size is cut to match: 8 * 72 / 720 = 0.8 points,
        // which the factor of 10 brings back to 8.
        font.setPointSizeF(8 * 72.0 / writer.logicalDpiY());
        painter.setFont(font);
        double y = 40;
        for (const SaleEntity& sale : input.sales) {
            // Rows sit at 40, 60 and so on to 560, which gives 27 a page and 371 pages for 10,000
            // sales. The check comes before drawing, so no blank page follows the last row.
            if (y > 570) {
                writer.newPage();
                y = 40;
            }
            double x = 26;
            for (const QString& cell : rawCells(sale)) {
                painter.drawText(QPointF(x, y), cell);
                // Ten cells 80 points apart start at 26 and end with one at 746, inside the 842
                // points of a landscape A4 page.
                x += 80;
            }
            y += 20;
        }
        painter.end();
        benchmark::DoNotOptimize(pdf.constData());
    }
}
BENCHMARK(BM_RawPdfCells)->Unit(benchmark::kMillisecond);

QUORVANE_BENCHMARK_MAIN(QGuiApplication)
