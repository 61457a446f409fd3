/*
 * Drives the writing side of sales, from sale or open order through changes and payment to refund,
 * and then reads the tables directly to see what was stored. A shared fixture supplies a shop and
 * one product with ten in stock, so stock can be followed through an operation. One suite repeats
 * its tests for both values of the restaurant flag, and another runs a table of members against
 * the operations they may or may not perform. Operations return futures, so a test must wait for
 * one before it reads its effect or expects its exception.
 */
#include "core/database/database_fixture.h"
#include "features/sales/data/sales_repository_impl.h"
#include "support/fake_platform.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Holds the shop, the product and small readers for the stored rows. The repository is not a
// member, because the tests construct it with different values of the restaurant flag.
class SalesRepositoryFixture : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db->setPreferenceStore(&preferences);
        businessId = insertBusiness();
        auto product =
            ProductsCompanion::insert(businessId, QStringLiteral("Salad"), 6.00, clock.now(), clock.now());
        // The id is kept in the fixture as well as in the row, so cart lines and stock checks can
        // refer to the product later.
        product.id = productId = generateUuid();
        // Stock checks count from this ten: a sale of three leaves seven, and its refund must lead
        // back to ten.
        product.stockQty = 10;
        product.tracksStock = true;
        db->products().insert(product).waitForFinished();
    }
    // An unknown id yields a default-constructed sale instead of an index failure, so a wrong id
    // shows up as a failed comparison.
    Sale sale(const QString& id) {
        return db->sales().select(QStringLiteral("id = ?"), {id}).result().value(0);
    }
    // Sorted by rowid, the order of insertion, so index 0 is the line added first. Tests rely on
    // this to pick the original line or the added one.
    QList<SaleItem> items(const QString& id) {
        return db->saleItems().select(QStringLiteral("sale_id = ?"), {id}, QStringLiteral("rowid")).result();
    }
    // Stores a staff member and returns the new id. An empty business stands for the fixture's own
    // shop; passing another one creates a member who is valid, but elsewhere.
    QString insertMember(const QString& role, bool active = true, const QString& business = {}) {
        auto row = StaffUsersCompanion::insert(business.isEmpty() ? businessId : business, role, role,
                                               QStringLiteral("salt"), QStringLiteral("hash"), clock.now());
        row.id = generateUuid();
        row.isActive = active;
        db->staffUsers().insert(row).waitForFinished();
        return row.id.value();
    }

    // Sets no stock columns, unlike the Salad, so stock checks in the tests concern the Salad
    // alone.
    QString insertProductNamed(const QString& name) {
        auto product = ProductsCompanion::insert(businessId, name, 2.00, clock.now(), clock.now());
        product.id = generateUuid();
        db->products().insert(product).waitForFinished();
        return product.id.value();
    }

    FakePreferenceStore preferences;
    QString businessId;
    QString productId;
};

// The parameter is the repository's restaurant flag; both values must give the same results except
// where a test says otherwise.
class SalesRepositoryImplTest : public SalesRepositoryFixture, public ::testing::WithParamInterface<bool> {};

