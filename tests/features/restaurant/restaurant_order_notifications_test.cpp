/*
 * Checks how kitchen steps become alerts at three levels: the tracker that compares successive
 * lists, the wrapper widget fed with lists by hand, and the same wrapper over a real store.
 * Throughout, the first list that arrives is a silent baseline and later ones are compared with
 * what was seen before, so a test has to deliver the first lists before it makes a change. The
 * kitchen role follows the queue and hears of new items; a waiter follows queue and history and
 * hears of status changes in items they sent. An alert shows up as a counted sound and as the text
 * of the current snack bar.
 */
#include "features/restaurant/kitchen/presentation/restaurant_order_notifications.h"

#include "core/widgets/app_snack_bar.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/restaurant/restaurant_order_providers.h"
#include "features/sales/data/sales_read_repository_impl.h"
#include "features/sales/sale_rows.h"
#include "support/fake_clock.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quorvane;
using namespace quorvane::test;

namespace {

KitchenOrderItem orderItem(const QString& id, const QString& status, const QString& sender,
                           const QString& product = QStringLiteral("Soup"), qint64 quantity = 1) {
    KitchenOrderItem i;
    i.itemId = id;
    // The sale id is made from the sender, so items of one sender share a sale and those of
    // different senders do not.
    i.saleId = QStringLiteral("sale-") + sender;
    i.saleNumber = QStringLiteral("1");
    i.productName = product;
    i.quantity = quantity;
    i.status = status;
    i.senderUserId = sender;
    return i;
}

// The ids run from i0 upwards and are the same on each call. newItems(12) after newItems(10)
// therefore means ten known items and two new ones, i10 and i11.
QList<KitchenOrderItem> newItems(int count, const QString& sender = QStringLiteral("waiter")) {
    QList<KitchenOrderItem> items;
    for (int i = 0; i < count; ++i)
        items << orderItem(QStringLiteral("i%1").arg(i), KitchenItemStatus::statusNew, sender);
    return items;
}

TEST(KitchenNotificationTracker, KitchenQueueAnnouncesOnlyItemsNeverListedAfterTheBaseline) {
    KitchenNotificationTracker tracker;
    EXPECT_TRUE(tracker.observeKitchenQueue(newItems(10)).isEmpty());
    EXPECT_EQ(tracker.observeKitchenQueue(newItems(12)).size(), 2);
    // An item that left the queue and shows again is not new.
    EXPECT_TRUE(tracker.observeKitchenQueue(newItems(3)).isEmpty());
    // The list shrank to three and grew back to twelve. Had the tracker compared with the last
    // list alone, nine items would now be announced a second time.
    EXPECT_TRUE(tracker.observeKitchenQueue(newItems(12)).isEmpty());
}

TEST(KitchenNotificationTracker, SenderHearsOfOwnItemsMovingWhetherInTheQueueOrTheHistory) {
    KitchenNotificationTracker tracker;
    const QString me = QStringLiteral("waiter");
    QList<KitchenOrderItem> queue =
        newItems(2, me) + QList{orderItem("other", KitchenItemStatus::statusNew, "w2")};
    // Queue and history each have a baseline of their own, and an empty list counts as one.
    // Without the next call, the first history with a completed item would be swallowed as the
    // baseline.
    EXPECT_TRUE(tracker.observeSenderQueue(queue, me).isEmpty());
    EXPECT_TRUE(tracker.observeSenderHistory({}, me).isEmpty());

    queue[0].status = KitchenItemStatus::preparing;
    queue[2].status = KitchenItemStatus::ready; // another waiter's
    const auto changes = tracker.observeSenderQueue(queue, me);
    // Two statuses changed, but index 2 belongs to w2. Only i0, sent by the waiter who is
    // listening, is reported.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].item.itemId, "i0");
    EXPECT_EQ(changes[0].item.status, KitchenItemStatus::preparing);

    // Completed: gone from the queue, reported by the history.
    EXPECT_TRUE(tracker.observeSenderQueue({queue[1]}, me).isEmpty());
    // The history has not listed this item before, yet it counts as a change and not as a first
    // sight: its last known status, preparing, came from the queue. The two lists share what is
    // remembered about an item.
    queue[0].status = KitchenItemStatus::completed;
    EXPECT_EQ(tracker.observeSenderHistory({queue[0]}, me).size(), 1);

    // An item first seen after the baseline is only remembered.
    EXPECT_TRUE(tracker.observeSenderQueue({queue[1], orderItem("late", KitchenItemStatus::ready, me)}, me)
                    .isEmpty());
}

// Lists pushed by hand into the families the wrapper listens to.
class NotificationsTest : public ::testing::Test {
protected:
    using Items = QList<KitchenOrderItem>;
    using List = WindowedList<KitchenOrderItem>;
    using Sinks = std::map<QString, std::unique_ptr<LiveSink<List>>>;

