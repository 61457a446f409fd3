/*
 * Turns live restaurant lists into the two count feeds the shell shows as badges. Each feed opens
 * a watch on its list family, reports the count at once through follow(), and reports again when
 * the watch calls back. The returned LiveSubscription owns the watch, so the reports last as long
 * as it is held.
 */
#include "features/shell/presentation/restaurant_count_feeds.h"

#include "features/restaurant/restaurant_order_providers.h"

namespace quorvane {

namespace {
// Loading and failed lists count 0.
template <typename L, typename Count>
int countOf(const AsyncValue<L>& value, Count count) {
    const L* list = value.usableValue();
    return list ? count(*list) : 0;
}

// Reports the current value itself, so a subscriber has a count before follow() returns, 0 while
// the list loads.
template <typename L, typename Count>
LiveSubscription follow(Watch<L> watch, ShellCountFeeds::OnCount onCount, Count count) {
    // Shared ownership lets LiveSubscription hold a watch of either list type.
    auto held = std::make_shared<Watch<L>>(std::move(watch));
    onCount(countOf(held->value(), count));
    return LiveSubscription(std::move(held));
}
} // namespace

ShellCountFeeds restaurantCountFeeds(Family<OpenOrdersKey, QList<SaleEntity>>& openOrders,
                                     Family<QString, WindowedList<KitchenOrderItem>>& kitchenQueue) {
    ShellCountFeeds feeds;
    // The family is captured by reference and must outlive the returned feeds.
    feeds.openOrders = [&openOrders](const QString& businessId, const std::optional<QString>& userId,
                                     ShellCountFeeds::OnCount onCount) {
        const auto size = [](const QList<SaleEntity>& orders) { return int(orders.size()); };
        auto watch = openOrders.watch(
            OpenOrdersKey{businessId, userId},
            [onCount, size](const AsyncValue<QList<SaleEntity>>& value) { onCount(countOf(value, size)); });
        return follow(std::move(watch), onCount, size);
    };
    feeds.kitchenOrders = [&kitchenQueue](const QString& businessId, ShellCountFeeds::OnCount onCount) {
        const auto orders = [](const WindowedList<KitchenOrderItem>& queue) {
            return kitchenOrderCount(queue.rows);
        };
        auto watch = kitchenQueue.watch(
            businessId, [onCount, orders](const AsyncValue<WindowedList<KitchenOrderItem>>& value) {
                onCount(countOf(value, orders));
            });
        return follow(std::move(watch), onCount, orders);
    };
    return feeds;
}

} // namespace quorvane