// Two Salads at 6.00 cost 12.00. Cash covers 4.00, which is also the paid amount passed in, and
// the 8.00 part flagged as credit stays owed, so the stored status is partial.
TEST_P(SalesRepositoryImplTest, CounterSaleItemsAreNewOnlyInTheRestaurantEdition) {
    const bool restaurant = GetParam();
    SalesRepositoryImpl repository(*db, restaurant);
    const CartLine line{productId, QStringLiteral("Salad"), 6.00, 2};
    const QString id = repository
                           .completeSale({.businessId = businessId,
                                          .blockSaleWhenOutOfStock = true,
                                          .lines = {line},
                                          .payments = {{QStringLiteral("Cash"), 4.00},
                                                       {QStringLiteral("Credit"), 8.00, true}},
                                          .paidAmount = 4.00,
                                          .saleType = QStringLiteral("credit"),
                                          .customerId = QStringLiteral("c1"),
                                          .userId = QStringLiteral("u1")})
                           .result();
    const Sale stored = sale(id);
    EXPECT_EQ(stored.saleType, "credit");
    EXPECT_EQ(stored.customerId, "c1");
    EXPECT_EQ(stored.userId, "u1");
    EXPECT_DOUBLE_EQ(stored.paidAmount, 4.00);
    EXPECT_EQ(stored.paymentStatus, "partial");
    EXPECT_EQ(stored.orderStatus, "closed");
    EXPECT_FALSE(stored.diningTableName.has_value());
    // Checked with ASSERT because the lines below index the first item.
    ASSERT_EQ(items(id).size(), 1);
    EXPECT_EQ(items(id)[0].quantity, 2);
    EXPECT_DOUBLE_EQ(items(id)[0].price, 6.00);
    // The flag decides the starting status: with it, the kitchen still has to prepare the item;
    // without it, there is nothing left to do.
    EXPECT_EQ(items(id)[0].itemStatus, restaurant ? "new" : "completed");
}

// Follows one order through its whole life. Stock must move at each step to end where it began:
// 10, 9 after ordering one, 7 after adding two, 6 after raising that line to three, 7 after
// removing the first line, and 10 after the refund of three.
TEST_P(SalesRepositoryImplTest, OpenOrderRunsFromKitchenToRefund) {
    SalesRepositoryImpl repository(*db, GetParam());
    const CartLine line{productId, QStringLiteral("Salad"), 6.00, 1};
    const QString order = repository
                              .createOpenOrder({.businessId = businessId,
                                                .blockSaleWhenOutOfStock = true,
                                                .lines = {line},
                                                .tableName = QStringLiteral("Patio"),
                                                .tableNumber = 7,
                                                .userId = QStringLiteral("u1")})
                              .result();
    Sale stored = sale(order);
    EXPECT_EQ(stored.orderStatus, "open");
    // A placeholder until the order is closed; the closing payment replaces it with "Card" further
    // down.
    EXPECT_EQ(stored.paymentMethod, "Pending");
    EXPECT_EQ(stored.saleType, "cash");
    EXPECT_FALSE(stored.customerId.has_value());
    EXPECT_EQ(stored.diningTableName, "Patio");
    EXPECT_EQ(stored.diningTableNumber, 7);
    // Expected for both values of the flag, unlike a counter sale, whose items start as completed
    // without it.
    EXPECT_EQ(items(order)[0].itemStatus, "new");

    // Changing and removing items is refused to a cashier, so the steps below act as a manager,
    // who may also refund.
    const QString manager = insertMember(QStringLiteral("manager"));
    repository.addItemsToOpenOrder(true, businessId, {line.copyWith(2)}, order, manager).waitForFinished();
    // The added line is a second row rather than a larger quantity on the first, even though it is
    // the same product at the same price.
    const QString added = items(order)[1].id;
    repository.updateOpenOrderItemQuantity(businessId, added, 3, order, manager).waitForFinished();
    // Index 0 is still the original line here, since the quantity change altered a row without
    // reordering the list.
    repository.removeOpenOrderItem(businessId, items(order)[0].id, order, manager).waitForFinished();
    // Only the added line remains: 3 × 6.00 = 18.00, which is also the amount paid on closing.
    EXPECT_DOUBLE_EQ(sale(order).finalAmount, 18.00);

    repository.closeOpenOrder(businessId, {{QStringLiteral("Card"), 18.00}}, order, manager)
        .waitForFinished();
    EXPECT_EQ(sale(order).paymentMethod, "Card");
    repository.refundSale(businessId, order, manager).waitForFinished();
    EXPECT_TRUE(sale(order).refundedAt.has_value());
    EXPECT_EQ(db->products().select(QStringLiteral("id = ?"), {productId}).result()[0].stockQty, 10);
}

