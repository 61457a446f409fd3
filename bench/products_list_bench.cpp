// The catalogue page over 50,000 products: one keystroke narrows the list and
// the grid paints what is in view; the first display sorts the catalogue and
// lays the grid out, and the search texts are lowered off the UI thread once
// the search field takes the focus. Each against the raw work
// answering the same question in the same program.
#include "features/products/presentation/products_grid.h"
#include "features/products/presentation/products_list_model.h"
#include "support/app_vs_raw.h"
#include "support/bench_main.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

using namespace quorvane;

namespace {

using bench::reportPair;
using bench::secondsSince;
using bench::SteadyClock;

constexpr int kProducts = 50'000;
constexpr int kCategories = 20;

QList<ProductEntity> catalogue() {
    static const QStringList words{"coffee", "tea",    "cake",   "bread", "juice", "water", "soap",
                                   "rice",   "noodle", "cheese", "milk",  "apple", "salt",  "sugar"};
    QList<ProductEntity> products;
    products.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        ProductEntity p;
        p.id = QStringLiteral("product-%1").arg(i);
        p.businessId = QStringLiteral("shop");
        // Mixed case, so the sort by character codes has work to do.
        p.name = QStringLiteral("%1 %2 %3")
                     .arg(i % 2 ? words[i % words.size()] : words[i % words.size()].toUpper(),
                          words[(i / 7) % words.size()])
                     .arg(kProducts - i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        p.barcode = QStringLiteral("4%1").arg(i, 12, 10, QLatin1Char('0'));
        if (i % 3 == 0)
            p.description = QStringLiteral("Fresh %1 from the market").arg(words[(i / 3) % words.size()]);
        p.categoryId = QStringLiteral("category-%1").arg(i % kCategories);
        p.price = 0.5 + i % 100;
        p.stockQty = i % 50;
        p.isAvailable = i % 97 != 0;
        products << p;
    }
    return products;
}

QList<CategoryEntity> categories() {
    QList<CategoryEntity> list;
    for (int i = 0; i < kCategories; ++i) {
        CategoryEntity category;
        category.id = QStringLiteral("category-%1").arg(i);
        category.name = QStringLiteral("Category %1").arg(i);
        list << category;
    }
    return list;
}

// The page's parts without the window around them.
struct CataloguePage {
    CataloguePage() {
        grid.setModel(&items);
        grid.resize(1280, 700);
        items.setInFlight([](const QString&) { return false; });
    }

    // What the page does when the lists arrive: index, reset, paint.
    void display(ProductList products, QList<CategoryEntity> categoryList) {
        list.setCatalogue(std::move(products), std::move(categoryList));
        items.setSource(&list, {QStringLiteral("USD"), false});
        grid.viewport()->render(&frame);
    }

    // The search field takes the focus.
    void focusSearch() { list.prepareSearch(); }

    void keystroke(const QString& text) {
        list.setSearchText(text);
        items.setSource(&list, {QStringLiteral("USD"), false});
        grid.viewport()->render(&frame);
    }

    ProductsListModel list;
    ProductsListItemModel items;
    ProductsGridView grid;
    QPixmap frame{1280, 700};
};

// The least work for a keystroke: each product's lowered texts tested for the query.
struct RawFilter {
    explicit RawFilter(const QList<ProductEntity>& products) {
        for (const ProductEntity& p : products)
            texts << (p.name + u'\x1f' + p.description.value_or(QString()) + u'\x1f' +
                      p.sku.value_or(QString()) + u'\x1f' + p.barcode.value_or(QString()))
                         .toLower();
    }
    qsizetype run(const QString& typed) const {
        const QString query = typed.trimmed().toLower();
        QList<qsizetype> shown;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (query.isEmpty() || texts[i].contains(query)) shown << i;
        }
        return shown.size();
    }
    QStringList texts;
};

// The least work for a first display: the positions sorted by name (the
// products themselves stay where they are).
qsizetype rawFirstDisplay(const QList<ProductEntity>& products) {
    QList<qsizetype> order(products.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return products[a].name < products[b].name; });
    return order.size();
}

