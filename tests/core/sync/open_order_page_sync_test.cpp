/*
 * Follows an order page that stays open on terminal W while terminal T changes or closes the same
 * order through the sync server. Setup fills W's database by SQL, syncs it up and lets T join by
 * the sync code, so both start from the same two open orders. A change then travels by running T
 * first, which sends it, and W second, which pulls it; the page has to follow W's database without
 * being reloaded. The tests compare the page's text, the answers to its actions and the stored
 * rows. Everything is played against both server modes.
 */
#include "core/config/app_config.h"
#include "core/database/daos/sale_dao.h"
#include "features/payments/data/payment_method_repository_impl.h"
#include "features/products/data/product_repository_impl.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/sales/data/sales_repository_impl.h"
#include "features/sales/presentation/sale_detail_controller.h"
#include "features/staff/data/staff_repository_impl.h"
#include "l10n/app_localizations.h"
#include "support/fake_cloud_server.h"
#include "support/sync_terminal.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// An order page left open on W while T changes the order and W pulls it,
// against both servers.
class OpenOrderPage : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The mode is set before any request, since it decides how the very first push is treated.
        server.setPlain(GetParam());
        // Amounts are stored in hundredths: the 500 used below is the 5.00 the page shows.
        w.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, currency) VALUES "
               "('biz', 'Corner Cafe', 0, 1, ?, 'USD')",
               {kSyncCode});
        w.exec("INSERT INTO staff_users (id, business_id, display_name, role, pin_salt, pin_hash, is_active, "
               "created_at) VALUES ('ada', 'biz', 'Ada', 'admin', 's', 'h', 1, 0)");
        w.exec(
            "INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at) VALUES "
            "('soup', 'biz', 'Soup', 500, 20, 0, 0)");
        // The opening adjustment of 20 matches the product's stock_qty, so the stock and its
        // history agree from the start.
        w.exec("INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, "
               "created_at) VALUES ('adj0', 'biz', 'soup', 20, 'opening', 0)");
        // Two open orders of one soup each.
        for (const char* id : {"o1", "o2"}) {
            // The digit in the id supplies the sequence number: "o1" gives 1 and sale number
            // W1-o1.
            w.exec(
                "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
                "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, "
                "balance_amount, payment_status, order_status, table_name, user_id) VALUES (?, 'biz', 500, "
                "500, 'Pending', 100, 'dev-w', 'W1', ?, ?, 'cash', 0, 500, 'unpaid', 'open', 'Garden', "
                "'ada')",
                {QString::fromLatin1(id), id[1] - '0', QStringLiteral("W1-") + id});
            w.exec("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status) "
                   "VALUES (?, ?, 'soup', 1, 500, 500, 'new')",
                   {QString::fromLatin1(id) + "-i", QString::fromLatin1(id)});
        }
        // T's copy comes entirely from the server, so W's rows have to be there before T joins.
        ASSERT_TRUE(w.run());
        ASSERT_TRUE(w.run());
        std::exception_ptr failure;
        // A restore that throws leaves the optional empty and counts as -1. One that imports
        // nothing fails as well, since later steps need the orders on T.
        const std::optional<int> joined = t.await(t.engine->restoreBusinessFromSyncCode(kSyncCode), &failure);
        ASSERT_GT(joined.value_or(-1), 0) << SyncTerminal::what(failure).toStdString();
        runOne(t);
    }
    void TearDown() override {
        if (HasFailure()) {
            w.dumpLog();
            t.dumpLog();
        }
    }
    // Clears any waiting time left by an earlier failure, so that the run starts at once.
    static void runOne(SyncTerminal& terminal) {
        terminal.engine->clearRetryBackoff();
        ASSERT_TRUE(terminal.run());
    }
    // The page as the program builds it, over W's database, Ada signed in.
    std::unique_ptr<SaleDetailController> openPage(const QString& saleId) {
        // The factories below keep a reference to this database. It belongs to the fixture, which
        // outlives the page made in a test.
        AppDatabase& db = w.db();
        SaleDetailController::Dependencies deps;
        deps.sales = [&db] { return std::make_shared<SalesRepositoryImpl>(db, true); };
        deps.products = [&db] { return std::make_shared<ProductRepositoryImpl>(db); };
        deps.staff = [&db] { return std::make_shared<StaffRepositoryImpl>(db); };
        deps.paymentMethods = [&db] { return std::make_shared<PaymentMethodRepositoryImpl>(db); };
        deps.businessId = [] { return std::optional<QString>(QStringLiteral("biz")); };
        deps.businessById = [](const QString& id) {
            BusinessEntity business;
            business.id = id;
            business.name = QStringLiteral("Corner Cafe");
            business.currency = QStringLiteral("USD");
            return QtFuture::makeReadyFuture(std::optional(business));
        };
        deps.currentStaff = [] {
            StaffEntity ada;
            ada.id = QStringLiteral("ada");
            ada.businessId = QStringLiteral("biz");
            ada.displayName = QStringLiteral("Ada");
            ada.role = StaffRole::admin;
            return std::optional(ada);
        };
        auto page = std::make_unique<SaleDetailController>(std::move(deps), saleId);
        auto loading = page->load();
        // Loading goes on after load() returns, so the page is handed out only once it is idle and
        // holds a sale.
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading() && page->sale(); }));
        return page;
    }
    // What the page shows of its one line and its bill.
    static QString shown(const SaleDetailController& page) {
        // With no sale or not exactly one line, a marker text is returned. The comparison then
        // fails readably instead of reading a missing item.
        if (!page.sale() || page.items().size() != 1) return QStringLiteral("<no single line>");
        const SaleItemEntity& item = page.items().first();
        return QStringLiteral("%1 x %2 %3, total %4, due %5, %6")
            .arg(item.quantity)
            .arg(item.price, 0, 'f', 2)
            .arg(item.itemStatus)
            .arg(page.sale()->finalAmount, 0, 'f', 2)
            .arg(page.sale()->balanceAmount, 0, 'f', 2)
            .arg(page.sale()->orderStatus);
    }
    // Runs a task to its end from plain test code. If it throws or takes too long, the result
    // stays empty, the expectation fails and a default value is returned.
    template <typename T>
    static T await(QCoro::Task<T> task) {
        std::optional<T> result;
        // The lambda takes everything as parameters and captures nothing, since a coroutine's
        // captures live in the lambda object and not in its own frame.
        auto wrapper = [](QCoro::Task<T> inner, std::optional<T>& out) -> QCoro::Task<void> {
            out = co_await std::move(inner);
        };
        auto running = wrapper(std::move(task), result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(T{});
    }

    // Members are destroyed in reverse order, so the terminals go before the address function and
    // the server they use.
    FakeCloudServer server{FakeCloudServer::Mode::store};
    std::function<QString()> url = [this] { return server.baseUrl(); };
    SyncTerminal w{url, Scheduler::system(), "W"};
    SyncTerminal t{url, Scheduler::system(), "T"};
};

