#include "sale_fixture.h"

#include "core/utils/money_bounds.h"

#include <functional>
#include <limits>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class OpenOrderTest : public SaleDaoTest {
protected:
    void SetUp() override {
        SaleDaoTest::SetUp();
        burger = insertProduct({.name = QStringLiteral("Burger"), .price = 5.00, .stock = 10});
        fries = insertProduct({.name = QStringLiteral("Fries"), .price = 2.00, .stock = 2});
    }
    void setTaxes(double servicePercent, double taxPercent) {
        BusinessesCompanion settings;
        settings.serviceChargePercent = servicePercent;
        settings.taxPercent = taxPercent;
        setBusiness(settings);
    }
    // An order priced by the business's settings and closed here in cash.
    QString closedOrder(const QList<SaleLineDraft>& lines, double paid) {
        const QString order = openOrder(lines);
        db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order).waitForFinished();
        db->async(&SaleDao::closeOpenOrder, businessId, {{QStringLiteral("Cash"), paid}}, order)
            .waitForFinished();
        return order;
    }
    // Fries at 2.00 as they arrive from a terminal that added them to the order.
    void friesAddedElsewhere(const QString& order, const QString& itemId, qint64 quantity) {
        rawExecute("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status) "
                   "VALUES (?, ?, ?, ?, 200, ?, 'new')",
                   {itemId, order, fries, quantity, 200 * quantity});
    }
    QString itemOf(const QString& saleId, const QString& productId) {
        for (const SaleItem& item : items(saleId)) {
            if (item.productId == productId) return item.id;
        }
        return {};
    }
    // Amounts of a sale in hundredths: total, discount, service, tax, final, paid, balance.
    QList<qint64> amounts(const QString& saleId) {
        const Sale s = sale(saleId);
        return {toMinorUnits(s.totalAmount),         toMinorUnits(s.discountAmount),
                toMinorUnits(s.serviceChargeAmount), toMinorUnits(s.taxAmount),
                toMinorUnits(s.finalAmount),         toMinorUnits(s.paidAmount),
                toMinorUnits(s.balanceAmount)};
    }

    QString burger;
    QString fries;
};

struct ReconcileCase {
    const char* name;
    bool discountEnabled;
    const char* mode;
    double value;
    double storedDiscount;  // as the order was created
    QList<qint64> expected; // total, discount, service, tax, final, paid, balance
};

class ReconcileTotals : public OpenOrderTest, public ::testing::WithParamInterface<ReconcileCase> {};

TEST_P(ReconcileTotals, RecomputesFromTheBusinessSettingsInHundredths) {
    const ReconcileCase& c = GetParam();
    BusinessesCompanion settings;
    settings.discountEnabled = c.discountEnabled;
    settings.discountMode = QString::fromLatin1(c.mode);
    settings.discountValue = c.value;
    settings.serviceChargePercent = 5.0;
    settings.taxPercent = 10.0;
    setBusiness(settings);
    CompleteSaleOptions open;
    open.orderStatus = QStringLiteral("open");
    const QString order = db->async(&SaleDao::completeSale, businessId, false, QStringLiteral("new"),
                                    {{burger, 2, 5.00}}, {}, c.storedDiscount, 0, 0, std::nullopt, open)
                              .result();

    EXPECT_TRUE(db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order).result());
    EXPECT_EQ(amounts(order), c.expected);
    EXPECT_EQ(sale(order).paymentStatus, "unpaid");
    // Once the amounts agree there is nothing to write.
    EXPECT_FALSE(db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order).result());
}

