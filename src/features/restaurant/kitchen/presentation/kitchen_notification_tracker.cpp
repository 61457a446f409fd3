/*
 * Compares successive kitchen lists with what was seen before and returns only what is new.
 * Arrivals are judged by item id, the sender's changes by last known status. Both sender methods
 * share one status map but keep separate first-list flags, so each list has its own silent start.
 */
#include "features/restaurant/kitchen/presentation/kitchen_notification_tracker.h"

namespace quorvane {

QList<KitchenOrderItem>
KitchenNotificationTracker::observeKitchenQueue(const QList<KitchenOrderItem>& items) {
    QList<KitchenOrderItem> arrivals;
    if (m_hasSeenKitchenQueue) {
        for (const KitchenOrderItem& item : items) {
            if (!m_seenItemIds.contains(item.itemId)) arrivals.append(item);
        }
    }
    m_hasSeenKitchenQueue = true;
    // Ids are recorded only after the comparison; recorded earlier, no item would count as an
    // arrival.
    for (const KitchenOrderItem& item : items)
        m_seenItemIds.insert(item.itemId);
    return arrivals;
}

QList<KitchenItemStatusChange>
KitchenNotificationTracker::observeSenderQueue(const QList<KitchenOrderItem>& items, const QString& userId) {
    return observeSenderItems(items, userId, m_hasSeenSenderQueue);
}

QList<KitchenItemStatusChange>
KitchenNotificationTracker::observeSenderHistory(const QList<KitchenOrderItem>& items,
                                                 const QString& userId) {
    return observeSenderItems(items, userId, m_hasSeenSenderHistory);
}

QList<KitchenItemStatusChange>
KitchenNotificationTracker::observeSenderItems(const QList<KitchenOrderItem>& items, const QString& userId,
                                               bool& seenFlag) {
    QList<KitchenItemStatusChange> changes;
    for (const KitchenOrderItem& item : items) {
        if (item.senderUserId != userId) continue;
        const auto previous = m_lastStatusByItemId.constFind(item.itemId);
        // An item not met before is recorded without a change. One seen as preparing and now ready
        // is reported, unless this kind of list is on its first pass.
        if (seenFlag && previous != m_lastStatusByItemId.cend() && *previous != item.status)
            changes.append({item});
        m_lastStatusByItemId.insert(item.itemId, item.status);
    }
    seenFlag = true;
    return changes;
}

} // namespace quorvane
