#include "core/database/database_fixture.h"
#include "features/sales/data/sales_repository_impl.h"
#include "support/fake_platform.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class SalesRepositoryImplTest : public DatabaseTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db->setPreferenceStore(&preferences);
        businessId = insertBusiness();
        auto product =
            ProductsCompanion::insert(businessId, QStringLiteral("Salad"), 6.00, clock.now(), clock.now());
        product.id = productId = generateUuid();
        product.stockQty = 10;
        product.tracksStock = true;
        db->products().insert(product).waitForFinished();
    }
    Sale sale(const QString& id) {
        return db->sales().select(QStringLiteral("id = ?"), {id}).result().value(0);
    }
    QList<SaleItem> items(const QString& id) {
        return db->saleItems().select(QStringLiteral("sale_id = ?"), {id}, QStringLiteral("rowid")).result();
    }

    FakePreferenceStore preferences;
    QString businessId;
    QString productId;
};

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
    ASSERT_EQ(items(id).size(), 1);
    EXPECT_EQ(items(id)[0].quantity, 2);
    EXPECT_DOUBLE_EQ(items(id)[0].price, 6.00);
    EXPECT_EQ(items(id)[0].itemStatus, restaurant ? "new" : "completed");
}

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
    EXPECT_EQ(stored.paymentMethod, "Pending");
    EXPECT_EQ(stored.saleType, "cash");
    EXPECT_FALSE(stored.customerId.has_value());
    EXPECT_EQ(stored.diningTableName, "Patio");
    EXPECT_EQ(stored.diningTableNumber, 7);
    EXPECT_EQ(items(order)[0].itemStatus, "new");

    repository.addItemsToOpenOrder(true, businessId, {line.copyWith(2)}, order, std::nullopt)
        .waitForFinished();
    const QString added = items(order)[1].id;
    repository.updateOpenOrderItemQuantity(businessId, added, 3, order, std::nullopt).waitForFinished();
    repository.removeOpenOrderItem(businessId, items(order)[0].id, order, std::nullopt).waitForFinished();
    EXPECT_DOUBLE_EQ(sale(order).finalAmount, 18.00);

    repository.closeOpenOrder(businessId, {{QStringLiteral("Card"), 18.00}}, order).waitForFinished();
    EXPECT_EQ(sale(order).paymentMethod, "Card");
    repository.refundSale(businessId, order, QStringLiteral("u2")).waitForFinished();
    EXPECT_TRUE(sale(order).refundedAt.has_value());
    EXPECT_EQ(db->products().select(QStringLiteral("id = ?"), {productId}).result()[0].stockQty, 10);
}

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
    repository.clearBalance(businessId, {{QStringLiteral("Cash"), 2.00}, {QStringLiteral("Card"), 4.00}}, id)
        .waitForFinished();
    EXPECT_EQ(sale(id).paymentStatus, "paid");
    EXPECT_EQ(db->salePaymentSplits().select(QStringLiteral("sale_id = ?"), {id}).result().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(, SalesRepositoryImplTest, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("Restaurant") : std::string("Retail");
});

} // namespace
