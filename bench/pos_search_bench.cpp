// The sale screen's search: one keystroke filters 50,000 products through the
// shared product search and refills the product grid, against a raw pass of
// substring tests over the same pre-lowered texts.
#include "features/sales/presentation/pos_controller.h"
#include "features/sales/presentation/pos_screen.h"
#include "large_store.h"
#include "support/app_vs_raw.h"
#include "support/bench_main.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quorvane;

namespace {

using bench::reportPair;
using bench::secondsSince;
using bench::SteadyClock;

constexpr int kProducts = 50'000;
constexpr int kCategories = 20;

// The result depends on nothing but the index, so the separate calls made by SaleScreen and
// RawSearch hold equal products at equal positions.
QList<ProductEntity> catalogue() {
    static const QStringList words{"coffee", "tea",    "cake",   "bread", "juice", "water", "soap",
                                   "rice",   "noodle", "cheese", "milk",  "apple", "salt",  "sugar"};
    QList<ProductEntity> products;
    products.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        ProductEntity p;
        p.id = QStringLiteral("product-%1").arg(i);
        p.businessId = QStringLiteral("shop");
        // The two-word arg call fills %1 and %2 in one pass and leaves %3 for the number: i = 15
        // gives "tea cake 15".
        p.name =
            QStringLiteral("%1 %2 %3").arg(words[i % words.size()], words[(i / 7) % words.size()]).arg(i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        // Zero-padded to 12 digits after the leading 4, so i = 42 gives 4000000000042.
        p.barcode = QStringLiteral("4%1").arg(i, 12, 10, QLatin1Char('0'));
        if (i % 3 == 0)
            p.description = QStringLiteral("Fresh %1 from the market").arg(words[(i / 3) % words.size()]);
        // Spreads the catalogue evenly: 50,000 / 20 = 2,500 products in each category.
        p.categoryId = QStringLiteral("category-%1").arg(i % kCategories);
        p.price = 0.5 + i % 100;
        p.stockQty = i % 50;
        // Multiples of 97, zero included, are unavailable: 516 products, which leaves 49,484 for
        // an empty search.
        p.isAvailable = i % 97 != 0;
        products << p;
    }
    return products;
}

// The screen's parts without the window around them.
struct SaleScreen {
    // The loaders below hand out snapshot and categoryList as they stand when called, so both are
    // filled before the controller is given its business.
    SaleScreen() {
        auto held = std::make_shared<ProductSearch>();
        held->setProducts(ProductList(catalogue()));
        snapshot = held;
        for (int i = 0; i < kCategories; ++i) {
            CategoryEntity category;
            category.id = QStringLiteral("category-%1").arg(i);
            category.name = QStringLiteral("Category %1").arg(i);
            categoryList << category;
        }
        controller.setBusiness(business());
        grid.setModel(&model);
        grid.resize(760, 700);
        grid.updateCells();
    }

    // The id matches the businessId of the catalogue's products.
    static BusinessEntity business() {
        BusinessEntity b;
        b.id = QStringLiteral("shop");
        b.currency = QStringLiteral("USD");
        b.blockSaleWhenOutOfStock = true;
        return b;
    }

    // One keystroke as the screen handles it: the controller filters, the
    // grid takes the new list, lays it out and paints what is in view.
    void keystroke(const QString& text) {
        // The text is set first because the catalogue and visible rows read below must reflect the
        // new query.
        controller.setSearchText(text);
        ProductGridModel::Look look;
        // Currency and the stock rule repeat the values in business(); keep the two in step.
        look.currency = QStringLiteral("USD");
        look.blockSaleWhenOutOfStock = true;
        look.iconNames = controller.categoryIconNames();
        model.setProducts(controller.catalogue(), controller.visibleRows(), look);
        // Paints straight into the pixmap within the call, so the painting is part of the measured
        // time without waiting for the event loop.
        grid.viewport()->render(&frame);
    }

