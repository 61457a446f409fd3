#include "features/restaurant/kitchen/presentation/restaurant_order_notifications.h"

#include "core/widgets/app_snack_bar.h"
#include "support/fake_clock.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quorvane;
using namespace quorvane::test;

namespace {

KitchenOrderItem item(const QString& id, const QString& status, const QString& sender,
                      const QString& product = QStringLiteral("Soup"), qint64 quantity = 1) {
    KitchenOrderItem i;
    i.itemId = id;
    i.saleId = QStringLiteral("sale-") + sender;
    i.saleNumber = QStringLiteral("1");
    i.productName = product;
    i.quantity = quantity;
    i.status = status;
    i.senderUserId = sender;
    return i;
}

QList<KitchenOrderItem> newItems(int count, const QString& sender = QStringLiteral("waiter")) {
    QList<KitchenOrderItem> items;
    for (int i = 0; i < count; ++i)
        items << item(QStringLiteral("i%1").arg(i), KitchenItemStatus::statusNew, sender);
    return items;
}

TEST(KitchenNotificationTracker, KitchenQueueAnnouncesOnlyItemsNeverListedAfterTheBaseline) {
    KitchenNotificationTracker tracker;
    EXPECT_TRUE(tracker.observeKitchenQueue(newItems(10)).isEmpty());
    EXPECT_EQ(tracker.observeKitchenQueue(newItems(12)).size(), 2);
    // An item that left the queue and shows again is not new.
    EXPECT_TRUE(tracker.observeKitchenQueue(newItems(3)).isEmpty());
    EXPECT_TRUE(tracker.observeKitchenQueue(newItems(12)).isEmpty());
}

TEST(KitchenNotificationTracker, SenderHearsOfOwnItemsMovingWhetherInTheQueueOrTheHistory) {
    KitchenNotificationTracker tracker;
    const QString me = QStringLiteral("waiter");
    QList<KitchenOrderItem> queue =
        newItems(2, me) + QList{item("other", KitchenItemStatus::statusNew, "w2")};
    EXPECT_TRUE(tracker.observeSenderQueue(queue, me).isEmpty());
    EXPECT_TRUE(tracker.observeSenderHistory({}, me).isEmpty());

    queue[0].status = KitchenItemStatus::preparing;
    queue[2].status = KitchenItemStatus::ready; // another waiter's
    const auto changes = tracker.observeSenderQueue(queue, me);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].item.itemId, "i0");
    EXPECT_EQ(changes[0].item.status, KitchenItemStatus::preparing);

    // Completed: gone from the queue, reported by the history.
    EXPECT_TRUE(tracker.observeSenderQueue({queue[1]}, me).isEmpty());
    queue[0].status = KitchenItemStatus::completed;
    EXPECT_EQ(tracker.observeSenderHistory({queue[0]}, me).size(), 1);

    // An item first seen after the baseline is only remembered.
    EXPECT_TRUE(
        tracker.observeSenderQueue({queue[1], item("late", KitchenItemStatus::ready, me)}, me).isEmpty());
}

// Lists pushed by hand into the families the wrapper listens to.
class NotificationsTest : public ::testing::Test {
protected:
    using Items = QList<KitchenOrderItem>;
    using Sinks = std::map<QString, std::unique_ptr<LiveSink<Items>>>;

    static Family<QString, Items>::Start capture(Sinks& sinks) {
        return [&sinks](const QString& businessId, LiveSink<Items> sink) {
            sinks[businessId] = std::make_unique<LiveSink<Items>>(sink);
            return LiveSubscription();
        };
    }

    std::unique_ptr<RestaurantOrderNotifications> wrap(StaffRole role, const QString& staffId,
                                                       const QString& businessId = QStringLiteral("b1")) {
        StaffEntity staff{staffId, businessId, staffId, role, true};
        auto wrapper = std::make_unique<RestaurantOrderNotifications>(
            RestaurantOrderNotifications::Sources{queue, history,
                                                  [this] {
                                                      if (failSound)
                                                          throw std::runtime_error("no sound device");
                                                      ++sounds;
                                                  }},
            businessId, staff, new QWidget);
        wrapper->resize(800, 600);
        wrapper->show();
        return wrapper;
    }

    void pushQueue(const Items& items, const QString& businessId = QStringLiteral("b1")) {
        queueSinks.at(businessId)->data(items);
    }
    void pushHistory(const Items& items, const QString& businessId = QStringLiteral("b1")) {
        historySinks.at(businessId)->data(items);
    }
    int alerts() const { return sounds; }
    static QString toast() { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    Sinks queueSinks, historySinks;
    Family<QString, Items> queue{QStringLiteral("queue"), capture(queueSinks), scheduler};
    Family<QString, Items> history{QStringLiteral("history"), capture(historySinks), scheduler};
    int sounds = 0;
    bool failSound = false;
};

TEST_F(NotificationsTest, KitchenBeepsAndCountsNewItemsAfterASilentBaseline) {
    const auto wrapper = wrap(StaffRole::kitchen, QStringLiteral("cook"));
    EXPECT_TRUE(historySinks.empty()); // the kitchen does not follow the history
    pushQueue(newItems(10));
    EXPECT_EQ(alerts(), 0);

    pushQueue(newItems(12));
    EXPECT_EQ(alerts(), 1);
    EXPECT_EQ(toast(), "2 new kitchen items received");

    Items more = newItems(12);
    more << item(QStringLiteral("soup"), KitchenItemStatus::statusNew, QStringLiteral("waiter"),
                 QStringLiteral("Soup"), 2);
    pushQueue(more);
    EXPECT_EQ(alerts(), 2);
    EXPECT_EQ(toast(), QStringLiteral("New kitchen item: 2 × Soup"));

    // A failing sound still shows the message.
    failSound = true;
    more << item(QStringLiteral("tea"), KitchenItemStatus::statusNew, QStringLiteral("waiter"),
                 QStringLiteral("Tea"), 1);
    pushQueue(more);
    EXPECT_EQ(toast(), QStringLiteral("New kitchen item: 1 × Tea"));
}

TEST_F(NotificationsTest, WaiterHearsOfOwnItemsOnlyAndANewMemberStartsFromABaseline) {
    const QString me = QStringLiteral("waiter");
    auto wrapper = wrap(StaffRole::waiter, me);
    Items items = newItems(3, me);
    items << item(QStringLiteral("theirs"), KitchenItemStatus::statusNew, QStringLiteral("w2"));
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
    EXPECT_EQ(alerts(), 2);
    EXPECT_EQ(toast(), "Kitchen updated 3 order items");

    Items done = {items[0]};
    done[0].status = KitchenItemStatus::completed;
    pushQueue(items.mid(1));
    pushHistory(done);
    EXPECT_EQ(alerts(), 3);
    EXPECT_EQ(toast(), "Soup is now Completed");

    // Another business gets a fresh wrapper: its first lists are a baseline.
    wrapper = wrap(StaffRole::waiter, me, QStringLiteral("b2"));
    pushQueue(items, QStringLiteral("b2"));
    pushHistory(done, QStringLiteral("b2"));
    EXPECT_EQ(alerts(), 3);
    items[1].status = KitchenItemStatus::completed;
    pushQueue(items.mid(2), QStringLiteral("b2"));
    pushHistory(done + Items{items[1]}, QStringLiteral("b2"));
    EXPECT_EQ(alerts(), 4);
}

} // namespace
