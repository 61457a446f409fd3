#pragma once

#include "core/state/live_source.h"
#include "core/state/windowed_list.h"
#include "features/restaurant/kitchen/presentation/kitchen_notification_tracker.h"
#include "features/staff/domain/staff_entity.h"

#include <QWidget>

#include <functional>

namespace quorvane {

// Wraps the signed-in member's screen and tells them about the kitchen: the
// kitchen hears of new items, everyone else of their own items moving on.
// Made anew for each member and business, so each starts from a silent
// baseline. After it, only the items a change touched are compared, so the
// cost follows the change, not the history.
class RestaurantOrderNotifications : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        Family<QString, WindowedList<KitchenOrderItem>>& queue;
        Family<QString, WindowedList<KitchenOrderItem>>& history;
        // The operating system's alert sound; none is silent.
        std::function<void()> alertSound;
    };

    RestaurantOrderNotifications(Sources sources, QString businessId, StaffEntity staff, QWidget* child,
                                 QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    const KitchenNotificationTracker& tracker() const { return m_tracker; }

private:
    void onQueue(const QList<KitchenOrderItem>& items);
    void onHistory(const QList<KitchenOrderItem>& items);
    void showKitchenArrivals(const QList<KitchenOrderItem>& arrivals);
    void showStatusChanges(const QList<KitchenItemStatusChange>& changes);
    void alert(const QString& text);

    std::function<void()> m_alertSound;
    QString m_businessId;
    StaffEntity m_staff;
    QWidget* m_child;
    KitchenNotificationTracker m_tracker;
    Watch<WindowedList<KitchenOrderItem>> m_queue;
    Watch<WindowedList<KitchenOrderItem>> m_history;
};

} // namespace quorvane