    // Stands in for the start of a live query: it keeps the sink under the business id, so a test
    // can push lists into it, and returns an empty subscription. The map is held by reference and
    // has to outlive the family.
    static Family<QString, List>::Start capture(Sinks& sinks) {
        return [&sinks](const QString& businessId, LiveSink<List> sink) {
            sinks[businessId] = std::make_unique<LiveSink<List>>(sink);
            return LiveSubscription();
        };
    }

    std::unique_ptr<RestaurantOrderNotifications> wrap(StaffRole role, const QString& staffId,
                                                       const QString& businessId = QStringLiteral("b1")) {
        StaffEntity staff{staffId, businessId, staffId, role, true};
        auto wrapper = std::make_unique<RestaurantOrderNotifications>(
            RestaurantOrderNotifications::Sources{queue, history,
                                                  [this] {
                                                      // Throws before the count goes up, so with failSound
                                                      // set the number of sounds stays put and a test can
                                                      // look only at the message.
                                                      if (failSound)
                                                          throw std::runtime_error("no sound device");
                                                      ++sounds;
                                                  }},
            businessId, staff, new QWidget);
        wrapper->resize(800, 600);
        wrapper->show();
        return wrapper;
    }

    // A list read whole.
    static List whole(const Items& items) {
        List list;
        list.rows = items;
        return list;
    }
    // at() throws when nobody listens to that business yet, so wrap() has to come first. After
    // wrapping for the kitchen role there is no history sink, and pushHistory would throw.
    void pushQueue(const Items& items, const QString& businessId = QStringLiteral("b1")) {
        queueSinks.at(businessId)->data(whole(items));
    }
    void pushHistory(const Items& items, const QString& businessId = QStringLiteral("b1")) {
        historySinks.at(businessId)->data(whole(items));
    }
    int alerts() const { return sounds; }
    // The snack bar is found through a static accessor, so this reads the latest message whichever
    // wrapper raised it. No bar gives an empty string.
    static QString toast() { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    // Declared before the families, whose start functions keep references to these maps, so the
    // maps are destroyed after them.
    Sinks queueSinks, historySinks;
    Family<QString, List> queue{QStringLiteral("queue"), capture(queueSinks), scheduler};
    Family<QString, List> history{QStringLiteral("history"), capture(historySinks), scheduler};
    int sounds = 0;
    bool failSound = false;
};

TEST_F(NotificationsTest, KitchenBeepsAndCountsNewItemsAfterASilentBaseline) {
    const auto wrapper = wrap(StaffRole::kitchen, QStringLiteral("cook"));
    EXPECT_TRUE(historySinks.empty()); // the kitchen does not follow the history
    pushQueue(newItems(10));
    EXPECT_EQ(alerts(), 0);

    pushQueue(newItems(12));
    // Two new items in one list make one sound and a message with their number. A single new item,
    // as in the next step, is named with its quantity.
    EXPECT_EQ(alerts(), 1);
    EXPECT_EQ(toast(), "2 new kitchen items received");

    Items more = newItems(12);
    more << orderItem(QStringLiteral("soup"), KitchenItemStatus::statusNew, QStringLiteral("waiter"),
                      QStringLiteral("Soup"), 2);
    pushQueue(more);
    EXPECT_EQ(alerts(), 2);
    EXPECT_EQ(toast(), QStringLiteral("New kitchen item: 2 × Soup"));

    // A failing sound still shows the message.
    failSound = true;
    more << orderItem(QStringLiteral("tea"), KitchenItemStatus::statusNew, QStringLiteral("waiter"),
                      QStringLiteral("Tea"), 1);
    pushQueue(more);
    EXPECT_EQ(toast(), QStringLiteral("New kitchen item: 1 × Tea"));
}

TEST_F(NotificationsTest, WaiterHearsOfOwnItemsOnlyAndANewMemberStartsFromABaseline) {
    const QString me = QStringLiteral("waiter");
    auto wrapper = wrap(StaffRole::waiter, me);
    // Indexes 0 to 2 are the waiter's own items and index 3 is the one from w2; the steps below
    // refer to them by these positions.
    Items items = newItems(3, me);
    items << orderItem(QStringLiteral("theirs"), KitchenItemStatus::statusNew, QStringLiteral("w2"));
    pushQueue(items);
    pushHistory({});
    EXPECT_EQ(alerts(), 0);

    items[0].status = KitchenItemStatus::preparing;
    pushQueue(items);
    EXPECT_EQ(alerts(), 1);
    EXPECT_EQ(toast(), "Soup is now Preparing");

    items[3].status = KitchenItemStatus::ready;
    pushQueue(items);
    EXPECT_EQ(alerts(), 1);

    for (int i = 0; i < 3; ++i)
        items[i].status = KitchenItemStatus::ready;
    pushQueue(items);
    // Three own items became ready in one list, i0 from preparing and the other two from new, and
    // they share one alert.
    EXPECT_EQ(alerts(), 2);
    EXPECT_EQ(toast(), "Kitchen updated 3 order items");

    Items done = {items[0]};
    done[0].status = KitchenItemStatus::completed;
    // The item leaves the queue first, which by itself says nothing. The alert comes from the
    // history that follows, so the two pushes together raise the count by one.
    pushQueue(items.mid(1));
    pushHistory(done);
    EXPECT_EQ(alerts(), 3);
    EXPECT_EQ(toast(), "Soup is now Completed");

    // Another business gets a fresh wrapper: its first lists are a baseline.
    wrapper = wrap(StaffRole::waiter, me, QStringLiteral("b2"));
    // The item done is ready in this queue and completed in the history pushed next. That would be
    // a step for a tracker that had its baselines, but for the new wrapper both lists are first
    // ones and stay silent.
    pushQueue(items, QStringLiteral("b2"));
    pushHistory(done, QStringLiteral("b2"));
    EXPECT_EQ(alerts(), 3);
    items[1].status = KitchenItemStatus::completed;
    pushQueue(items.mid(2), QStringLiteral("b2"));
    // The history now holds two completed items. The first was part of the baseline, so only
    // items[1], last seen as ready in the queue, raises an alert.
    pushHistory(done + Items{items[1]}, QStringLiteral("b2"));
    EXPECT_EQ(alerts(), 4);
}

// The real lists over a store whose history is longer than its window: each
// kitchen step of the member's own items is announced exactly once, and
// nothing else in the store raises an alert.
class NotificationsOverTheStoreTest : public SaleRowsTest {
protected:
    void SetUp() override {
        SaleRowsTest::SetUp();
        business = insertBusiness();
        soup = insertProduct(business, "Soup");
        tea = insertProduct(business, "Tea");
        mia = insertStaff(business, "Mia");
        leo = insertStaff(business, "Leo");
        // An old order of Mia's, still open below twenty newer completed sales.
        oldOrder =
            insertSale({.businessId = business, .createdAt = at(6), .orderStatus = "open", .userId = mia});
        oldItem = insertItem(oldOrder, tea, 1, 5.0, QStringLiteral("ready"));
        // These sales are later than Mia's order and completed, so they fill the history above it.
        // They are Leo's, and so must not raise anything for Mia.
        for (int i = 0; i < 20; ++i)
            insertItem(insertSale({.businessId = business, .createdAt = at(7, i), .userId = leo}), soup, 1,
                       5.0, QStringLiteral("completed"));
        providers = std::make_unique<RestaurantOrderProviders>(
            RestaurantOrderProviders::Repositories{
                [this] { return std::make_shared<KitchenRepositoryImpl>(*db, 3); },
                [this] { return std::make_shared<SalesReadRepositoryImpl>(*db); }, nullptr},
            scheduler);
    }
    void TearDown() override {
        // Released from the listener down to its source: the wrapper listens to the providers, and
        // these read the database that the base class takes down last.
        wrapper.reset();
        providers.reset();
        SaleRowsTest::TearDown();
    }

