// The catalogue spreadsheet and stock list: importing 50,000 new products
// with their opening stock, exporting 50,000 products, and the stock list PDF
// of 5,000, each against the raw work in the same program.

#include "core/utils/uuid.h"
#include "features/products/data/product_repository_impl.h"
#include "features/products/domain/catalogue_csv.h"
#include "features/products/presentation/catalogue_stock_pdf.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// Times three catalogue jobs, the import, the export and the stock list PDF, each beside a plain
// version of the same work. importFile makes the CSV text for both imports, while catalogue and
// categoryNames feed both exports and both PDFs. These inputs are built before the timed loops, so
// the two sides of a pair work from the same data. The imports also need a new store for each
// pass, made and dropped while the timer is paused.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'767'225'600);
const AppLocalizations kTexts(AppLanguage::en);

// Each row leaves the id empty and puts a comma inside the quoted name, which a plain split at
// commas cuts in two. Row 0 holds an empty id, "Imported 0, large", Shelf item 0, 1.50, 0.25,
// false, 5000000000000, SKU-0, Category 0, 1 and Yes. The raw import finds its cells by position,
// so a change of columns here must be followed there.
QByteArray importFile(int rows) {
    QByteArray text(
        "id,name,description,price,cost_price,is_service,barcode,sku,category,stock_qty,available\n");
    for (int i = 0; i < rows; ++i)
        text += ",\"Imported " + QByteArray::number(i) + ", large\",Shelf item " +
                QByteArray::number(i % 97) + "," + QByteArray::number(1 + i % 500) + ".50," +
                QByteArray::number(i % 300) + ".25,false," + QByteArray::number(5'000'000'000'000LL + i) +
                ",SKU-" + QByteArray::number(i) + ",Category " + QByteArray::number(i % 20) + "," +
                QByteArray::number(1 + i % 40) + ",Yes\n";
    return text;
}

// Values follow from i rather than chance, and the remainders leave optional fields unset on some
// products. Product 1 has no description, SKU or barcode, costs 1.01, has 1 in stock and belongs
// to category-1; product 30 has all three optional texts.
QList<ProductEntity> catalogue(int count) {
    QList<ProductEntity> products;
    products.reserve(count);
    for (int i = 0; i < count; ++i) {
        ProductEntity p;
        p.id = benchProductId(i);
        p.businessId = QStringLiteral("business-1");
        p.name = QStringLiteral("Product %1, size %2").arg(i).arg(i % 7);
        if (i % 3 == 0) p.description = QStringLiteral("Description \"%1\"").arg(i);
        p.price = 1 + (i % 5000) / 100.0;
        p.costPrice = p.price / 2;
        p.stockQty = i % 90;
        if (i % 2 == 0) p.sku = QStringLiteral("SKU-%1").arg(i);
        if (i % 5 == 0) p.barcode = QString::number(4'000'000'000'000LL + i);
        p.categoryId = QStringLiteral("category-%1").arg(i % 20);
        p.isAvailable = i % 9 != 0;
        products << p;
    }
    return products;
}

// The keys must match the category ids given out by catalogue, which also wraps at 20. An id with
// no key here would come out as an empty name in the raw versions.
QHash<QString, QString> categoryNames() {
    QHash<QString, QString> names;
    for (int c = 0; c < 20; ++c)
        names.insert(QStringLiteral("category-%1").arg(c), QStringLiteral("Category %1").arg(c));
    return names;
}

} // namespace