const ReconcileCase kReconcileCases[] = {
    // 9.45 × 10 % = 94.5 hundredths, rounded away from zero.
    {"PercentDiscount", true, "percent", 10, 0, {1000, 100, 45, 95, 1040, 0, 1040}},
    {"PercentAboveHundredIsClamped", true, "percent", 150, 0, {1000, 1000, 0, 0, 0, 0, 0}},
    {"FixedDiscount", true, "fixed", 2.50, 0, {1000, 250, 38, 79, 867, 0, 867}},
    {"FixedDiscountCutToSubtotal", true, "fixed", 20, 0, {1000, 1000, 0, 0, 0, 0, 0}},
    {"DiscountSwitchedOff", false, "seller", 0, 3.00, {1000, 0, 50, 105, 1155, 0, 1155}},
    {"SellerKeepsStoredDiscount", true, "seller", 0, 3.00, {1000, 300, 35, 74, 809, 0, 809}},
    {"SellerDiscountCutToSubtotal", true, "seller", 0, 30.00, {1000, 1000, 0, 0, 0, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(, ReconcileTotals, ::testing::ValuesIn(kReconcileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenOrderTest, ReconcileLeavesClosedForeignAndUnknownSalesAlone) {
    setTaxes(0, 10);
    const QString closedSale = sell({{burger, 1, 5.00}});
    const QString order = openOrder({{burger, 1, 5.00}});
    const QString other = insertBusiness(QStringLiteral("Other"));
    EXPECT_FALSE(db->async(&SaleDao::reconcileOpenOrderTotals, businessId, closedSale).result());
    EXPECT_FALSE(db->async(&SaleDao::reconcileOpenOrderTotals, other, order).result());
    EXPECT_FALSE(
        db->async(&SaleDao::reconcileOpenOrderTotals, businessId, QStringLiteral("nothing")).result());
    EXPECT_EQ(amounts(closedSale), QList<qint64>({500, 0, 0, 0, 500, 500, 0}));
    EXPECT_EQ(amounts(order), QList<qint64>({500, 0, 0, 0, 500, 0, 500}));
}

TEST_F(OpenOrderTest, AddingItemsCreatesOneNewItemPerProductAndReconciles) {
    setTaxes(0, 10);
    const QString order = openOrder({{burger, 1, 5.00}});
    clock.advance(std::chrono::minutes(5));
    db->async(&SaleDao::addItemsToOpenOrder, true, businessId, {{burger, 1, 5.00}, {burger, 2, 5.00}}, order,
              QStringLiteral("u1"))
        .waitForFinished();

    const QList<SaleItem> lines = items(order);
    ASSERT_EQ(lines.size(), 2); // never merged into the existing item
    EXPECT_EQ(lines[1].quantity, 3);
    EXPECT_EQ(lines[1].itemStatus, "new");
    EXPECT_DOUBLE_EQ(lines[1].total, 15.00);
    EXPECT_EQ(stockOf(burger), 6);
    const QList<StockAdjustment> moved = movements(burger);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1].quantityDelta, -3);
    EXPECT_EQ(moved[1].note, "Added to order #" + sale(order).saleNumber);
    EXPECT_EQ(moved[1].userId, "u1");
    EXPECT_EQ(moved[1].createdAt, clock.now());
    EXPECT_EQ(amounts(order), QList<qint64>({2000, 0, 0, 200, 2200, 0, 2200}));
}

TEST_F(OpenOrderTest, AddingWithoutTheStockBlockMayGoBelowZero) {
    const QString order = openOrder({{burger, 1, 5.00}});
    db->async(&SaleDao::addItemsToOpenOrder, false, businessId, {{fries, 5, 2.00}}, order, std::nullopt)
        .waitForFinished();
    EXPECT_EQ(stockOf(fries), -3);
}

struct AddCase {
    const char* name;
    std::function<QList<SaleLineDraft>(const OpenOrderTest&)> lines;
    Failure failure;
    QString message;
};

class AddItemsFailures : public OpenOrderTest, public ::testing::WithParamInterface<AddCase> {
public:
    QString burgerId() const { return burger; }
    QString friesId() const { return fries; }
};

TEST_P(AddItemsFailures, LeaveTheOrderAsItWas) {
    const AddCase& c = GetParam();
    const QString order = openOrder({{burger, 1, 5.00}});
    const QString gone = insertProduct({.name = QStringLiteral("Gone"), .isAvailable = false});
    const QList<qint64> before = writtenCounts();
    // Each case's first line is fine; its failure comes at a later line.
    const auto lines = c.lines(*this);
    QList<SaleLineDraft> withGone = lines;
    for (SaleLineDraft& line : withGone) {
        if (line.productId == QLatin1String("GONE")) line.productId = gone;
    }
    expectOutcome(
        [&] {
            db->async(&SaleDao::addItemsToOpenOrder, true, businessId, withGone, order, std::nullopt)
                .waitForFinished();
        },
        c.failure, c.message);
    EXPECT_EQ(writtenCounts(), before);
    EXPECT_EQ(stockOf(burger), 9);
    EXPECT_EQ(amounts(order), QList<qint64>({500, 0, 0, 0, 500, 0, 500}));
}

const AddCase kAddCases[] = {
    {"EmptyAfterMerging", [](const OpenOrderTest&) { return QList<SaleLineDraft>{}; },
     Failure::invalidArgument, QStringLiteral("No items selected")},
    {"QuantityZero",
     [](const OpenOrderTest& t) {
         auto& f = static_cast<const AddItemsFailures&>(t);
         return QList<SaleLineDraft>{{f.burgerId(), 1, 5.00}, {f.friesId(), 0, 2.00}};
     },
     Failure::invalidArgument, QStringLiteral("Item quantity must be greater than zero")},
    {"UnavailableProduct",
     [](const OpenOrderTest& t) {
         auto& f = static_cast<const AddItemsFailures&>(t);
         return QList<SaleLineDraft>{{f.burgerId(), 1, 5.00}, {QStringLiteral("GONE"), 1, 2.50}};
     },
     Failure::state, QStringLiteral("Gone is no longer available")},
    {"UnknownProduct",
     [](const OpenOrderTest& t) {
         auto& f = static_cast<const AddItemsFailures&>(t);
         return QList<SaleLineDraft>{{f.burgerId(), 1, 5.00}, {QStringLiteral("nope"), 1, 2.50}};
     },
     Failure::state, QStringLiteral("Invalid product nope")},
    {"PriceBeyondMoneyRange",
     [](const OpenOrderTest& t) {
         auto& f = static_cast<const AddItemsFailures&>(t);
         return QList<SaleLineDraft>{{f.burgerId(), 1, 5.00}, {f.friesId(), 1, 2e17}};
     },
     Failure::invalidArgument, QStringLiteral("Amount is out of range")},
    {"MergedQuantityBeyondRange",
     [](const OpenOrderTest& t) {
         auto& f = static_cast<const AddItemsFailures&>(t);
         return QList<SaleLineDraft>{{f.burgerId(), 1, 5.00},
                                     {f.friesId(), std::numeric_limits<qint64>::max(), 0},
                                     {f.friesId(), 5, 0}};
     },
     Failure::invalidArgument, QStringLiteral("Quantity is out of range")},
    {"ShortOfStock",
     [](const OpenOrderTest& t) {
         auto& f = static_cast<const AddItemsFailures&>(t);
         return QList<SaleLineDraft>{{f.burgerId(), 1, 5.00}, {f.friesId(), 3, 2.00}};
     },
     Failure::insufficientStock,
     QStringLiteral("Insufficient stock for \"Fries\": available 2, requested 3")},
};
INSTANTIATE_TEST_SUITE_P(, AddItemsFailures, ::testing::ValuesIn(kAddCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another business's product is as good as unknown, also after a good line.
TEST_F(OpenOrderTest, AddingAnotherBusinesssProductLeavesTheOrderAsItWas) {
    const QString order = openOrder({{burger, 1, 5.00}});
    const QString foreign =
        insertProduct({.name = QStringLiteral("Foreign")}, insertBusiness(QStringLiteral("Other")));
    const QList<qint64> before = writtenCounts();
    expectOutcome(
        [&] {
            db->async(&SaleDao::addItemsToOpenOrder, false, businessId,
                      QList<SaleLineDraft>{{fries, 1, 2.00}, {foreign, 1, 3.00}}, order, std::nullopt)
                .waitForFinished();
        },
        Failure::state, QStringLiteral("Invalid product ") + foreign);
    EXPECT_EQ(writtenCounts(), before);
    EXPECT_EQ(stockOf(fries), 2);
}

TEST_F(OpenOrderTest, OnlyOpenOrdersOfTheBusinessCanBeEdited) {
    const QString closedSale = sell({{burger, 1, 5.00}, {fries, 1, 2.00}});
    const QString order = openOrder({{burger, 1, 5.00}});
    const QString closedItem = itemOf(closedSale, burger);
    const QString other = insertBusiness(QStringLiteral("Other"));
    const QList<qint64> before = writtenCounts();

    const auto add = [&](const QString& business, const QString& sale) {
        return [=, this] {
            db->async(&SaleDao::addItemsToOpenOrder, false, business, {{burger, 1, 5.00}}, sale, std::nullopt)
                .waitForFinished();
        };
    };
    expectOutcome(add(businessId, closedSale), Failure::state,
                  QStringLiteral("Only open orders can receive more items"));
    expectOutcome(add(other, order), Failure::state, QStringLiteral("Order not found"));
    expectOutcome(
        [&] {
            db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, closedItem, 3, closedSale,
                      std::nullopt)
                .waitForFinished();
        },
        Failure::state, QStringLiteral("Closed orders cannot be edited"));
    expectOutcome(
        [&] {
            db->async(&SaleDao::removeOpenOrderItem, businessId, closedItem, closedSale, std::nullopt)
                .waitForFinished();
        },
        Failure::state, QStringLiteral("Closed orders cannot be edited"));
    // The quantity is checked before anything is read.
    expectOutcome(
        [&] {
            db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, closedItem, 0,
                      QStringLiteral("nothing"), std::nullopt)
                .waitForFinished();
        },
        Failure::invalidArgument, QStringLiteral("Item quantity must be greater than zero"));
    // An item of another sale is not this order's item.
    expectOutcome(
        [&] {
            db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, closedItem, 2, order, std::nullopt)
                .waitForFinished();
        },
        Failure::state, QStringLiteral("Order item not found"));
    expectOutcome(
        [&] {
            db->async(&SaleDao::removeOpenOrderItem, businessId, closedItem, order, std::nullopt)
                .waitForFinished();
        },
        Failure::state, QStringLiteral("Order item not found"));
    EXPECT_EQ(writtenCounts(), before);
}

TEST_F(OpenOrderTest, ChangingAQuantityMovesStockByTheDifference) {
    setTaxes(0, 10);
    const QString order = openOrder({{burger, 4, 5.00}, {fries, 1, 2.00}});
    const QString item = itemOf(order, burger);
    const QString saleNumber = sale(order).saleNumber;

    db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, item, 1, order, QStringLiteral("u1"))
        .waitForFinished();
    EXPECT_EQ(items(order)[0].quantity, 1);
    EXPECT_DOUBLE_EQ(items(order)[0].total, 5.00);
    EXPECT_EQ(stockOf(burger), 9);
    QList<StockAdjustment> moved = movements(burger);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1].quantityDelta, 3);
    EXPECT_EQ(moved[1].reasonCode, "pos_sale");
    EXPECT_EQ(moved[1].note, "Edited order #" + saleNumber);
    EXPECT_EQ(amounts(order), QList<qint64>({700, 0, 0, 70, 770, 0, 770}));

    // The same quantity again writes nothing.
    db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, item, 1, order, QStringLiteral("u1"))
        .waitForFinished();
    EXPECT_EQ(movements(burger).size(), 2);

    db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, item, 3, order, std::nullopt)
        .waitForFinished();
    EXPECT_EQ(stockOf(burger), 7);
    EXPECT_EQ(movements(burger).last().quantityDelta, -2);
}

