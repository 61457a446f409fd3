/*
 * Checks the arithmetic of a cart and the rules for changing it. CartState is tested alone with
 * hand-made lines, where amounts are computed in whole hundredths for a given business. PosCart is
 * tested through its methods, which replace or refuse to replace that state and announce it with
 * the changed signal, so many tests compare both the state and the signal count. The last test
 * covers how long a provider keeps a cart alive. Most rules are tables of named cases run through
 * one parameterised test body.
 */
#include "features/sales/presentation/pos_cart.h"

#include "core/utils/money_bounds.h"
#include "support/non_finite.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace quorvane::test {
namespace {

// Fills only these fields; availability, service and stock tracking keep the entity's defaults
// unless a test sets them. The stock of 100 matters only where blocking is on.
ProductEntity product(const QString& id, double price, qint64 stock = 100) {
    ProductEntity p;
    p.id = id;
    p.businessId = QStringLiteral("b1");
    p.name = QStringLiteral("Product ") + id;
    p.price = price;
    p.stockQty = stock;
    return p;
}

// The last three numbers are discount value, service percent and tax percent, in that order.
// Whether the discount value is a percentage or an amount depends on the mode.
BusinessEntity business(bool discountEnabled, const QString& mode, double value, double service, double tax) {
    BusinessEntity b;
    b.id = QStringLiteral("b1");
    b.currency = QStringLiteral("USD");
    b.discountEnabled = discountEnabled;
    b.discountMode = mode;
    b.discountValue = value;
    b.serviceChargePercent = service;
    b.taxPercent = tax;
    return b;
}

// Units are mixed: qint64 fields are hundredths, while prices, cartDiscount, service and tax are
// whole currency units. A service of 0.72 therefore adds 72 to finalTotal.
struct TotalsCase {
    // Becomes part of the test name, so it must be unique within the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::pair<double, qint64>> lines; // unit price, quantity
    double cartDiscount;
    BusinessEntity business;
    qint64 subtotal, discount, net;
    double service, tax;
    qint64 finalTotal;
};

class CartTotals : public ::testing::TestWithParam<TotalsCase> {};

// The order is subtotal, discount, net, service, tax, each rounded to a hundredth.
// PercentWithServiceAndTax: 3 × 1.99 + 10.00 gives 1597; 10 % is 159.7, so 160; net 1437; 5 %
// service is 71.85, so 72; 16 % tax on 1437 + 72 = 1509 is 241.44, so 241. The total is 1437 + 72
// + 241 = 1750.
TEST_P(CartTotals, ComputesInHundredths) {
    const TotalsCase& c = GetParam();
    CartState cart;
    int n = 0;
    // Lines go straight into the state, past the checks of PosCart::addProduct, which is how a
    // negative price or 1e17 gets into a case.
    for (const auto& [price, quantity] : c.lines)
        cart.lines.append(CartLine{QString::number(++n), QStringLiteral("Item"), price, quantity});
    cart.discountAmount = c.cartDiscount;

    EXPECT_EQ(cart.subtotalMinor(), c.subtotal);
    EXPECT_EQ(cart.effectiveDiscountMinor(c.business), c.discount);
    EXPECT_EQ(cart.netAfterDiscountMinor(c.business), c.net);
    // Compared exactly, not within a tolerance, so the charge must be the very double nearest to
    // its hundredths value.
    EXPECT_EQ(cart.computedServiceCharge(c.business), c.service);
    EXPECT_EQ(cart.computedTax(c.business), c.tax);
    EXPECT_EQ(cart.finalTotalMinor(c.business), c.finalTotal);
    EXPECT_EQ(cart.finalTotal(c.business), double(c.finalTotal) / 100);
}

// The discount is held between nothing and the subtotal: 150 % of 2000 would be 3000 and becomes
// 2000, and -5 % becomes 0. Fixed and percent modes ignore the cashier's amount; "seller" uses it,
// and so does the unrecognised "Percent", giving 100 where 50 % would give 500. A subtotal of -500
// is reported as it is, but its net is 0. In HugeAmountsSaturate one line alone is 1e22
// hundredths, beyond qint64, so the subtotal stops at the type's maximum and the net at
// kMaxNetMinor.
INSTANTIATE_TEST_SUITE_P(
    , CartTotals,
    ::testing::Values(
        TotalsCase{"EmptyCart", {}, 0, business(true, "fixed", 5, 10, 10), 0, 0, 0, 0, 0, 0},
        TotalsCase{"PercentWithServiceAndTax",
                   {{1.99, 3}, {10.00, 1}},
                   0,
                   business(true, "percent", 10, 5, 16),
                   1597,
                   160,
                   1437,
                   0.72,
                   2.41,
                   1750},
        TotalsCase{
            "FixedAboveSubtotal", {{10, 1}}, 0, business(true, "fixed", 50, 10, 10), 1000, 1000, 0, 0, 0, 0},
        TotalsCase{"FixedWithinSubtotal",
                   {{10, 1}},
                   7,
                   business(true, "fixed", 2.5, 0, 0),
                   1000,
                   250,
                   750,
                   0,
                   0,
                   750},
        TotalsCase{"PercentAboveHundred",
                   {{10, 2}},
                   0,
                   business(true, "percent", 150, 0, 0),
                   2000,
                   2000,
                   0,
                   0,
                   0,
                   0},
        TotalsCase{
            "PercentNegative", {{10, 2}}, 0, business(true, "percent", -5, 0, 0), 2000, 0, 2000, 0, 0, 2000},
        TotalsCase{"SwitchedOffIgnoresCashier",
                   {{10, 1}},
                   4,
                   business(false, "seller", 0, 0, 0),
                   1000,
                   0,
                   1000,
                   0,
                   0,
                   1000},
        TotalsCase{"SellerUsesCashierAmount",
                   {{10, 1}},
                   4,
                   business(true, "seller", 9, 0, 0),
                   1000,
                   400,
                   600,
                   0,
                   0,
                   600},
        TotalsCase{"ModeIsCaseSensitive",
                   {{10, 1}},
                   1,
                   business(true, "Percent", 50, 0, 0),
                   1000,
                   100,
                   900,
                   0,
                   0,
                   900},
        TotalsCase{"TaxOnNetPlusService",
                   {{100, 1}},
                   0,
                   business(false, "seller", 0, 10, 10),
                   10000,
                   0,
                   10000,
                   10,
                   11,
                   12100},
        TotalsCase{"ServiceAndTaxRoundedBeforeAdding",
                   {{0.33, 1}},
                   0,
                   business(false, "seller", 0, 12.5, 12.5),
                   33,
                   0,
                   33,
                   0.04,
                   0.05,
                   42},
        TotalsCase{"NotANumberSettingsCountAsZero",
                   {{10, 1}},
                   kNaN,
                   business(true, "fixed", kNaN, kInf, kNaN),
                   1000,
                   0,
                   1000,
                   0,
                   0,
                   1000},
        TotalsCase{"NotANumberPercentCountsAsZero",
                   {{10, 1}},
                   0,
                   business(true, "percent", kNaN, 0, 0),
                   1000,
                   0,
                   1000,
                   0,
                   0,
                   1000},
        TotalsCase{"NegativeSubtotalGetsNoDiscount",
                   {{-5, 1}},
                   2,
                   business(true, "seller", 0, 10, 10),
                   -500,
                   0,
                   0,
                   0,
                   0,
                   0},
        TotalsCase{"HugeAmountsSaturate",
                   {{1e17, 1000}, {1e17, 1000}},
                   0,
                   business(false, "seller", 0, 0, 0),
                   std::numeric_limits<qint64>::max(),
                   0,
                   CartState::kMaxNetMinor,
                   0,
                   0,
                   CartState::kMaxNetMinor}),
    [](const auto& info) { return std::string(info.param.name); });

// The entered discount is kept apart from the discount in effect. Emptying the cart line by line
// leaves the entered 5.00 in place, while the effective one follows the goods: 5.00 on goods of
// 10.00, 0 on none, 3.00 on goods of 3.00. Only clear() forgets the entry.
TEST(PosCart, SellerDiscountOutlivesLinesButNotClear) {
    PosCart cart;
    const BusinessEntity shop = business(true, "seller", 0, 0, 0);
    cart.addProduct(product("a", 4), false);
    cart.addProduct(product("b", 6), false);
    EXPECT_EQ(cart.setDiscount(5).discountAmount, 5);
    EXPECT_EQ(cart.state().effectiveDiscountMinor(shop), 500);

    cart.removeLine("a");
    // Product b has a single unit, so this takes its line away and empties the cart without
    // clear().
    cart.decrement("b");
    EXPECT_TRUE(cart.state().lines.isEmpty());
    EXPECT_EQ(cart.state().effectiveDiscountMinor(shop), 0);

    cart.addProduct(product("c", 3), false);
    EXPECT_EQ(cart.state().effectiveDiscount(shop), 3.0); // the kept 5.00 clamped to the goods

    cart.clear();
    EXPECT_EQ(cart.state(), CartState::empty());
    // The same product as before clear(), so a discount left over would show here as 300 instead
    // of 0.
    cart.addProduct(product("c", 3), false);
    EXPECT_EQ(cart.state().effectiveDiscountMinor(shop), 0);
}

// A negative amount becomes 0 and 2e12 is cut to 1e12, but infinity becomes 0 and not the upper
// bound. 12.345 stays unrounded, so rounding to hundredths is not done here. The lines are left
// alone.
TEST(PosCart, SetDiscountClamps) {
    for (const auto& [given, kept] : {std::pair{-5.0, 0.0}, std::pair{2e12, 1e12}, std::pair{12.345, 12.345},
                                      std::pair{kNaN, 0.0}, std::pair{kInf, 0.0}}) {
        PosCart cart;
        cart.addProduct(product("a", 1), false);
        EXPECT_EQ(cart.setDiscount(given).discountAmount, kept) << given;
        EXPECT_EQ(cart.state().lines.size(), 1);
    }
}

// Each case offers the same product three times; acceptedOfThree is how many of those offers the
// cart takes.
struct StockCase {
    const char* name;
    bool available, isService, tracksStock, blocking;
    qint64 stock;
    int acceptedOfThree;
};

class CartStock : public ::testing::TestWithParam<StockCase> {};

// With blocking on and a stock of 2, the first two offers raise the quantity to 1 and 2 and the
// third is refused. An accepted offer adds exactly one unit and publishes once, so one number
// serves for all three checks.
TEST_P(CartStock, AddProductRespectsStock) {
    const StockCase& c = GetParam();
    ProductEntity p = product("p", 2.5, c.stock);
    p.isAvailable = c.available;
    p.isService = c.isService;
    p.tracksStock = c.tracksStock;
    PosCart cart;
    QSignalSpy published(&cart, &PosCart::changed);
    int accepted = 0;
    for (int i = 0; i < 3; ++i)
        accepted += cart.addProduct(p, c.blocking) ? 1 : 0;
    EXPECT_EQ(accepted, c.acceptedOfThree);
    EXPECT_EQ(published.count(), c.acceptedOfThree); // a refusal publishes nothing
    EXPECT_EQ(cart.state().lines.isEmpty() ? 0 : cart.state().lines.first().quantity, c.acceptedOfThree);
}

// Stock limits a product only if it is tracked, is not a service and blocking is on; dropping any
// one of these lets all three units in at a stock of 0. Unavailable is refused with a stock of 10
// and blocking off, so availability is checked regardless of stock.
INSTANTIATE_TEST_SUITE_P(, CartStock,
                         ::testing::Values(StockCase{"BlockedAtStock", true, false, true, true, 2, 2},
                                           StockCase{"BlockedWithoutStock", true, false, true, true, 0, 0},
                                           StockCase{"BlockedNegativeStock", true, false, true, true, -3, 0},
                                           StockCase{"ServiceNeverRunsOut", true, true, true, true, 0, 3},
                                           StockCase{"UntrackedNeverRunsOut", true, false, false, true, 0, 3},
                                           StockCase{"NotBlocking", true, false, true, false, 0, 3},
                                           StockCase{"Unavailable", false, false, false, false, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CartBoundCase {
    const char* name;
    QList<double> inCart; // one unit each, products "0", "1", ...
    // The three ways a unit can enter the cart: a product not yet in it, a product already in it
    // offered again, and a raised quantity on an existing line. All must obey the same bound.
    enum class Step { addNew, addAgain, increment } step;
    double newPrice; // for addNew
    bool accepted;
};

class CartBounds : public ::testing::TestWithParam<CartBoundCase> {};

// Lines and sale stay within the amount bound, where a sale with service
// charge and tax of 100 % each is still exact to the hundredth.
TEST_P(CartBounds, TakeOneMoreUnitOnlyWithinTheBound) {
    const CartBoundCase& c = GetParam();
    PosCart cart;
    for (qsizetype i = 0; i < c.inCart.size(); ++i)
        ASSERT_TRUE(cart.addProduct(product(QString::number(i), c.inCart[i]), false));
    // State and spy are taken after the setup lines are in, so only the step under test is counted
    // and a refusal can be compared with the whole earlier state.
    const CartState before = cart.state();
    QSignalSpy published(&cart, &PosCart::changed);
    bool accepted = false;
    switch (c.step) {
    case CartBoundCase::Step::addNew:
        accepted = cart.addProduct(product("new", c.newPrice), false);
        break;
    case CartBoundCase::Step::addAgain:
        accepted = cart.addProduct(product("0", c.inCart[0]), false);
        break;
    case CartBoundCase::Step::increment:
        // Blocking is off and the line is marked free of a stock limit, so only the amount bound
        // can refuse this.
        accepted = cart.increment("0", false, true, 0);
        break;
    }
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(published.count(), c.accepted ? 1 : 0);
    if (!c.accepted) {
        EXPECT_EQ(cart.state(), before);
        return;
    }
    // Service of 100 % doubles the goods and tax of 100 % doubles that again: S + S + 2S = 4S. At
    // the bound S is 1e14 hundredths, and 4e14 is still well below 2^53, up to which a double
    // holds every whole number.
    const BusinessEntity charged = business(false, "fixed", 0, 100, 100);
    EXPECT_LE(cart.state().subtotalMinor(), kMaxAmountMinor);
    EXPECT_EQ(cart.state().finalTotalMinor(charged), 4 * cart.state().subtotalMinor());
}

// The bound itself is allowed and applies to the sale as well as to a line: 600'000'000'000.00 +
// 400'000'000'000.00 is accepted, and one hundredth more is refused although each line alone is
// far below the bound.
INSTANTIATE_TEST_SUITE_P(
    , CartBounds,
    ::testing::Values(
        CartBoundCase{"NewLineAtTheBound", {}, CartBoundCase::Step::addNew, 1'000'000'000'000.00, true},
        CartBoundCase{"NewLineOneCentOver", {}, CartBoundCase::Step::addNew, 1'000'000'000'000.01, false},
        CartBoundCase{"NewLineNearTwoTo53", {}, CartBoundCase::Step::addNew, 90'071'992'547'409.93, false},
        CartBoundCase{
            "SecondUnitPastTheBound", {1'000'000'000'000.00}, CartBoundCase::Step::addAgain, 0, false},
        CartBoundCase{"IncrementToTheBound", {500'000'000'000.00}, CartBoundCase::Step::increment, 0, true},
        CartBoundCase{"IncrementOneCentOver", {500'000'000'000.01}, CartBoundCase::Step::increment, 0, false},
        CartBoundCase{"SaleReachesTheBound",
                      {600'000'000'000.00},
                      CartBoundCase::Step::addNew,
                      400'000'000'000.00,
                      true},
        CartBoundCase{
            "SaleOneCentOver", {600'000'000'000.00}, CartBoundCase::Step::addNew, 400'000'000'000.01, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Adding a product again raises the quantity of its line and does not move it to the end.
TEST(PosCart, LinesKeepPlaceAndPrice) {
    PosCart cart;
    cart.addProduct(product("a", 1.5), false);
    cart.addProduct(product("b", 2), false);
    cart.addProduct(product("a", 9.99), false); // price changed since: the line keeps 1.5
    cart.addProduct(product("n", kNaN), false);
    ASSERT_EQ(cart.state().lines.size(), 3);
    EXPECT_EQ(cart.state().lines[0].productId, "a");
    EXPECT_EQ(cart.state().lines[0].quantity, 2);
    EXPECT_EQ(cart.state().lines[0].unitPrice, 1.5);
    EXPECT_EQ(cart.state().lines[1].productId, "b");
    EXPECT_EQ(cart.state().lines[2].unitPrice, 0); // not a number enters as 0
    // 2 × 1.50 + 1 × 2.00 + 1 × 0 = 5.00; the later price of 9.99 plays no part.
    EXPECT_EQ(cart.state().subtotalMinor(), 500);
}

// The arguments after the id are whether stock blocks, whether the line is free of a stock limit,
// and the stock available. From quantity 1, three of the four calls on "a" succeed, which gives 4.
TEST(PosCart, IncrementAndDecrement) {
    PosCart cart;
    cart.addProduct(product("a", 1), false);
    cart.addProduct(product("b", 1), false);
    // An unknown id is refused even with no stock limit in force; increment does not create lines.
    EXPECT_FALSE(cart.increment("missing", false, true, 0));
    EXPECT_TRUE(cart.increment("a", true, false, 2));
    EXPECT_FALSE(cart.increment("a", true, false, 2)); // already at the available stock
    EXPECT_TRUE(cart.increment("a", true, true, 2));   // free of a stock limit
    EXPECT_TRUE(cart.increment("a", false, false, 0)); // not blocking
    EXPECT_EQ(cart.state().lines[0].quantity, 4);

    QSignalSpy published(&cart, &PosCart::changed);
    cart.decrement("a");
    EXPECT_EQ(cart.state().lines[0].quantity, 3);
    cart.decrement("b"); // the last unit takes the line
    EXPECT_EQ(cart.state().lines.size(), 1);
    cart.decrement("missing"); // lines unchanged, still published
    EXPECT_EQ(cart.state().lines.size(), 1);
    // One signal for each decrement call, the one without a matching line included.
    EXPECT_EQ(published.count(), 3);
}

// A handle from watch() keeps the cart alive and is shared by all who watch at that time; read()
// does not keep it alive for later calls.
TEST(PosCartProvider, CartLivesWhileWatched) {
    PosCartProvider provider;
    EXPECT_EQ(PosCartProvider::kName, QStringLiteral("posCartProvider"));
    {
        auto screen = provider.watch();
        auto panel = provider.watch();
        EXPECT_EQ(screen, panel);
        screen->addProduct(product("a", 1), false);
        // Dropping one of two handles must not end the cart, since panel still holds it.
        screen.reset();
        // Checkout reads the cart the panel still watches.
        EXPECT_EQ(provider.read()->state().lines.size(), 1);
    }
    // Nobody watches: the cart is gone, and a read does not bring it back.
    EXPECT_TRUE(provider.read()->state().lines.isEmpty());
    // This product goes into a cart that nobody watches, so it is lost with that cart and the next
    // watch() starts empty.
    provider.read()->addProduct(product("b", 1), false);
    EXPECT_TRUE(provider.watch()->state().lines.isEmpty());
}

} // namespace
} // namespace quorvane::test
