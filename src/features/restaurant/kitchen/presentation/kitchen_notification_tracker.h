#pragma once

#include "features/restaurant/kitchen/domain/kitchen_order_item.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace quorvane {

// An item of the member's orders seen with a new status.
struct KitchenItemStatusChange {
    KitchenOrderItem item; // as just seen; its status is the new one
};

// Decides which kitchen items deserve an alert. The first list of each kind
// is a silent baseline; nothing is ever forgotten for the life of the tracker.
class KitchenNotificationTracker {
public:
    // The queue items whose ids were never listed before, in list order.
    QList<KitchenOrderItem> observeKitchenQueue(const QList<KitchenOrderItem>& items);
    // The member's items whose status differs from the last one seen.
    QList<KitchenItemStatusChange> observeSenderQueue(const QList<KitchenOrderItem>& items,
                                                      const QString& userId);
    QList<KitchenItemStatusChange> observeSenderHistory(const QList<KitchenOrderItem>& items,
                                                        const QString& userId);

    bool hasSeenKitchenQueue() const { return m_hasSeenKitchenQueue; }
    bool hasSeenSenderQueue() const { return m_hasSeenSenderQueue; }
    bool hasSeenSenderHistory() const { return m_hasSeenSenderHistory; }

private:
    QList<KitchenItemStatusChange> observeSenderItems(const QList<KitchenOrderItem>& items,
                                                      const QString& userId, bool& seenFlag);

    bool m_hasSeenKitchenQueue = false;
    bool m_hasSeenSenderQueue = false;
    bool m_hasSeenSenderHistory = false;
    QSet<QString> m_seenItemIds;
    // One map for the queue and the history: an item ready in the queue and
    // then completed in the history is one change.
    QHash<QString, QString> m_lastStatusByItemId;
};

} // namespace quorvane
