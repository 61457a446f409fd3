/*
 * Runs the badge count feeds over a real database and checks the numbers they deliver. The fixture
 * inserts a business, a product and two waiters, then builds providers on that database and feeds
 * on those providers. Each test subscribes and reads what the callback wrote. The database tests
 * wait for the expected number, because new counts arrive some time after a row changes.
 */
#include "core/database/app_database.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/restaurant/restaurant_order_providers.h"
#include "features/sales/data/sales_read_repository_impl.h"
#include "features/sales/sale_rows.h"
#include "features/shell/presentation/restaurant_count_feeds.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The badge counts over the real repositories and database watches.
class RestaurantCountFeedsTest : public SaleRowsTest {
protected:
    void SetUp() override {
        SaleRowsTest::SetUp();
        business = insertBusiness();
        soup = insertProduct(business, "Soup");
        mia = insertStaff(business, "Mia");
        leo = insertStaff(business, "Leo");
        providers = std::make_unique<RestaurantOrderProviders>(
            RestaurantOrderProviders::Repositories{
                [this] { return std::make_shared<KitchenRepositoryImpl>(*db); },
                [this] { return std::make_shared<SalesReadRepositoryImpl>(*db); }, nullptr},
            scheduler);
        feeds = restaurantCountFeeds(providers->openOrdersProvider, providers->kitchenQueueProvider);
    }
    // The providers go first, so that the repositories they made on *db are not still held while
    // the base fixture tears down.
    void TearDown() override {
        providers.reset();
        SaleRowsTest::TearDown();
    }

    QString openOrder(const QString& waiter, int hour) {
        return insertSale(
            {.businessId = business, .createdAt = at(hour), .orderStatus = "open", .userId = waiter});
    }

    // Declared before the providers, which are given it, so it is destroyed after them.
    FakeScheduler scheduler{clock};
    std::unique_ptr<RestaurantOrderProviders> providers;
    ShellCountFeeds feeds;
    QString business, soup, mia, leo;
};

TEST_F(RestaurantCountFeedsTest, KitchenCountsOrdersNotItemsAndFollowsTheQueue) {
    const QString first = openOrder(mia, 11);
    const QString second = openOrder(leo, 12);
    for (int i = 0; i < 3; ++i)
        insertItem(first, soup, 1, 5.0, QStringLiteral("new"));
    insertItem(second, soup, 1, 5.0, QStringLiteral("preparing"));
    const QString last = insertItem(second, soup, 1, 5.0, QStringLiteral("ready"));
    insertItem(second, soup, 1, 5.0, QStringLiteral("completed"));

    // Starts at -1, which is no possible count, so the wait cannot pass before the feed has
    // reported. Six items in two orders must give 2.
    int count = -1;
    const LiveSubscription feed = feeds.kitchenOrders(business, [&](int n) { count = n; });
    ASSERT_TRUE(waitUntil([&] { return count == 2; })) << count;

    // The second order leaves the kitchen once its last open item is done.
    rawExecute("UPDATE sale_items SET item_status = 'completed' WHERE sale_id = ?", {second});
    // The first order gains a fourth item but still counts once, so the fall from 2 to 1 comes
    // from the second order leaving.
    db->saleItems().insert(SaleItemsCompanion::insert(first, soup, 1, 5.0, 5.0)).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return count == 1; })) << count;
    Q_UNUSED(last);
}

TEST_F(RestaurantCountFeedsTest, AWaiterCountsOwnOpenOrdersEveryoneElseAllOfTheBusiness) {
    openOrder(mia, 10);
    openOrder(mia, 11);
    openOrder(leo, 12);
    insertSale({.businessId = business, .createdAt = at(13), .userId = mia}); // closed
    insertSale(
        {.businessId = insertBusiness("Other"), .createdAt = at(13), .orderStatus = "open", .userId = mia});

    // Mia has two open orders and Leo one, so 2 and 3 are expected. The closed sale and the one in
    // the other business belong to neither number.
    int own = -1, all = -1;
    const LiveSubscription miasFeed = feeds.openOrders(business, mia, [&](int n) { own = n; });
    const LiveSubscription allFeed = feeds.openOrders(business, std::nullopt, [&](int n) { all = n; });
    ASSERT_TRUE(waitUntil([&] { return own == 2 && all == 3; })) << own << " " << all;

    openOrder(mia, 14);
    ASSERT_TRUE(waitUntil([&] { return own == 3 && all == 4; })) << own << " " << all;
}

TEST_F(RestaurantCountFeedsTest, AFailingListCountsZero) {
    providers = std::make_unique<RestaurantOrderProviders>(
        RestaurantOrderProviders::Repositories{
            [this] { return std::make_shared<KitchenRepositoryImpl>(*db); },
            []() -> std::shared_ptr<SalesReadRepository> { throw std::runtime_error("no database"); },
            nullptr},
        scheduler);
    // The feeds must be built again, since the old ones were made from the providers just
    // replaced.
    feeds = restaurantCountFeeds(providers->openOrdersProvider, providers->kitchenQueueProvider);
    int count = -1;
    const LiveSubscription feed = feeds.openOrders(business, std::nullopt, [&](int n) { count = n; });
    // Checked without waiting: the zero has to arrive while openOrders is still subscribing.
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace quorvane::test