    // Declaration order matters: the controller is built from the families, cart and feedback
    // above it, and feedback from preferences. Destruction runs in reverse, so the controller goes
    // before what it was given.
    std::shared_ptr<const ProductSearch> snapshot;
    QList<CategoryEntity> categoryList;
    bench::MemoryPreferenceStore preferences;
    PosFeedbackPreferencesNotifier feedback{preferences};
    PosCartProvider cart;
    // Delivers the prepared snapshot at once and returns an empty subscription, since no later
    // update follows.
    Family<QString, std::shared_ptr<const ProductSearch>> search{
        QStringLiteral("productSearchProvider"),
        [this](const QString&, LiveSink<std::shared_ptr<const ProductSearch>> sink) {
            sink.data(snapshot);
            return LiveSubscription();
        },
        Scheduler::system()};
    // Never calls its sink: the products are supplied through the search snapshot alone.
    Family<QString, ProductList> products{
        QStringLiteral("productsForBusinessProvider"),
        [](const QString&, LiveSink<ProductList>) { return LiveSubscription(); }, Scheduler::system()};
    Family<QString, QList<CategoryEntity>> categories{
        QStringLiteral("categoriesForBusinessProvider"),
        [this](const QString&, LiveSink<QList<CategoryEntity>> sink) {
            sink.data(categoryList);
            return LiveSubscription();
        },
        Scheduler::system()};
    PosController controller{
        {search, products, categories, cart, feedback, Scheduler::system(), nullptr, nullptr},
        AppLocalizations(AppLanguage::en)};
    ProductGridModel model;
    ProductGridView grid;
    // The same size as the grid set in the constructor; change both together.
    QPixmap frame{760, 700};
};

// The least work that answers the same question: every available product's
// lower-cased texts tested for the query, the positions collected.
struct RawSearch {
    // Lowers the texts once, ahead of the timed passes. Both lists grow together, so one index
    // serves a product's flag and its text. The U+001F separator stops a typed query from matching
    // across the end of one field and the start of the next.
    RawSearch() {
        for (const ProductEntity& p : catalogue()) {
            available << p.isAvailable;
            texts << (p.name + u'\x1f' + p.sku.value_or(QString()) + u'\x1f' + p.barcode.value_or(QString()) +
                      u'\x1f' + p.description.value_or(QString()))
                         .toLower();
        }
    }
    // Trimming makes "coffee " the same query as "coffee", and an empty query keeps every
    // available product. The positions are collected, not merely counted, so the pass yields a
    // list of rows as the screen's filter does.
    qsizetype run(const QString& typed) const {
        const QString query = typed.trimmed().toLower();
        QList<qsizetype> shown;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (available[i] && (query.isEmpty() || texts[i].contains(query))) shown << i;
        }
        return shown.size();
    }
    QList<bool> available;
    QStringList texts;
};

// Mixes narrowing, clearing and fresh searches. In the raw pass "4000000" matches every available
// product, since each barcode starts with 4 and at least seven zeros, "sku-4999" matches 11 (4999
// and 49990 to 49999), and "zzz" none.
const QStringList kTyping{"c", "co", "cof",     "coff",  "coffee", "coffee ",  "coffee t",
                          "",  "s",  "sk",      "sku-4", "sku-49", "sku-4999", "",
                          "4", "40", "4000000", "zzz",   ""};

void BM_PosSearchKeystroke(benchmark::State& state) {
    // Static locals are built on the first call and reused when the library calls the function
    // again to settle its iteration count. Building them here, not at namespace scope, also lets
    // the QApplication exist before the grid widget and the pixmap.
    static SaleScreen screen;
    static RawSearch raw;
    bench::measureKeystrokes(state, screen, raw, kTyping);
    state.SetLabel("50,000 products, frame budget 16 ms");
}
BENCHMARK(BM_PosSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// A chip tap with the search empty: the category narrows the same catalogue.
void BM_PosCategoryChip(benchmark::State& state) {
    // A screen of its own, so the text typed in the keystroke benchmark does not narrow this one.
    static SaleScreen screen;
    int i = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        // Even passes pick a category and odd passes clear it: category-0, none, category-2, none,
        // and so on, back to category-0 at i = 20. Both narrowing and widening are therefore
        // timed, over the even-numbered categories.
        screen.controller.selectCategory(i % 2 ? std::optional<QString>()
                                               : QStringLiteral("category-%1").arg(i % kCategories));
        ++i;
        ProductGridModel::Look look;
        look.iconNames = screen.controller.categoryIconNames();
        screen.model.setProducts(screen.controller.catalogue(), screen.controller.visibleRows(), look);
        screen.grid.viewport()->render(&screen.frame);
        // With UseManualTime the reported time is this value, from before the category change to
        // the end of the paint.
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_PosCategoryChip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

QUORVANE_BENCHMARK_MAIN(QApplication)
