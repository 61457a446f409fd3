/*
 * Groups kitchen items into one card per sale, works out card sizes from the page width and
 * advances an item by one status. The item's id is in the in-flight set from just before the write
 * until after it, and changed() follows both steps so that a view can show the item as busy.
 */
#include "features/restaurant/kitchen/presentation/kitchen_display_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/restaurant/kitchen/domain/kitchen_repository.h"

#include <QHash>
#include <QPointer>
#include <qcoro/qcorofuture.h>

namespace quorvane {

QList<KitchenOrderGroup> groupKitchenItemsBySale(const QList<KitchenOrderItem>& items) {
    QList<KitchenOrderGroup> groups;
    QHash<QString, qsizetype> indexOf;
    for (const KitchenOrderItem& item : items) {
        const auto found = indexOf.constFind(item.saleId);
        if (found != indexOf.cend()) {
            groups[*found].items.append(item);
            continue;
        }
        // The map holds positions, not pointers, because a growing list may move its groups.
        indexOf.insert(item.saleId, groups.size());
        groups.append({item.saleId, {item}});
    }
    return groups;
}

int kitchenColumnsFor(int width) {
    if (width >= 1100) return 3;
    if (width >= 700) return 2;
    return 1;
}

int kitchenCardWidth(int width, int columns) {
    // A width of 1100 with 3 columns gives (1100 - 32 - 32) / 3 = 345.
    return std::max(0, (width - 32 - (columns - 1) * 16) / std::max(1, columns));
}

bool kitchenHeaderIsCompact(int cardWidth) {
    return cardWidth < 480;
}

KitchenDisplayController::KitchenDisplayController(
    std::function<std::shared_ptr<KitchenRepository>()> repository, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository)) {}

QCoro::Task<void> KitchenDisplayController::advanceItem(QString businessId, KitchenOrderItem item) {
    const std::optional<QString> next = item.nextStatus();
    // A second request for an item whose write is still running ends here.
    if (!next || m_inFlight.contains(item.itemId)) co_return;
    m_inFlight.insert(item.itemId);
    emit changed();
    QPointer<KitchenDisplayController> self(this);
    std::optional<QString> error;
    try {
        QFuture<void> update = m_repository()->updateItemStatus(businessId, item.itemId, *next);
        co_await update;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // The controller may be deleted while the write runs, so members are touched again only after
    // this test.
    if (!self) co_return;
    if (error) emit updateFailed(*error);
    m_inFlight.remove(item.itemId);
    emit changed();
}

} // namespace quorvane

#include "moc_kitchen_display_controller.cpp"