// The file read into rows and written in one transaction, each new product
// with its opening stock movement, on a fresh store each time.
static void BM_CatalogueImport(benchmark::State& state) {
    // Built and decoded once, so the timer covers parsing and writing but not the making of the
    // text.
    const QString text = QString::fromUtf8(importFile(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<LargeStore>(LargeStoreSize{0, 0, 0});
        ProductRepositoryImpl repository(store->database());
        state.ResumeTiming();
        const CatalogueImportCounts counts =
            repository.importCatalogue(store->businessId(), parseCatalogueCsv(text), false, kNow).result();
        benchmark::DoNotOptimize(counts.created);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
// Three fixed passes bound the untimed work of building stores, which the library would not count
// if it chose the number itself.
BENCHMARK(BM_CatalogueImport)->Arg(50'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The raw work: the same rows split at commas and written with three
// prepared statements per row (product, movement, stock) in one transaction.
static void BM_RawCatalogueImport(benchmark::State& state) {
    const QByteArray text = importFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<LargeStore>(LargeStoreSize{0, 0, 0});
        // Waits for an empty job on the store's database before a second connection opens the same
        // file. The statements below create no tables, so they rely on the store having made them
        // by then.
        store->database().run([](SqlConnection&) {}).waitForFinished();
        sqlite3* db = nullptr;
        sqlite3_open(store->filePath().toUtf8().constData(), &db);
        state.ResumeTiming();
        {
            // One transaction holds all rows, so the pass pays for a single commit. IMMEDIATE
            // takes the write lock here rather than at the first insert.
            rawExec(db, "BEGIN IMMEDIATE");
            RawStatement product(
                db, "INSERT INTO products (id, business_id, name, description, price, cost_price, "
                    "barcode, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            RawStatement movement(
                db, "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, "
                    "reason_code, note, created_at) VALUES (?, ?, ?, ?, 'initial_stock', "
                    "'CSV import', ?)");
            RawStatement stock(db,
                               "UPDATE products SET stock_qty = stock_qty + ?, updated_at = ? WHERE id = ?");
            const QByteArray business = store->businessId().toUtf8();
            const QList<QByteArray> lines = text.split('\n');
            // Starts at 1 to pass over the header line.
            for (qsizetype l = 1; l < lines.size(); ++l) {
                // The text ends in a newline, so the split leaves an empty last entry.
                if (lines[l].isEmpty()) continue;
                // The cut name moves later columns up by one: cells 1 and 2 are the name, 3 the
                // description, 4 the price, 5 the cost, 7 the barcode and 10 the opening stock.
                const QList<QByteArray> cells = lines[l].split(',');
                const QByteArray id = generateUuid().toUtf8();
                const qint64 opening = cells.value(10).toLongLong(); // the quoted name spans two cells
                // Money is stored as whole hundredths: 1.50 becomes 150 and 0.25 becomes 25. The
                // cast cuts off fractions, which loses nothing here because .50 and .25 are exact
                // in a double. Joining cells 1 and 2 keeps the quotes and drops the comma.
                product.text(1, id)
                    .text(2, business)
                    .text(3, cells.value(1) + cells.value(2))
                    .text(4, cells.value(3))
                    .integer(5, qint64(cells.value(4).toDouble() * 100))
                    .integer(6, qint64(cells.value(5).toDouble() * 100))
                    .text(7, cells.value(7))
                    .integer(8, kNow.toSecsSinceEpoch())
                    .integer(9, kNow.toSecsSinceEpoch())
                    .run();
                movement.text(1, generateUuid().toUtf8())
                    .text(2, business)
                    .text(3, id)
                    .integer(4, opening)
                    .integer(5, kNow.toSecsSinceEpoch())
                    .run();
                // The insert above names no stock_qty, so this adds the opening quantity to the
                // column's default, and the row must exist first.
                stock.integer(1, opening).integer(2, kNow.toSecsSinceEpoch()).text(3, id).run();
            }
            rawExec(db, "COMMIT");
        }
        state.PauseTiming();
        // SQLite refuses to close a connection that still has open statements, so theirs end with
        // the inner block before this call.
        sqlite3_close(db);
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawCatalogueImport)->Arg(50'000)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_CatalogueExport(benchmark::State& state) {
    // Products and names are made before the loop, so only the writing of the text is timed.
    const QList<ProductEntity> products = catalogue(int(state.range(0)));
    const QHash<QString, QString> names = categoryNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogueCsvExport(products, names));
}
BENCHMARK(BM_CatalogueExport)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The raw work: the same values joined by commas, no quoting or guards.
static void BM_RawCatalogueExport(benchmark::State& state) {
    const QList<ProductEntity> products = catalogue(int(state.range(0)));
    const QHash<QString, QString> names = categoryNames();
    for (auto _ : state) {
        QString text;
        for (const ProductEntity& p : products)
            text += p.id + QLatin1Char(',') + p.name + QLatin1Char(',') + p.description.value_or(QString()) +
                    QLatin1Char(',') + QString::number(p.price, 'f', 2) + QLatin1Char(',') +
                    QString::number(p.costPrice, 'f', 2) + QLatin1Char(',') + p.barcode.value_or(QString()) +
                    QLatin1Char(',') + p.sku.value_or(QString()) + QLatin1Char(',') +
                    names.value(p.categoryId.value_or(QString())) + QLatin1Char(',') +
                    QString::number(p.stockQty) + QLatin1Char('\n');
        benchmark::DoNotOptimize(text.toUtf8());
    }
}
BENCHMARK(BM_RawCatalogueExport)->Arg(50'000)->Unit(benchmark::kMillisecond);

static void BM_CatalogueStockPdf(benchmark::State& state) {
    const QList<ProductEntity> products = catalogue(int(state.range(0)));
    const QHash<QString, QString> names = categoryNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogueStockPdf(kTexts, products, names, QStringLiteral("NGN"), kNow));
}
BENCHMARK(BM_CatalogueStockPdf)->Arg(5'000)->Unit(benchmark::kMillisecond);

// The raw work: each product's cells drawn as one line on A4 landscape pages.
static void BM_RawCatalogueStockPdf(benchmark::State& state) {
    const QList<ProductEntity> products = catalogue(int(state.range(0)));
    const QHash<QString, QString> names = categoryNames();
    for (auto _ : state) {
        // Declared before the writer and the painter, so it is destroyed after both, which write
        // into it.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        // Measured after the font is set and in the writer's own units, the same ones
        // writer.height() uses below.
        const int lineHeight = painter.fontMetrics().height();
        // drawText takes y as the baseline, so the first line sits one line height down; at 0 it
        // would be cut off by the top edge.
        int y = lineHeight;
        for (const ProductEntity& p : products) {
            // Checked before drawing, so a new page starts only when another product is left to go
            // on it.
            if (y > writer.height() - lineHeight) {
                writer.newPage();
                y = lineHeight;
            }
            painter.drawText(0, y,
                             p.name + QLatin1Char(' ') + p.sku.value_or(QStringLiteral("-")) +
                                 QLatin1Char(' ') + names.value(p.categoryId.value_or(QString())) +
                                 QLatin1Char(' ') + QString::number(p.price, 'f', 2) + QLatin1Char(' ') +
                                 QString::number(p.stockQty));
            y += lineHeight;
        }
        // Ending the painter finishes the document; the size read below would otherwise miss what
        // is written at the end.
        painter.end();
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(BM_RawCatalogueStockPdf)->Arg(5'000)->Unit(benchmark::kMillisecond);

QUORVANE_BENCHMARK_MAIN(QGuiApplication)