TEST_P(OpenOrderPage, FollowsAPulledChangeAndChargesWhatIsNowOwed) {
    const auto page = openPage(QStringLiteral("o1"));
    // W's own edit from the page: three soups.
    ASSERT_EQ(await(page->changeItemQuantity(page->items().first(), 3)), std::nullopt);
    EXPECT_EQ(shown(*page), "3 x 5.00 new, total 15.00, due 15.00, open");
    // W sends its three soups and T reads them, so T's edit below is made on top of W's and not
    // beside it.
    runOne(w);
    runOne(t);

    // T lowers the line and the kitchen starts it; W pulls.
    t.db()
        .async(&SaleDao::updateOpenOrderItemQuantity, QStringLiteral("biz"), QStringLiteral("o1-i"),
               qint64(2), QStringLiteral("o1"), std::optional<QString>())
        .waitForFinished();
    // Waiting for the result keeps the temporary repository alive until the update is done.
    KitchenRepositoryImpl(t.db()).updateItemStatus("biz", "o1-i", "preparing").waitForFinished();
    runOne(t);
    runOne(w);
    // Checks W's database before the page, so a failed sync is not mistaken for a page that does
    // not follow.
    ASSERT_EQ(w.value("SELECT quantity || ' ' || item_status FROM sale_items WHERE id = 'o1-i'").toString(),
              "2 preparing");
    // Nothing here asks the page to reload. The change reaches it asynchronously, hence the wait:
    // 2 x 5.00 makes 10.00 due.
    EXPECT_TRUE(waitUntil([&] { return shown(*page) == "2 x 5.00 preparing, total 10.00, due 10.00, open"; }))
        << shown(*page).toStdString();
    EXPECT_FALSE(page->isLoading()) << "followed without the busy page";

    // Every action works on the order as it now is: the bill prints 2 x 5.00,
    // and the payment the page offers is the 10.00 now owed.
    const auto bill = page->receiptData(AppLocalizations(AppLanguage::en), AppConfig{});
    ASSERT_TRUE(bill.has_value());
    ASSERT_EQ(bill->lines.size(), 1);
    EXPECT_EQ(bill->lines.first().quantity, 2);
    // 15.00 was right for three soups. The refusal must also store nothing, which the sum of
    // payment parts at the end would show.
    EXPECT_EQ(await(page->payBalance({{QStringLiteral("Cash"), 15.00}}, true)).failure,
              QStringLiteral("Payment total (15.00) must equal sale total (10.00)"))
        << "the old bill's amount is refused";
    // Pays the balance the page holds at this moment, as its payment dialog would offer it.
    const auto paid = await(page->payBalance({{QStringLiteral("Cash"), page->sale()->balanceAmount}}, true));
    EXPECT_EQ(paid.failure, std::nullopt);
    EXPECT_TRUE(paid.paid);
    EXPECT_EQ(shown(*page), "2 x 5.00 preparing, total 10.00, due 0.00, closed");
    runOne(w);
    runOne(t);
    // Final amount, paid amount and the sum of payment parts are each 1000, the 10.00 in
    // hundredths, on both terminals.
    for (SyncTerminal* terminal : {&w, &t}) {
        SCOPED_TRACE(terminal->name.toStdString());
        EXPECT_EQ(terminal
                      ->value("SELECT order_status || ' ' || final_amount || ' ' || paid_amount || ' ' || "
                              "(SELECT SUM(amount) FROM sale_payment_splits WHERE sale_id = 'o1') FROM sales "
                              "WHERE id = 'o1'")
                      .toString(),
                  "closed 1000 1000 1000");
    }
}

