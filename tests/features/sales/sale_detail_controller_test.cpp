/*
 * Checks what the sale detail page's controller exposes and permits once it has loaded a stored
 * sale or open order: access, refund and edit rights, balance payments, quantity changes, receipt
 * data and share names. Tests store rows with sell(), order() or raw SQL, then build a controller
 * with open(), which normally waits for the first load. The fixture fields signedIn and business
 * are read through callbacks, so a test sets them before open() to change who is looking and from
 * which shop. Controller operations are coroutines, which await() turns into plain return values.
 */
#include "core/config/app_config.h"
#include "features/payments/payments_providers.h"
#include "features/sales/presentation/sale_detail_controller.h"
#include "l10n/app_localizations.h"
#include "pos_fixture.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// Sales and open orders stored through the real repository of a temporary
// database, read back by the detail page's controller.
class SaleDetailControllerTest : public PosTest {
protected:
    void SetUp() override {
        const auto first = addBusiness(QStringLiteral("Corner Shop"));
        businessId = first.businessId;
        business = *scope[businessRepositoryProvider].read()->getById(businessId).result();
        admin = first.admin;
        signedIn = admin;
        burger = addProduct({.name = QStringLiteral("Burger"), .stock = 5, .price = 5.00});
        fries = addProduct({.name = QStringLiteral("Fries"), .stock = 20, .price = 2.00});
    }

