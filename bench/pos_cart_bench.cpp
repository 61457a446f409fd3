/*
 * Times two cart operations at 200 lines: reading the derived totals for a business with a percent
 * discount, a service charge and a tax, and adding a product whose id is already in the cart. The
 * cart is filled before each timed loop, so filling it is not counted.
 */
#include "features/sales/presentation/pos_cart.h"

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

BusinessEntity shop() {
    BusinessEntity b;
    b.discountEnabled = true;
    b.discountMode = QStringLiteral("percent");
    b.discountValue = 10;
    b.serviceChargePercent = 5;
    b.taxPercent = 16;
    return b;
}

// Fills the caller's cart in place and returns that same cart. The ids differ from line to line,
// so 200 calls add 200 different products.
PosCart& cartWith(PosCart& cart, int lines) {
    for (int i = 0; i < lines; ++i) {
        ProductEntity p;
        p.id = QStringLiteral("product-%1").arg(i);
        p.name = QStringLiteral("Product %1").arg(i);
        p.price = 1.99 + i;
        p.stockQty = 1000;
        cart.addProduct(p, true);
    }
    return cart;
}

} // namespace

// Everything the cart panel shows after a change, on a 200-line cart.
static void BM_CartRecompute200Lines(benchmark::State& state) {
    PosCart cart;
    cartWith(cart, 200);
    const BusinessEntity business = shop();
    for (auto _ : state) {
        const CartState& s = cart.state();
        // DoNotOptimize keeps the compiler from dropping totals that nobody reads.
        benchmark::DoNotOptimize(s.subtotal());
        benchmark::DoNotOptimize(s.effectiveDiscount(business));
        benchmark::DoNotOptimize(s.computedServiceCharge(business));
        benchmark::DoNotOptimize(s.computedTax(business));
        benchmark::DoNotOptimize(s.finalTotal(business));
    }
}
BENCHMARK(BM_CartRecompute200Lines)->Unit(benchmark::kMicrosecond);

// One tap on a product already in a 200-line cart: the new state is a copy.
static void BM_CartAddToExistingLine200Lines(benchmark::State& state) {
    PosCart cart;
    cartWith(cart, 200);
    ProductEntity p;
    // Repeats the last product made by cartWith: i = 199 gives this id and the price 1.99 + 199 =
    // 200.99.
    p.id = QStringLiteral("product-199");
    p.name = QStringLiteral("Product 199");
    p.price = 200.99;
    p.tracksStock = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(cart.addProduct(p, true));
}
BENCHMARK(BM_CartAddToExistingLine200Lines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