    void wrap(StaffRole role, const QString& staffId) {
        wrapper = std::make_unique<RestaurantOrderNotifications>(
            RestaurantOrderNotifications::Sources{providers->kitchenQueueProvider,
                                                  providers->kitchenHistoryProvider, [this] { ++alerts; }},
            business, StaffEntity{staffId, business, staffId, role, true}, new QWidget);
        wrapper->show();
        // The lists it listens to have settled on their first, silent,
        // values; the kitchen listens to its queue only.
        const bool history = role != StaffRole::kitchen;
        // For the kitchen the check stops before it touches the history provider, which that role
        // does not follow. For other roles both first values must be in, or a later change could
        // be taken for part of the baseline.
        ASSERT_TRUE(waitUntil([&] {
            return providers->kitchenQueueProvider(business)->value().usableValue() &&
                   (!history || providers->kitchenHistoryProvider(business)->value().usableValue());
        }));
        settle(*db);
    }
    void setStatus(const QStringList& itemIds, const QString& status) {
        // One transaction for all ids, so the lists see the items move together. That is what lets
        // the test expect one alert for two items.
        db->transaction([&](SqlConnection& c) {
              for (const QString& id : itemIds) {
                  SaleItemsCompanion change;
                  change.itemStatus = status;
                  db->saleItems().write(c, change, QStringLiteral("id = ?"), {id});
              }
          }).waitForFinished();
    }
    // The alerts raised by the last change, once everything has settled.
    int alertsAfter(const std::function<void()>& change) {
        const int before = alerts;
        change();
        // The result is not checked, since no alert is a valid outcome; such a case simply uses up
        // the two seconds. Settling afterwards gives a surplus alert time to arrive and be
        // counted, which is how exactly once is tested and not just at least once.
        waitUntil([&] { return alerts > before; }, std::chrono::milliseconds(2000));
        settle(*db);
        return alerts - before;
    }
    static QString toast() { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }

    FakeScheduler scheduler{clock};
    std::unique_ptr<RestaurantOrderProviders> providers;
    std::unique_ptr<RestaurantOrderNotifications> wrapper;
    QString business, soup, tea, mia, leo, oldOrder, oldItem;
    int alerts = 0;
};

TEST_F(NotificationsOverTheStoreTest, EachStepOfTheMembersItemsIsAnnouncedOnce) {
    const QString order =
        insertSale({.businessId = business, .createdAt = at(12), .orderStatus = "open", .userId = mia});
    const QString first = insertItem(order, soup, 1, 5.0, QStringLiteral("new"));
    const QString second = insertItem(order, tea, 2, 5.0, QStringLiteral("new"));
    wrap(StaffRole::waiter, mia);
    // The items were put in before the wrapper was made, so they belong to the baseline and raise
    // nothing.
    ASSERT_EQ(alerts, 0);

    EXPECT_EQ(alertsAfter([&] { setStatus({first}, KitchenItemStatus::preparing); }), 1);
    EXPECT_EQ(toast(), "Soup is now Preparing");
    EXPECT_EQ(alertsAfter([&] { setStatus({first, second}, KitchenItemStatus::ready); }), 1);
    EXPECT_EQ(toast(), "Kitchen updated 2 order items");
    // Completed: out of the queue, into the history, one alert.
    EXPECT_EQ(alertsAfter([&] { setStatus({first}, KitchenItemStatus::completed); }), 1);
    EXPECT_EQ(toast(), "Soup is now Completed");
    // An item completed far below the history's window is still announced.
    EXPECT_EQ(alertsAfter([&] { setStatus({oldItem}, KitchenItemStatus::completed); }), 1);
    // The old item is tea and was ready in the queue from the start, so its last step is known
    // even though twenty later sales stand above it.
    EXPECT_EQ(toast(), "Tea is now Completed");

    // Other members' sales and steps, and a renamed product, raise nothing.
    EXPECT_EQ(alertsAfter([&] {
                  const QString theirs = insertSale(
                      {.businessId = business, .createdAt = at(13), .orderStatus = "open", .userId = leo});
                  setStatus({insertItem(theirs, soup, 1, 5.0, QStringLiteral("new"))},
                            KitchenItemStatus::ready);
                  insertItem(insertSale({.businessId = business, .createdAt = at(14), .userId = leo}), tea, 1,
                             5.0, QStringLiteral("completed"));
                  // Renaming soup also changes how Mia's own item reads in the lists. As its
                  // status stays the same, it must not count as a step.
                  ProductsCompanion rename;
                  rename.name = QStringLiteral("Broth");
                  db->products().write(rename, QStringLiteral("id = ?"), {soup}).waitForFinished();
              }),
              0);
}

TEST_F(NotificationsOverTheStoreTest, TheKitchenHearsOfEachNewOrderOnce) {
    wrap(StaffRole::kitchen, QStringLiteral("cook"));
    // Kept outside the lambda because the next change moves the same item on.
    QString item;
    EXPECT_EQ(alertsAfter([&] {
                  const QString order = insertSale(
                      {.businessId = business, .createdAt = at(12), .orderStatus = "open", .userId = mia});
                  item = insertItem(order, soup, 3, 5.0, QStringLiteral("new"));
              }),
              1);
    EXPECT_EQ(toast(), QStringLiteral("New kitchen item: 3 × Soup"));
    // Work going on in the kitchen is not news to the kitchen: the step that a waiter would hear
    // of raises nothing here.
    EXPECT_EQ(alertsAfter([&] { setStatus({item}, KitchenItemStatus::preparing); }), 0);
}

} // namespace