TEST_F(OpenOrderTest, RaisingAQuantityBeyondStockFailsWhateverTheBlock) {
    const QString order = openOrder({{fries, 1, 2.00}, {burger, 1, 5.00}}); // 1 of 2 fries left
    BusinessesCompanion noBlock;
    noBlock.blockSaleWhenOutOfStock = false;
    setBusiness(noBlock);
    const QString item = itemOf(order, fries);
    expectOutcome(
        [&] {
            db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, item, 3, order, std::nullopt)
                .waitForFinished();
        },
        Failure::insufficientStock,
        QStringLiteral("Insufficient stock for \"Fries\": available 1, requested 2"));
    EXPECT_EQ(items(order)[0].quantity, 1);
    db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, item, 2, order, std::nullopt)
        .waitForFinished();
    EXPECT_EQ(stockOf(fries), 0);
}

// Every way a line reaches the store, at the edges of the amount bounds.
enum class Entry { sale, openOrder, addItems, changeQuantity };

struct BoundCase {
    const char* name;
    Entry entry;
    double unitPrice;
    qint64 quantity;
    const char* refusal; // nullptr: stored
};

class AmountBounds : public OpenOrderTest, public ::testing::WithParamInterface<BoundCase> {};

// Stored figures read back to the hundredth, and an order at the bound keeps
// them with a service charge and a tax of 100 % each; a refusal leaves the
// store as it was.
TEST_P(AmountBounds, StoreExactFiguresOrNothing) {
    const BoundCase& c = GetParam();
    setTaxes(100, 100);
    const QString big =
        insertProduct({.name = QStringLiteral("Big"), .price = c.unitPrice, .tracksStock = false});
    const QString free = insertProduct({.name = QStringLiteral("Free"), .price = 0, .tracksStock = false});
    QString order;
    if (c.entry == Entry::addItems) order = openOrder({{free, 1, 0}});
    if (c.entry == Entry::changeQuantity) order = openOrder({{big, 1, c.unitPrice}});
    const QList<qint64> before = writtenCounts();
    const QList<qint64> amountsBefore = order.isEmpty() ? QList<qint64>{} : amounts(order);
    const QList<SaleLineDraft> lines{{big, c.quantity, c.unitPrice}};

    QString stored;
    const auto store = [&] {
        switch (c.entry) {
        case Entry::sale:
            stored = db->async(&SaleDao::completeSale, businessId, false, QStringLiteral("completed"), lines,
                               {{kCash, double(c.quantity) * c.unitPrice}}, 0, 0, 0, std::nullopt,
                               CompleteSaleOptions{})
                         .result();
            break;
        case Entry::openOrder:
            stored = openOrder(lines);
            break;
        case Entry::addItems:
            db->async(&SaleDao::addItemsToOpenOrder, false, businessId, lines, order, std::nullopt)
                .waitForFinished();
            stored = order;
            break;
        case Entry::changeQuantity:
            db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, itemOf(order, big), c.quantity,
                      order, std::nullopt)
                .waitForFinished();
            stored = order;
            break;
        }
    };
    if (c.refusal) {
        expectOutcome(store, Failure::invalidArgument, QString::fromLatin1(c.refusal));
        EXPECT_EQ(writtenCounts(), before);
        if (!order.isEmpty()) EXPECT_EQ(amounts(order), amountsBefore);
        return;
    }
    store();
    const qint64 goods = toMinorUnits(c.unitPrice) * c.quantity;
    qint64 itemsGoods = 0;
    for (const SaleItem& item : items(stored)) {
        EXPECT_EQ(toMinorUnits(item.total), toMinorUnits(item.price) * item.quantity);
        itemsGoods += toMinorUnits(item.total);
    }
    EXPECT_EQ(itemsGoods, goods);
    EXPECT_EQ(toMinorUnits(sale(stored).totalAmount), goods);
    // Only the order transactions put the business's charges on top.
    const bool charged = c.entry == Entry::addItems || c.entry == Entry::changeQuantity;
    EXPECT_EQ(toMinorUnits(sale(stored).finalAmount), charged ? 4 * goods : goods);
}