const QStringList kTyping{"c", "co", "cof",     "coff",  "coffee", "coffee ",    "coffee t",
                          "",  "s",  "sk",      "sku-4", "sku-49", "sku-4999",   "",
                          "4", "40", "4000000", "zzz",   "categ",  "category 1", ""};

void BM_ProductsListKeystroke(benchmark::State& state) {
    static const QList<ProductEntity> products = catalogue();
    static const ProductList listed(products); // as the live list hands it out
    static CataloguePage page;
    static RawFilter raw(products);
    static const bool shown = (page.display(listed, categories()), page.focusSearch(), true);
    benchmark::DoNotOptimize(shown);
    bench::measureKeystrokes(state, page, raw, kTyping);
    state.SetLabel("50,000 products, frame budget 16 ms");
}
BENCHMARK(BM_ProductsListKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ProductsListFirstDisplay(benchmark::State& state) {
    static const QList<ProductEntity> products = catalogue();
    static const ProductList listed(products); // as the live list hands it out
    static const QList<CategoryEntity> categoryList = categories();
    double appTotal = 0;
    double rawTotal = 0;
    for (auto _ : state) {
        CataloguePage page;
        auto start = SteadyClock::now();
        page.display(listed, categoryList);
        const double app = secondsSince(start);
        start = SteadyClock::now();
        benchmark::DoNotOptimize(rawFirstDisplay(products));
        const double rawSeconds = secondsSince(start);
        appTotal += app;
        rawTotal += rawSeconds;
        state.SetIterationTime(app);
    }
    reportPair(state, appTotal, rawTotal);
    state.SetLabel("50,000 products, budget 100 ms");
}
BENCHMARK(BM_ProductsListFirstDisplay)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// The first keystroke after a display. The search texts are lowered off the
// UI thread from the field's focus on; a typist's first key comes after they are
// ready (prepare_ms, the worker's wall time, not the UI thread's). Against
// lowering the texts and testing each, as the raw work must.
void BM_ProductsListFirstSearch(benchmark::State& state) {
    static const QList<ProductEntity> products = catalogue();
    static const ProductList listed(products); // as the live list hands it out
    static const QList<CategoryEntity> categoryList = categories();
    double appTotal = 0;
    double rawTotal = 0;
    double prepareTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CataloguePage page;
        auto start = SteadyClock::now();
        page.display(listed, categoryList);
        page.focusSearch();
        while (!page.list.searchReady())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        prepareTotal += secondsSince(start);
        state.ResumeTiming();
        start = SteadyClock::now();
        page.keystroke(QStringLiteral("c"));
        const double app = secondsSince(start);
        start = SteadyClock::now();
        benchmark::DoNotOptimize(RawFilter(products).run(QStringLiteral("c")));
        const double rawSeconds = secondsSince(start);
        appTotal += app;
        rawTotal += rawSeconds;
        state.SetIterationTime(app);
    }
    reportPair(state, appTotal, rawTotal);
    state.counters["prepare_ms"] = prepareTotal / double(state.iterations()) * 1000.0;
    state.SetLabel("50,000 products, frame budget 16 ms");
}
BENCHMARK(BM_ProductsListFirstSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// A key pressed the moment the field takes the focus waits for the rest of the lowering.
void BM_ProductsListSearchAtOnce(benchmark::State& state) {
    static const QList<ProductEntity> products = catalogue();
    static const ProductList listed(products); // as the live list hands it out
    static const QList<CategoryEntity> categoryList = categories();
    double appTotal = 0;
    double rawTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CataloguePage page;
        page.display(listed, categoryList);
        page.focusSearch();
        state.ResumeTiming();
        auto start = SteadyClock::now();
        page.keystroke(QStringLiteral("c"));
        const double app = secondsSince(start);
        start = SteadyClock::now();
        benchmark::DoNotOptimize(RawFilter(products).run(QStringLiteral("c")));
        const double rawSeconds = secondsSince(start);
        appTotal += app;
        rawTotal += rawSeconds;
        state.SetIterationTime(app);
    }
    reportPair(state, appTotal, rawTotal);
    state.SetLabel("50,000 products");
}
BENCHMARK(BM_ProductsListSearchAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

QUORVANE_BENCHMARK_MAIN(QApplication)