// A sale made wholly on credit starts as unpaid. Paying 2.00 in cash and 4.00 by card covers the
// 6.00 owed, and the status must become paid.
TEST_P(SalesRepositoryImplTest, BalancePaymentPassesThePartsOn) {
    SalesRepositoryImpl repository(*db, GetParam());
    const QString id = repository
                           .completeSale({.businessId = businessId,
                                          .blockSaleWhenOutOfStock = true,
                                          .lines = {{productId, QStringLiteral("Salad"), 6.00, 1}},
                                          .payments = {{QStringLiteral("Credit"), 6.00, true}},
                                          .saleType = QStringLiteral("credit"),
                                          .customerId = std::nullopt,
                                          .userId = std::nullopt})
                           .result();
    EXPECT_EQ(sale(id).paymentStatus, "unpaid");
    repository
        .clearBalance(businessId, {{QStringLiteral("Cash"), 2.00}, {QStringLiteral("Card"), 4.00}}, id,
                      insertMember(QStringLiteral("cashier")))
        .waitForFinished();
    EXPECT_EQ(sale(id).paymentStatus, "paid");
    // Exactly two rows, one for each part of the later payment; the credit part of the original
    // sale adds no third.
    EXPECT_EQ(db->salePaymentSplits().select(QStringLiteral("sale_id = ?"), {id}).result().size(), 2);
}

// Who acts on a stored sale is checked inside the operation, whatever the
// screen offered: a refused member leaves the sale, its items and the stock
// as they were.
enum class Member { admin, manager, cashier, waiter, kitchen, inactiveAdmin, otherShopAdmin, nobody };
// The first two act on a completed sale, the other four on an open order. The test uses this split
// to prepare the right kind of sale.
enum class Operation { refund, clearBalance, closeOrder, changeItem, removeItem, addItems };

// One attempt by one member. The name appears in the test name, so it must be unique, and an
// allowed attempt is held to a different check than a refused one.
struct ActorCase {
    const char* name;
    Operation operation;
    Member member;
    bool allowed;
    bool ownOrder = false; // the acting member created the order
};

// Several rows form pairs that differ in one thing. A waiter may close or add to an own order but
// not someone else's, while the kitchen is refused even on its own, so having created the order is
// not enough. In "NobodyMayRefund" the acting member is missing altogether, and the refund is
// refused.
const ActorCase kActorCases[] = {
    {"AdminRefunds", Operation::refund, Member::admin, true},
    {"ManagerRefunds", Operation::refund, Member::manager, true},
    {"CashierMayNotRefund", Operation::refund, Member::cashier, false},
    {"InactiveAdminMayNotRefund", Operation::refund, Member::inactiveAdmin, false},
    {"OtherShopsAdminMayNotRefund", Operation::refund, Member::otherShopAdmin, false},
    {"NobodyMayRefund", Operation::refund, Member::nobody, false},
    {"CashierClearsABalance", Operation::clearBalance, Member::cashier, true},
    {"InactiveAdminMayNotClearABalance", Operation::clearBalance, Member::inactiveAdmin, false},
    {"WaiterClosesOwnOrder", Operation::closeOrder, Member::waiter, true, true},
    {"WaiterMayNotCloseAnothersOrder", Operation::closeOrder, Member::waiter, false},
    {"CashierClosesAnothersOrder", Operation::closeOrder, Member::cashier, true},
    {"KitchenMayNotCloseItsOwnOrder", Operation::closeOrder, Member::kitchen, false, true},
    {"OtherShopsAdminMayNotCloseAnOrder", Operation::closeOrder, Member::otherShopAdmin, false},
    {"ManagerChangesAnItem", Operation::changeItem, Member::manager, true},
    {"CashierMayNotChangeAnItem", Operation::changeItem, Member::cashier, false},
    {"WaiterMayNotRemoveAnItem", Operation::removeItem, Member::waiter, false},
    {"AdminRemovesAnItem", Operation::removeItem, Member::admin, true},
    {"CashierAddsItems", Operation::addItems, Member::cashier, true},
    {"KitchenMayNotAddItems", Operation::addItems, Member::kitchen, false},
    {"WaiterAddsToOwnOrder", Operation::addItems, Member::waiter, true, true},
    {"WaiterMayNotAddToAnothersOrder", Operation::addItems, Member::waiter, false},
};