TEST_P(OpenOrderPage, RefusesItsActionsOnceAnotherTerminalClosedTheOrder) {
    const auto page = openPage(QStringLiteral("o2"));
    // A copy of the line as it was while the order was open, used further down for edits that come
    // too late.
    const SaleItemEntity line = page->items().first();
    // Closes the order in T's database only. The page can learn of it solely through the two runs
    // that follow.
    t.db()
        .async(&SaleDao::closeOpenOrder, QStringLiteral("biz"), QList<PaymentSplitDraft>{{"Card", 5.00}},
               QStringLiteral("o2"))
        .waitForFinished();
    runOne(t);
    runOne(w);
    EXPECT_TRUE(waitUntil([&] { return shown(*page) == "1 x 5.00 new, total 5.00, due 0.00, closed"; }))
        << shown(*page).toStdString();
    EXPECT_FALSE(page->isOpen());
    EXPECT_FALSE(page->balancePaymentOffered());
    EXPECT_FALSE(page->mayEditItems());
    EXPECT_FALSE(page->mayAddItems());
    // The size check is fatal because the next line reads the first element.
    ASSERT_EQ(page->splits().size(), 1);
    EXPECT_EQ(page->splits().first().methodName, "Card");

    // A dialog opened before the close arrived is answered by the stored order.
    EXPECT_EQ(await(page->payBalance({{QStringLiteral("Cash"), 5.00}}, true)).failure,
              QStringLiteral("Order is already closed"));
    // The line passed in still looks open, so the refusal has to come from the order's present
    // state and not from the argument.
    EXPECT_EQ(await(page->changeItemQuantity(line, 2)), QStringLiteral("Closed orders cannot be edited"));
    EXPECT_EQ(await(page->removeItem(line)), QStringLiteral("Closed orders cannot be edited"));
    // Only T's card payment is stored, so the refused cash payment left no part behind; the
    // quantity below is likewise still 1.
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM sale_payment_splits WHERE sale_id = 'o2'").toInt(), 1);
    EXPECT_EQ(w.value("SELECT quantity FROM sale_items WHERE id = 'o2-i'").toInt(), 1);
}

// Each test runs twice, with true selecting the plain server.
INSTANTIATE_TEST_SUITE_P(, OpenOrderPage, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "PlainServer" : "Server"); });

} // namespace

} // namespace quorvane::test