constexpr double kAtBound = 1'000'000'000'000.00;
constexpr double kOneCentOver = 1'000'000'000'000.01;
constexpr double kNearTwoTo53 = 90'071'992'547'409.93; // its hundredths pass 2^53
constexpr char kAmountOut[] = "Amount is out of range";
constexpr char kQuantityOut[] = "Quantity is out of range";

const BoundCase kBoundCases[] = {
    {"SaleAtTheBound", Entry::sale, kAtBound, 1, nullptr},
    {"SaleOneCentOver", Entry::sale, kOneCentOver, 1, kAmountOut},
    {"SaleOfThreeNearTwoTo53", Entry::sale, kNearTwoTo53, 3, kAmountOut},
    {"SaleLinePastTheBound", Entry::sale, 500'000'000'000.01, 2, kAmountOut},
    {"SaleQuantityPastItsBound", Entry::sale, 0, kMaxQuantity + 1, kQuantityOut},
    {"OrderAtTheBound", Entry::openOrder, 500'000'000'000.00, 2, nullptr},
    {"OrderOneCentOver", Entry::openOrder, 333'333'333'333.34, 3, kAmountOut},
    {"AddedAtTheBound", Entry::addItems, 250'000'000'000.00, 4, nullptr},
    {"AddedOneCentOver", Entry::addItems, kOneCentOver, 1, kAmountOut},
    {"AddedNearTwoTo53", Entry::addItems, kNearTwoTo53, 1, kAmountOut},
    {"AddedQuantityPastItsBound", Entry::addItems, 0, kMaxQuantity + 1, kQuantityOut},
    {"RaisedToTheBound", Entry::changeQuantity, 100'000'000'000.00, 10, nullptr},
    {"RaisedOneUnitOver", Entry::changeQuantity, 100'000'000'000.00, 11, kAmountOut},
    {"RaisedLikeTheTesterDid", Entry::changeQuantity, 2.04, 44'118'184'066'589, kQuantityOut},
    {"RaisedPastTheBoundWithinQuantity", Entry::changeQuantity, 200'000.01, 500'000'000, kAmountOut},
    {"RaisedQuantityPastItsBound", Entry::changeQuantity, 0, kMaxQuantity + 1, kQuantityOut},
};
INSTANTIATE_TEST_SUITE_P(, AmountBounds, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An older build may have stored an order past the bounds: it still reads,
// it can be brought down, and it can grow no further.
TEST_F(OpenOrderTest, AnOrderStoredPastTheBoundsCanOnlyShrink) {
    const QString big = insertProduct({.name = QStringLiteral("Big"), .price = 2.04, .tracksStock = false});
    const QString order = openOrder({{burger, 1, 5.00}});
    auto item = SaleItemsCompanion::insert(order, big, 44'118'184'066'589, 2.04, 0);
    item.id = QStringLiteral("old-item");
    db->saleItems().insert(item).waitForFinished();
    EXPECT_TRUE(db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order).result());
    const QList<qint64> stored = amounts(order);
    EXPECT_GT(stored[0], kMaxAmountMinor);

    const auto refused = [&](auto&& call) {
        expectOutcome(call, Failure::invalidArgument, QString::fromLatin1(kAmountOut));
        EXPECT_EQ(amounts(order), stored);
    };
    refused([&] {
        db->async(&SaleDao::addItemsToOpenOrder, false, businessId, QList<SaleLineDraft>{{burger, 1, 5.00}},
                  order, std::nullopt)
            .waitForFinished();
    });
    refused([&] {
        db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, itemOf(order, burger), 2, order,
                  std::nullopt)
            .waitForFinished();
    });

    db->async(&SaleDao::updateOpenOrderItemQuantity, businessId, QStringLiteral("old-item"), 3, order,
              std::nullopt)
        .waitForFinished();
    EXPECT_EQ(amounts(order), QList<qint64>({1112, 0, 0, 0, 1112, 0, 1112}));
}

TEST_F(OpenOrderTest, RemovingAnItemRestocksQueuesOneTombstoneAndReconciles) {
    setTaxes(0, 10);
    const QString order = openOrder({{burger, 2, 5.00}, {fries, 1, 2.00}});
    const QString item = itemOf(order, burger);
    clock.advance(std::chrono::milliseconds(1750));

    db->async(&SaleDao::removeOpenOrderItem, businessId, item, order, QStringLiteral("u1")).waitForFinished();
    EXPECT_EQ(items(order).size(), 1);
    EXPECT_EQ(stockOf(burger), 10);
    EXPECT_EQ(movements(burger).last().quantityDelta, 2);
    EXPECT_EQ(movements(burger).last().note, "Removed from order #" + sale(order).saleNumber);
    const QList<SqlRow> tombstones =
        rawSelect(QStringLiteral("SELECT business_id, target_table, target_row_id, deleted_at, sync_status "
                                 "FROM sync_tombstones"));
    ASSERT_EQ(tombstones.size(), 1);
    EXPECT_EQ(tombstones[0].value(0).toString(), businessId);
    EXPECT_EQ(tombstones[0].value(1).toString(), "sale_items");
    EXPECT_EQ(tombstones[0].value(2).toString(), item);
    EXPECT_EQ(tombstones[0].value(3).toLongLong(), clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(tombstones[0].value(4).toString(), "pending");
    EXPECT_EQ(amounts(order), QList<qint64>({200, 0, 0, 20, 220, 0, 220}));

    const QString last = items(order)[0].id;
    expectOutcome(
        [&] {
            db->async(&SaleDao::removeOpenOrderItem, businessId, last, order, std::nullopt).waitForFinished();
        },
        Failure::state, QStringLiteral("The last item cannot be removed from an open order"));
    EXPECT_EQ(items(order).size(), 1);
    EXPECT_EQ(count(QStringLiteral("sync_tombstones")), 1);
}

TEST_F(OpenOrderTest, SellerDiscountIsCutToTheSubtotalLeftAfterARemoval) {
    BusinessesCompanion seller;
    seller.discountEnabled = true;
    seller.discountMode = QStringLiteral("seller");
    setBusiness(seller);
    CompleteSaleOptions open;
    open.orderStatus = QStringLiteral("open");
    const QString order = db->async(&SaleDao::completeSale, businessId, false, QStringLiteral("new"),
                                    {{burger, 1, 5.00}, {fries, 1, 2.00}}, {}, 6.00, 0, 0, std::nullopt, open)
                              .result();
    db->async(&SaleDao::removeOpenOrderItem, businessId, itemOf(order, burger), order, std::nullopt)
        .waitForFinished();
    EXPECT_EQ(amounts(order), QList<qint64>({200, 200, 0, 0, 0, 0, 0}));
}

TEST_F(OpenOrderTest, AnOrderDiscountedToNothingClosesWithoutAPart) {
    BusinessesCompanion settings;
    settings.discountEnabled = true;
    settings.discountMode = QStringLiteral("fixed");
    settings.discountValue = 20.0;
    setBusiness(settings);
    const QString order = openOrder({{burger, 2, 5.00}});
    ASSERT_TRUE(db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order).result());
    ASSERT_EQ(amounts(order), QList<qint64>({1000, 1000, 0, 0, 0, 0, 0}));

    expectOutcome(
        [&] {
            db->async(&SaleDao::closeOpenOrder, businessId, {{QStringLiteral("Cash"), 1.00}}, order)
                .waitForFinished();
        },
        Failure::invalidArgument, QStringLiteral("Payment total (1.00) must equal sale total (0.00)"));
    EXPECT_EQ(sale(order).orderStatus, "open");

    db->async(&SaleDao::closeOpenOrder, businessId, {}, order).waitForFinished();
    const Sale closed = sale(order);
    EXPECT_EQ(closed.orderStatus, "closed");
    EXPECT_EQ(closed.paymentStatus, "paid");
    EXPECT_EQ(closed.paymentMethod, "");
    EXPECT_EQ(amounts(order), QList<qint64>({1000, 1000, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(splits(order).isEmpty());
}

TEST_F(OpenOrderTest, ClosingStoresEveryPartAndPaysTheOrderOnce) {
    setTaxes(0, 5);
    const QString order = openOrder({{burger, 2, 5.00}});
    ASSERT_TRUE(db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order)
                    .result()); // final 10.50 with these rates
    const Sale opened = sale(order);
    clock.advance(std::chrono::hours(1));

    expectOutcome(
        [&] {
            db->async(&SaleDao::closeOpenOrder, businessId, {{QStringLiteral("Cash"), 10.00}}, order)
                .waitForFinished();
        },
        Failure::invalidArgument, QStringLiteral("Payment total (10.00) must equal sale total (10.50)"));
    EXPECT_TRUE(splits(order).isEmpty());

    db->async(&SaleDao::closeOpenOrder, businessId,
              {{QStringLiteral(" Cash "), 5.00}, {QStringLiteral("Credit"), 5.50}}, order)
        .waitForFinished();
    const Sale closed = sale(order);
    EXPECT_EQ(closed.orderStatus, "closed");
    EXPECT_EQ(closed.paymentStatus, "paid");
    EXPECT_EQ(closed.paymentMethod, "Cash 5.00 · Credit 5.50");
    EXPECT_DOUBLE_EQ(closed.paidAmount, 10.50);
    EXPECT_DOUBLE_EQ(closed.balanceAmount, 0);
    EXPECT_EQ(closed.createdAt, opened.createdAt);
    EXPECT_EQ(closed.saleNumber, opened.saleNumber);
    const QList<SalePaymentSplit> parts = splits(order);
    ASSERT_EQ(parts.size(), 2); // a part named Credit is stored like any other
    EXPECT_EQ(parts[0].methodName, "Cash");
    EXPECT_EQ(parts[1].methodName, "Credit");
    EXPECT_EQ(items(order)[0].itemStatus, "new");
    EXPECT_EQ(stockOf(burger), 8);

    expectOutcome(
        [&] {
            db->async(&SaleDao::closeOpenOrder, businessId, {{QStringLiteral("Cash"), 10.50}}, order)
                .waitForFinished();
        },
        Failure::state, QStringLiteral("Order is already closed"));
    expectOutcome(
        [&] {
            db->async(&SaleDao::closeOpenOrder, businessId, {{QStringLiteral("Cash"), 10.50}},
                      QStringLiteral("x"))
                .waitForFinished();
        },
        Failure::state, QStringLiteral("Order not found"));
    EXPECT_EQ(splits(order).size(), 2);
}

// What a terminal holds once it has read a second close of the same order
// made elsewhere: the other terminal's part next to its own.
TEST_F(OpenOrderTest, AnOrderClosedTwiceShowsEveryPartItWasPaidWith) {
    const QString order = openOrder({{burger, 2, 5.00}});
    db->async(&SaleDao::closeOpenOrder, businessId, {{QStringLiteral("Cash"), 10.00}}, order)
        .waitForFinished();
    const auto settle = [&] { return db->async(&SaleDao::settleOverpaidSale, businessId, order).result(); };
    // Parts that only reach the total change nothing.
    EXPECT_FALSE(settle());

    rawExecute("UPDATE sales SET sync_status = 'synced' WHERE id = ?", {order});
    rawExecute("INSERT INTO sale_payment_splits (id, sale_id, method_name, amount, sync_status) VALUES "
               "('other', ?, 'Card', 1000, 'synced')",
               {order});
    ASSERT_TRUE(settle());
    const Sale paid = sale(order);
    EXPECT_EQ(paid.paymentMethod, "Card 10.00 · Cash 10.00");
    EXPECT_DOUBLE_EQ(paid.paidAmount, 20.00);
    EXPECT_DOUBLE_EQ(paid.finalAmount, 10.00);
    EXPECT_DOUBLE_EQ(paid.balanceAmount, 0);
    EXPECT_EQ(paid.paymentStatus, "paid");
    EXPECT_EQ(rawValue("SELECT sync_status FROM sales WHERE id = ?", {order}).toString(), "pending");
    EXPECT_EQ(splits(order).size(), 2);
    EXPECT_FALSE(settle()) << "settled once";
}

// A closed sale as a terminal holds it once it has read what another did to
// the order's items meanwhile: it comes to what its items do, keeps what was
// paid, and owes the rest.
TEST_F(OpenOrderTest, AClosedSaleWhoseItemsChangedElsewhereFollowsThem) {
    setTaxes(0, 10);
    const QString order = closedOrder({{burger, 1, 5.00}}, 5.50);
    const auto reconcile = [&] {
        return db->async(&SaleDao::reconcilePulledSaleTotals, businessId, order).result();
    };
    EXPECT_FALSE(reconcile()) << "items that add up to the total change nothing";
    // Later settings do not re-price a sale whose items are unchanged.
    setTaxes(0, 20);
    EXPECT_FALSE(reconcile());
    setTaxes(0, 10);

    rawExecute("UPDATE sales SET sync_status = 'synced' WHERE id = ?", {order});
    friesAddedElsewhere(order, "added", 2);
    ASSERT_TRUE(reconcile());
    EXPECT_EQ(amounts(order), (QList<qint64>{900, 0, 0, 90, 990, 550, 440}));
    EXPECT_EQ(sale(order).paymentStatus, "partial");
    EXPECT_EQ(sale(order).saleType, "credit") << "owed, and collected, as a sale on credit";
    EXPECT_EQ(sale(order).orderStatus, "closed");
    EXPECT_EQ(rawValue("SELECT sync_status FROM sales WHERE id = ?", {order}).toString(), "pending");
    EXPECT_FALSE(reconcile()) << "reconciled once";

    // Removed elsewhere instead: what was paid stays, nothing is owed.
    rawExecute("DELETE FROM sale_items WHERE sale_id = ?", {order});
    friesAddedElsewhere(order, "half", 1);
    ASSERT_TRUE(reconcile());
    EXPECT_EQ(amounts(order), (QList<qint64>{200, 0, 0, 20, 220, 550, 0}));
    EXPECT_EQ(sale(order).paymentStatus, "paid");

    // Items not arrived yet: the sale keeps the figures it came with.
    rawExecute("DELETE FROM sale_items WHERE sale_id = ?", {order});
    EXPECT_FALSE(reconcile());
    EXPECT_EQ(amounts(order), (QList<qint64>{200, 0, 0, 20, 220, 550, 0}));
}

// Items added to a closed sale on another terminal are charged at the rates
// the sale was closed with, not at settings changed since.
TEST_F(OpenOrderTest, AClosedSaleChargesAddedItemsAtTheRatesItWasClosedWith) {
    setTaxes(10, 10);
    const QString order = closedOrder({{burger, 1, 5.00}}, 6.05);
    setTaxes(0, 20);
    friesAddedElsewhere(order, "added", 2);
    ASSERT_TRUE(db->async(&SaleDao::reconcilePulledSaleTotals, businessId, order).result());
    EXPECT_EQ(amounts(order), (QList<qint64>{900, 0, 90, 99, 1089, 605, 484}));
}

struct SmallClosedSaleCase {
    const char* name;
    double servicePercent;
    double taxPercent;
    double goods;        // the one item the sale was closed with
    QList<qint64> after; // total, discount, service, tax, final, paid, balance
};

class SmallClosedSale : public OpenOrderTest, public ::testing::WithParamInterface<SmallClosedSaleCase> {};

// A cent or two of tax or service fits many rates: 0.08 on 1.00 is 7.5 % as
// well as 8 %. The 100.00 added elsewhere is charged at the business's rate,
// which gives those cents back, not at one read back from them.
TEST_P(SmallClosedSale, ChargesAddedItemsAtTheRateItWasClosedWith) {
    const SmallClosedSaleCase& c = GetParam();
    setTaxes(c.servicePercent, c.taxPercent);
    const QString order = openOrder({{burger, 1, c.goods}});
    db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order).waitForFinished();
    db->async(&SaleDao::closeOpenOrder, businessId, {{QStringLiteral("Cash"), sale(order).finalAmount}},
              order)
        .waitForFinished();
    friesAddedElsewhere(order, "added", 50);
    ASSERT_TRUE(db->async(&SaleDao::reconcilePulledSaleTotals, businessId, order).result());
    EXPECT_EQ(amounts(order), c.after);
}

const SmallClosedSaleCase kSmallClosedSales[] = {
    {"Tax7_5", 0, 7.5, 1.00, {10100, 0, 0, 758, 10858, 108, 10750}},
    {"Tax12_5", 0, 12.5, 1.00, {10100, 0, 0, 1263, 11363, 113, 11250}},
    {"Tax8_875", 0, 8.875, 1.00, {10100, 0, 0, 896, 10996, 109, 10887}},
    {"Service15", 15, 0, 0.50, {10050, 0, 1508, 0, 11558, 58, 11500}},
    // 12.5 % of 0.50 and 8.875 % of 0.56
    {"Service12_5Tax8_875", 12.5, 8.875, 0.50, {10050, 0, 1256, 1003, 12309, 61, 12248}},
};

INSTANTIATE_TEST_SUITE_P(, SmallClosedSale, ::testing::ValuesIn(kSmallClosedSales),
                         [](const auto& info) { return std::string(info.param.name); });

// A closed sale shows as paid what its payment parts add up to, whichever
// version of its row was kept, and never owes more than it did.
TEST_F(OpenOrderTest, AClosedSaleShowsPaidWhatItsPartsAddUpTo) {
    const QString order = closedOrder({{burger, 2, 5.00}}, 10.00);
    const auto reconcile = [&] {
        return db->async(&SaleDao::reconcilePulledSaleTotals, businessId, order).result();
    };
    EXPECT_FALSE(reconcile()) << "figures that agree with the parts change nothing";

    // Kept: a refund made where only the first part was known.
    rawExecute("UPDATE sales SET paid_amount = 400, balance_amount = 600, payment_status = 'partial', "
               "sale_type = 'credit', refunded_at = 5, sync_status = 'synced' WHERE id = ?",
               {order});
    ASSERT_TRUE(reconcile());
    EXPECT_EQ(amounts(order), (QList<qint64>{1000, 0, 0, 0, 1000, 1000, 0}));
    EXPECT_EQ(sale(order).paymentStatus, "paid");
    EXPECT_TRUE(sale(order).refundedAt.has_value());
    EXPECT_EQ(rawValue("SELECT sync_status FROM sales WHERE id = ?", {order}).toString(), "pending");
    EXPECT_FALSE(reconcile()) << "settled once";

    // Stored by an older build: paid in full without parts, nothing owed.
    rawExecute("DELETE FROM sale_payment_splits WHERE sale_id = ?", {order});
    rawExecute("UPDATE sales SET paid_amount = 0, balance_amount = 0, payment_status = 'paid' WHERE id = ?",
               {order});
    EXPECT_FALSE(reconcile());
    EXPECT_EQ(amounts(order), (QList<qint64>{1000, 0, 0, 0, 1000, 0, 0}));
}

struct EditCase {
    const char* name;
    std::function<void(OpenOrderTest&, AppDatabase&, const QString& order)> edit;
};

class InjectedEditFailure : public OpenOrderTest, public ::testing::WithParamInterface<EditCase> {
public:
    QString burgerId() const { return burger; }
    QString friesId() const { return fries; }
    QString itemId(const QString& order, const QString& product) { return itemOf(order, product); }
    QString business() const { return businessId; }
};

// A failure at the last write of an edit undoes its earlier writes.
TEST_P(InjectedEditFailure, LeavesTheOrderAsItWas) {
    setTaxes(5, 10);
    const QString order = openOrder({{burger, 2, 5.00}, {fries, 1, 2.00}});
    ASSERT_TRUE(db->async(&SaleDao::reconcileOpenOrderTotals, businessId, order).result());
    const Sale before = sale(order);
    const QList<SaleItem> itemsBefore = items(order);
    const QList<qint64> countsBefore = writtenCounts();
    rawExecute(QStringLiteral("CREATE TRIGGER injected_failure BEFORE UPDATE OF total_amount ON sales "
                              "BEGIN SELECT RAISE(ABORT, 'injected'); END"));

    EXPECT_THROW(GetParam().edit(*this, *db, order), SqliteException);
    EXPECT_EQ(sale(order), before);
    EXPECT_EQ(items(order), itemsBefore);
    EXPECT_EQ(writtenCounts(), countsBefore);
    EXPECT_EQ(stockOf(burger), 8);
    EXPECT_EQ(stockOf(fries), 1);
}

const EditCase kEditCases[] = {
    {"AddItems",
     [](OpenOrderTest& t, AppDatabase& db, const QString& order) {
         auto& f = static_cast<InjectedEditFailure&>(t);
         db.async(&SaleDao::addItemsToOpenOrder, true, f.business(),
                  {{f.burgerId(), 1, 5.00}, {f.friesId(), 1, 2.00}}, order, std::nullopt)
             .waitForFinished();
     }},
    {"ChangeQuantity",
     [](OpenOrderTest& t, AppDatabase& db, const QString& order) {
         auto& f = static_cast<InjectedEditFailure&>(t);
         db.async(&SaleDao::updateOpenOrderItemQuantity, f.business(), f.itemId(order, f.burgerId()), 5,
                  order, std::nullopt)
             .waitForFinished();
     }},
    {"RemoveItem",
     [](OpenOrderTest& t, AppDatabase& db, const QString& order) {
         auto& f = static_cast<InjectedEditFailure&>(t);
         db.async(&SaleDao::removeOpenOrderItem, f.business(), f.itemId(order, f.burgerId()), order,
                  std::nullopt)
             .waitForFinished();
     }},
};
INSTANTIATE_TEST_SUITE_P(, InjectedEditFailure, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