// Runs a case on a fresh database, so the members and sales of one attempt do not affect the next.
class ActingMember : public SalesRepositoryFixture, public ::testing::WithParamInterface<ActorCase> {
protected:
    // Inserts a row for whichever member is asked for, so calling it twice would create two
    // people. The test calls it once and reuses the id.
    std::optional<QString> memberId(Member member) {
        switch (member) {
        case Member::admin:
            return insertMember(QStringLiteral("admin"));
        case Member::manager:
            return insertMember(QStringLiteral("manager"));
        case Member::cashier:
            return insertMember(QStringLiteral("cashier"));
        case Member::waiter:
            return insertMember(QStringLiteral("waiter"));
        case Member::kitchen:
            return insertMember(QStringLiteral("kitchen"));
        // Same role as the admin above, with only the active flag turned off, so a refusal can be
        // put down to that flag.
        case Member::inactiveAdmin:
            return insertMember(QStringLiteral("admin"), false);
        // An active admin, but of a second shop created on the spot; the role must not carry over
        // to this one.
        case Member::otherShopAdmin:
            return insertMember(QStringLiteral("admin"), true, insertBusiness(QStringLiteral("Other Shop")));
        case Member::nobody:
            return std::nullopt;
        }
        // Reached by none of the listed values. The switch has no default, which lets a compiler
        // warn when a new member is added without a case.
        return std::nullopt;
    }
};

// Prepares a sale or an order, lets the member act on it, and then either expects success or
// compares the stored state with what was there before.
TEST_P(ActingMember, IsCheckedByTheOperation) {
    const ActorCase& c = GetParam();
    SalesRepositoryImpl repository(*db, true);
    const CartLine line{productId, QStringLiteral("Salad"), 6.00, 2};
    const bool onOrder = c.operation != Operation::refund && c.operation != Operation::clearBalance;
    // Must come before the order is created, because an own order stores this id as its creator.
    const std::optional<QString> actor = memberId(c.member);
    QString id;
    if (onOrder) {
        // Two Salads and one Soup make 14.00, and an item is still left after the first is
        // removed. Where the order is not the member's own, it is stored with no creator at all;
        // that is what another's order means in these cases.
        id =
            repository
                .createOpenOrder(
                    {.businessId = businessId,
                     .blockSaleWhenOutOfStock = false,
                     .lines = {line,
                               {insertProductNamed(QStringLiteral("Soup")), QStringLiteral("Soup"), 2.00, 1}},
                     .tableName = QStringLiteral("T1"),
                     .tableNumber = 1,
                     .userId = c.ownOrder ? actor : std::nullopt})
                .result();
    } else {
        // The whole 12.00 is on credit, so there is a balance to clear. It sells two Salads just
        // like the order above, which lets one stock check serve both branches.
        id = repository
                 .completeSale({.businessId = businessId,
                                .blockSaleWhenOutOfStock = true,
                                .lines = {line},
                                .payments = {{QStringLiteral("Credit"), 12.00, true}},
                                .saleType = QStringLiteral("credit"),
                                .customerId = std::nullopt,
                                .userId = std::nullopt})
                 .result();
    }
    // Read before the operation starts; afterwards there would be nothing to compare a refused
    // attempt with.
    const Sale before = sale(id);
    const qsizetype itemsBefore = items(id).size();
    QFuture<void> done;
    switch (c.operation) {
    case Operation::refund:
        done = repository.refundSale(businessId, id, actor);
        break;
    case Operation::clearBalance:
        done = repository.clearBalance(businessId, {{QStringLiteral("Cash"), 12.00}}, id, actor);
        break;
    case Operation::closeOrder:
        // Pays the full stored total, so a refusal cannot come from a payment of the wrong size.
        done =
            repository.closeOpenOrder(businessId, {{QStringLiteral("Cash"), before.finalAmount}}, id, actor);
        break;
    case Operation::changeItem:
        // Lowers the Salad line from 2 to 1, a real change: if it slipped through, the total would
        // fall to 8.00 and the stock would no longer be 8.
        done = repository.updateOpenOrderItemQuantity(businessId, items(id)[0].id, 1, id, actor);
        break;
    case Operation::removeItem:
        done = repository.removeOpenOrderItem(businessId, items(id)[0].id, id, actor);
        break;
    case Operation::addItems:
        // One more Salad would raise the total to 20.00 and add an item row, both of which the
        // checks below would notice.
        done = repository.addItemsToOpenOrder(true, businessId, {line.copyWith(1)}, id, actor);
        break;
    }
    // An allowed attempt only has to finish without an exception; what the operations store is
    // examined in the other tests.
    if (c.allowed) {
        EXPECT_NO_THROW(done.waitForFinished());
        return;
    }
    // The refusal has to travel through the future. The call itself stands outside this check, so
    // an exception thrown there directly would fail the test.
    EXPECT_THROW(done.waitForFinished(), StateException);
    const Sale after = sale(id);
    EXPECT_EQ(after.refundedAt, before.refundedAt);
    EXPECT_EQ(after.paymentStatus, before.paymentStatus);
    EXPECT_EQ(after.orderStatus, before.orderStatus);
    EXPECT_DOUBLE_EQ(after.finalAmount, before.finalAmount);
    EXPECT_EQ(items(id).size(), itemsBefore);
    // Ten in stock less the two sold when the sale or order was made. A refund that restocked
    // before the member was checked would show 10.
    EXPECT_EQ(db->products().select(QStringLiteral("id = ?"), {productId}).result()[0].stockQty, 8);
}