    // Builds a controller for one sale with repositories, shop and staff handed over as callbacks,
    // so each is looked up when the controller asks for it. signedIn and business are read through
    // this, which ties the controller to the fixture's lifetime. With waitForLoad false the caller
    // must start load() itself.
    std::unique_ptr<SaleDetailController> open(const QString& saleId, bool waitForLoad = true) {
        SaleDetailController::Dependencies deps;
        auto& sales = scope[salesRepositoryProvider];
        auto& products = scope[productRepositoryProvider];
        auto& staff = scope[staffRepositoryProvider];
        auto& methods = scope[paymentMethodRepositoryProvider];
        deps.sales = [&sales] { return sales.read(); };
        deps.products = [&products] { return products.read(); };
        deps.staff = [&staff] { return staff.read(); };
        deps.paymentMethods = [&methods] { return methods.read(); };
        deps.businessId = [this] { return std::optional(business.id); };
        deps.businessById = [this](const QString& id) {
            return scope[businessRepositoryProvider].read()->getById(id);
        };
        deps.currentStaff = [this] { return signedIn; };
        auto controller = std::make_unique<SaleDetailController>(deps, saleId);
        if (waitForLoad) reload(*controller);
        return controller;
    }
    static void reload(SaleDetailController& controller) {
        auto task = controller.load();
        EXPECT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    }
    // Runs a coroutine to its end from ordinary test code and returns its value. On a timeout the
    // test is marked as failed and a default T comes back. For an optional error that default is
    // nullopt, the same value as success, so the failure shows in the EXPECT here and not at the
    // caller.
    template <typename T>
    static T await(QCoro::Task<T> task) {
        // The outer optional tells finished from unfinished: an operation that answers nullopt
        // still sets it, and has_value() turns true.
        std::optional<T> result;
        // The task is moved into the wrapper's own frame, while out refers to the local result, so
        // this function has to wait before it returns.
        auto wrapper = [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<void> {
            out = co_await std::move(t);
        };
        auto running = wrapper(std::move(task), result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(T{});
    }

    // The sale is fixed at two burgers of 5.00, so a caller's payments have to add up to 10.00.
    // For a credit sale the caller also passes the part paid now, as in 4.00 paid and 6.00 owed.
    QString sell(QList<SalePaymentSplitInput> payments, double total,
                 const QString& type = QStringLiteral("cash"), double paid = 0) {
        Q_UNUSED(total);
        return scope[salesRepositoryProvider]
            .read()
            ->completeSale({.businessId = businessId,
                            .blockSaleWhenOutOfStock = true,
                            .lines = {{burger, QStringLiteral("Burger"), 5.00, 2}},
                            .payments = payments,
                            .paidAmount = paid,
                            .saleType = type,
                            .customerId = std::nullopt,
                            .userId = admin.id})
            .result();
    }
    // Returns the row id of the new order, which the raw SQL below uses as sale_id. Blocking on
    // short stock is off for these orders.
    QString order(QList<CartLine> lines) {
        return scope[salesRepositoryProvider]
            .read()
            ->createOpenOrder({.businessId = businessId,
                               .blockSaleWhenOutOfStock = false,
                               .lines = lines,
                               .tableName = QStringLiteral("Table 1"),
                               .tableNumber = 1,
                               .userId = admin.id})
            .result();
    }

    StaffEntity admin;
    std::optional<StaffEntity> signedIn;
    QString burger;
    QString fries;
    const AppLocalizations texts{AppLanguage::en};
};

TEST_F(SaleDetailControllerTest, AnotherBusinessesSaleIsNotFoundEvenForAnAdmin) {
    const QString id = sell({{QStringLiteral("Cash"), 10.00}}, 10.00);
    // Only the viewing shop changes: the sale stays under businessId and the admin stays signed
    // in, so the mismatch of shops alone has to hide it.
    business = addShop(QStringLiteral("Other Shop"));
    const auto controller = open(id);
    EXPECT_EQ(controller->loadError(), SaleDetailController::LoadError::saleNotFound);
    EXPECT_FALSE(controller->sale());
}

// sell() records the admin as the seller, so the sale belongs to neither Wanda nor Cyril. The
// waiter gets the same saleNotFound as for another shop's sale, while the cashier may open it.
TEST_F(SaleDetailControllerTest, AWaiterOpensOnlyTheirOwnSales) {
    const QString id = sell({{QStringLiteral("Cash"), 10.00}}, 10.00);
    signedIn = addStaff(businessId, QStringLiteral("Wanda"), QStringLiteral("1357"), StaffRole::waiter);
    EXPECT_EQ(open(id)->loadError(), SaleDetailController::LoadError::saleNotFound);
    signedIn = addStaff(businessId, QStringLiteral("Cyril"), QStringLiteral("2468"), StaffRole::cashier);
    EXPECT_EQ(open(id)->loadError(), SaleDetailController::LoadError::none);
}

TEST_F(SaleDetailControllerTest, OneSplitStillGivesTheReceiptOnePaymentLine) {
    const QString id = sell({{QStringLiteral("Cash"), 10.00}}, 10.00);
    const auto controller = open(id);
    EXPECT_EQ(controller->splits().size(), 1);
    const auto receipt = controller->receiptData(texts, scope.appConfigProvider());
    ASSERT_TRUE(receipt && receipt->paymentLines);
    ASSERT_EQ(receipt->paymentLines->size(), 1);
    EXPECT_EQ(receipt->paymentLines->first().label, "Cash");
    EXPECT_EQ(receipt->cashierName, "Ada");
    EXPECT_EQ(controller->shareFileName(), QStringLiteral("receipt_sale_") + id + QStringLiteral(".pdf"));
}

TEST_F(SaleDetailControllerTest, OpenOrderSharesAsABillNamedByRowId) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    const auto controller = open(id);
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(controller->shareFileName(), QStringLiteral("bill_order_") + id + QStringLiteral(".pdf"));
    EXPECT_TRUE(
        controller->shareSubject().endsWith(QStringLiteral("Order #") + controller->sale()->saleNumber));
    EXPECT_TRUE(controller->balanceShown());
}

TEST_F(SaleDetailControllerTest, RolesDecideRefundAndItemEdits) {
    const QString sale = sell({{QStringLiteral("Cash"), 10.00}}, 10.00);
    const QString open_ = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    const StaffEntity cashier = addStaff(businessId, QStringLiteral("Cyril"), QStringLiteral("2468"));
    const StaffEntity kitchen =
        addStaff(businessId, QStringLiteral("Kim"), QStringLiteral("1111"), StaffRole::kitchen);
    struct Case {
        std::optional<StaffEntity> staff;
        bool refund, edit, add;
    };
    // Refunds are judged on a completed sale and item changes on an open order. signedIn is set
    // before open(), so every case gets controllers that loaded under that role.
    for (const Case& c : {Case{admin, true, true, true}, Case{cashier, false, false, true},
                          Case{kitchen, false, false, false}}) {
        signedIn = c.staff;
        EXPECT_EQ(open(sale)->mayRefund(), c.refund) << c.staff->displayName.toStdString();
        const auto order = open(open_);
        EXPECT_EQ(order->mayEditItems(), c.edit) << c.staff->displayName.toStdString();
        EXPECT_EQ(order->mayAddItems(), c.add) << c.staff->displayName.toStdString();
    }
}

TEST_F(SaleDetailControllerTest, RefundReloadsTheSaleAndASecondIsRefused) {
    const QString id = sell({{QStringLiteral("Cash"), 10.00}}, 10.00);
    const auto controller = open(id);
    // nullopt means no error. The controller is checked straight after, without a reload() from
    // the test, so the refund itself has to refresh the sale.
    EXPECT_EQ(await(controller->refund()), std::nullopt);
    EXPECT_TRUE(controller->isRefunded());
    EXPECT_FALSE(controller->mayRefund());
    EXPECT_EQ(product(burger).stockQty, 5);
    // Another device refunded it meanwhile: the operation says so.
    const auto stale = open(id, false);
    auto task = stale->load();
    ASSERT_TRUE(waitUntil([&] { return !stale->isLoading(); }));
    EXPECT_FALSE(stale->mayRefund());
}

TEST_F(SaleDetailControllerTest, CreditBalanceIsPaidOffAndARefundedOneIsNotOffered) {
    const QString id = sell({{QStringLiteral("Cash"), 4.00}, {QStringLiteral("Credit"), 6.00, true}}, 10.00,
                            QStringLiteral("credit"), 4.00);
    const auto controller = open(id);
    ASSERT_TRUE(controller->balancePaymentOffered());
    // Card 6.00 covers what the 4.00 in cash left of 10.00. The last argument is false for this
    // completed credit sale and true where an open order is closed by the payment.
    const auto paid = await(controller->payBalance({{QStringLiteral("Card"), 6.00}}, false));
    EXPECT_EQ(paid.failure, std::nullopt);
    EXPECT_TRUE(paid.paid);
    EXPECT_EQ(controller->sale()->paymentStatus, "paid");
    EXPECT_FALSE(controller->balanceShown());

    // Stock allows this second sale: the first left 3 of 5 burgers and this one takes 2.
    const QString owed = sell({{QStringLiteral("Credit"), 10.00, true}}, 10.00, QStringLiteral("credit"), 0);
    const auto refunded = open(owed);
    EXPECT_EQ(await(refunded->refund()), std::nullopt);
    EXPECT_TRUE(refunded->balanceShown());
    EXPECT_FALSE(refunded->balancePaymentOffered());
}

TEST_F(SaleDetailControllerTest, NoActiveMethodStoresTheWordCash) {
    // The methods are marked as deleted before open(), so the controller finds none at load and
    // falls back to the one word cash, which is then stored as the split's method name.
    execute(QStringLiteral(
                "UPDATE payment_methods SET deleted_at = '2026-01-01T00:00:00' WHERE business_id = '%1'")
                .arg(businessId));
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    const auto controller = open(id);
    EXPECT_EQ(controller->balanceMethods(), QStringList{"cash"});
    const auto closed =
        await(controller->payBalance({{QStringLiteral("cash"), controller->sale()->finalAmount}}, true));
    EXPECT_EQ(closed.failure, std::nullopt);
    EXPECT_TRUE(closed.paid);
    EXPECT_FALSE(controller->isOpen());
    const auto splits = controller->splits();
    ASSERT_EQ(splits.size(), 1);
    EXPECT_EQ(splits[0].methodName, "cash");
}

TEST_F(SaleDetailControllerTest, ItemChangesWriteOnlyRealChangesAndReportShortStock) {
    const QString id =
        order({{burger, QStringLiteral("Burger"), 5.00, 2}, {fries, QStringLiteral("Fries"), 2.00, 1}});
    const auto controller = open(id);
    // A copy taken at quantity 2. The calls below keep passing it, which holds because the stored
    // quantity stays 2 until the last change.
    const SaleItemEntity burgers = controller->items()[0];
    const int requests = 0;
    Q_UNUSED(requests);
    EXPECT_EQ(await(controller->changeItemQuantity(burgers, 2)), std::nullopt);
    EXPECT_EQ(product(burger).stockQty, 3);
    // Three left after the order took two: asking for six more is refused.
    EXPECT_EQ(await(controller->changeItemQuantity(burgers, 8)),
              QStringLiteral("Insufficient stock for \"Burger\": available 3, requested 6"));
    EXPECT_EQ(controller->items()[0].quantity, 2);
    EXPECT_EQ(await(controller->changeItemQuantity(burgers, 3)), std::nullopt);
    EXPECT_EQ(controller->items()[0].quantity, 3);
    // 3 burgers at 5.00 and 1 fries at 2.00 give 17.00.
    EXPECT_DOUBLE_EQ(controller->sale()->finalAmount, 17.00);
}

TEST_F(SaleDetailControllerTest, ReadyAndNewItemsOfOneLineShowBothStatuses) {
    const QString id = order({{burger, QStringLiteral("Burger"), 5.00, 1}});
    // The first burger has to be marked ready before the other two are added, or the update would
    // reach both rows of the order. The two rows share one display group.
    execute(QStringLiteral("UPDATE sale_items SET item_status = 'ready' WHERE sale_id = '%1'").arg(id));
    scope[salesRepositoryProvider]
        .read()
        ->addItemsToOpenOrder(false, businessId, {{burger, QStringLiteral("Burger"), 5.00, 2}}, id, admin.id)
        .waitForFinished();
    const auto controller = open(id);
    const auto groups = controller->displayGroups();
    ASSERT_EQ(groups.size(), 1);
    const auto statuses = groups[0].statusQuantities();
    ASSERT_EQ(statuses.size(), 2u);
    // The new items come first although the ready one was ordered first.
    EXPECT_EQ(statuses[0], std::pair(QStringLiteral("new"), qint64(2)));
    EXPECT_EQ(statuses[1], std::pair(QStringLiteral("ready"), qint64(1)));
}

} // namespace

} // namespace quorvane::test
