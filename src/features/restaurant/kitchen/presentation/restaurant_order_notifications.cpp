/*
 * Turns deliveries from the kitchen queue and history into a sound and a snack bar message. The
 * staff role picks the path: kitchen staff are told of arrivals in the queue, others of status
 * changes to items they sent, in the queue or the history. Each settled delivery goes through the
 * tracker, which drops what is already known, and what remains becomes one alert. The constructor
 * subscribes first and then feeds in the lists already held.
 */
#include "features/restaurant/kitchen/presentation/restaurant_order_notifications.h"

#include "core/widgets/app_snack_bar.h"
#include "features/restaurant/kitchen/domain/kitchen_item_status.h"
#include "l10n/widget_texts.h"

#include <QVBoxLayout>

#include <chrono>

namespace quorvane {

namespace {

// A list the source has just settled on; loading and failed states carry none.
const WindowedList<KitchenOrderItem>* settledList(const AsyncValue<WindowedList<KitchenOrderItem>>& value) {
    // Any value still held during a reload or after an error is passed over too, so old rows are
    // not compared as if they were fresh.
    return value.isLoading() || value.hasError() ? nullptr : value.valueOrNull();
}

// What a delivery asks to compare: the items its change touched, or every
// held item when it was read whole (or is the baseline).
const QList<KitchenOrderItem>& touched(const WindowedList<KitchenOrderItem>& list, bool baseline = false) {
    // Returns a reference into the given list, so the result must be used while that list lives.
    return baseline || list.reread ? list.rows : list.changed;
}

// A status that matches none of the three cases is worded as completed.
QString statusLabel(const QString& status, const AppLocalizations& texts) {
    if (status == KitchenItemStatus::preparing) return texts.kitchenStatusPreparing();
    if (status == KitchenItemStatus::ready) return texts.kitchenStatusReady();
    if (status == KitchenItemStatus::statusNew) return texts.kitchenStatusNew();
    return texts.kitchenStatusCompleted();
}

} // namespace

RestaurantOrderNotifications::RestaurantOrderNotifications(Sources sources, QString businessId,
                                                           StaffEntity staff, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_alertSound(std::move(sources.alertSound))
    , m_businessId(std::move(businessId))
    , m_staff(std::move(staff))
    , m_child(child) {
    setObjectName(QStringLiteral("restaurantOrderNotifications"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);

    const bool kitchen = m_staff.role == StaffRole::kitchen;
    // If the queue has not settled by the end of the constructor, its first settled delivery goes
    // through this callback and becomes the silent first list.
    m_queue = sources.queue.watch(m_businessId, [this](const auto& value) {
        if (const auto* list = settledList(value)) onQueue(touched(*list));
    });
    // Kitchen staff get no history watch, as completed items are no news to them; m_history then
    // stays empty and is tested before use below.
    if (!kitchen) {
        m_history = sources.history.watch(m_businessId, [this](const auto& value) {
            if (const auto* list = settledList(value)) onHistory(touched(*list));
        });
    }
    // A list the source already holds is the baseline, so items that arrive
    // before the next change are still announced.
    if (const auto* list = settledList(m_queue.value())) onQueue(touched(*list, true));
    if (m_history) {
        if (const auto* list = settledList(m_history.value())) onHistory(touched(*list, true));
    }
}

void RestaurantOrderNotifications::onQueue(const QList<KitchenOrderItem>& items) {
    if (m_staff.role == StaffRole::kitchen) {
        const QList<KitchenOrderItem> arrivals = m_tracker.observeKitchenQueue(items);
        if (!arrivals.isEmpty()) showKitchenArrivals(arrivals);
        return;
    }
    // The tracker matches the sender by staff id, so items sent by other members raise nothing
    // here.
    const QList<KitchenItemStatusChange> changes = m_tracker.observeSenderQueue(items, m_staff.id);
    if (!changes.isEmpty()) showStatusChanges(changes);
}

void RestaurantOrderNotifications::onHistory(const QList<KitchenOrderItem>& items) {
    if (m_staff.role == StaffRole::kitchen) return;
    const QList<KitchenItemStatusChange> changes = m_tracker.observeSenderHistory(items, m_staff.id);
    if (!changes.isEmpty()) showStatusChanges(changes);
}

void RestaurantOrderNotifications::showKitchenArrivals(const QList<KitchenOrderItem>& arrivals) {
    const AppLocalizations texts = textsFor(this);
    // One arrival is named with its quantity; several are only counted, so three new items give
    // one message saying 3 and not three messages. The count is of items, not of their quantities.
    if (arrivals.size() == 1) {
        alert(texts.kitchenNewItemNotification(arrivals.first().productName, arrivals.first().quantity));
        return;
    }
    alert(texts.kitchenNewItemsNotification(arrivals.size()));
}

void RestaurantOrderNotifications::showStatusChanges(const QList<KitchenItemStatusChange>& changes) {
    const AppLocalizations texts = textsFor(this);
    // As with arrivals, a single change names the product and its new status, and several changes
    // share one counted message.
    if (changes.size() == 1) {
        const KitchenOrderItem& item = changes.first().item;
        alert(texts.kitchenItemStatusNotification(item.productName, statusLabel(item.status, texts)));
        return;
    }
    alert(texts.kitchenItemsStatusNotification(changes.size()));
}

void RestaurantOrderNotifications::alert(const QString& text) {
    // The sound callback comes from outside, so whatever it throws is stopped here and does not
    // reach the source that delivered the list.
    try {
        if (m_alertSound) m_alertSound();
    } catch (...) {
        // An alert without sound still shows its message.
    }
    AppSnackBar::info(this, text, std::chrono::seconds(5));
}

} // namespace quorvane

#include "moc_restaurant_order_notifications.cpp"