INSTANTIATE_TEST_SUITE_P(, ActingMember, ::testing::ValuesIn(kActorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Selling three takes the stock from 10 to 7, and the refund returns it to 10. The second attempt
// must change nothing.
TEST_F(SalesRepositoryFixture, AdminRefundRestocksOnceAndASecondRefundIsRefused) {
    SalesRepositoryImpl repository(*db, false);
    const QString admin = insertMember(QStringLiteral("admin"));
    const QString id = repository
                           .completeSale({.businessId = businessId,
                                          .blockSaleWhenOutOfStock = true,
                                          .lines = {{productId, QStringLiteral("Salad"), 6.00, 3}},
                                          .payments = {{QStringLiteral("Cash"), 18.00}},
                                          .saleType = QStringLiteral("cash"),
                                          .customerId = std::nullopt,
                                          .userId = std::nullopt})
                           .result();
    repository.refundSale(businessId, id, admin).waitForFinished();
    // Sorted by rowid, so index 0 is the movement made by the sale and index 1 the one made by the
    // refund.
    const auto movements = db->stockAdjustments()
                               .select(QStringLiteral("product_id = ?"), {productId}, QStringLiteral("rowid"))
                               .result();
    ASSERT_EQ(movements.size(), 2);
    EXPECT_EQ(movements[1].reasonCode, "sale_refund");
    // Positive because goods come back, and equal to the three sold.
    EXPECT_EQ(movements[1].quantityDelta, 3);
    EXPECT_EQ(movements[1].userId, admin);
    // Written as try and catch because the message is checked too. FAIL returns from the test, so
    // it cannot be caught below, and an exception of another type would pass the handler and be
    // reported as a failure.
    try {
        repository.refundSale(businessId, id, admin).waitForFinished();
        FAIL() << "a second refund went through";
    } catch (const StateException& e) {
        EXPECT_EQ(e.message(), "Sale already refunded");
    }
    // Still 10 after the refused attempt; restocking twice would give 13.
    EXPECT_EQ(db->products().select(QStringLiteral("id = ?"), {productId}).result()[0].stockQty, 10);
}

// Both flag values run every test of the suite, and the lambda names the runs, so a failure tells
// which one broke.
INSTANTIATE_TEST_SUITE_P(, SalesRepositoryImplTest, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("Restaurant") : std::string("Retail");
});

} // namespace
