#pragma once

#include "core/state/live_source.h"
#include "core/state/windowed_list.h"
#include "features/restaurant/kitchen/domain/kitchen_order_item.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace quorvane {

// The kitchen's view of the sale items of a business.
class KitchenRepository {
public:
    virtual ~KitchenRepository() = default;

    // completed = false: the queue, every item not yet completed, oldest sale
    // first, held whole. completed = true: the history, newest sale first,
    // held as a window of the newest items that grows on request. Delivered
    // at once and after each change to the items, sales, products or staff,
    // on the context's thread, with the items that change touched.
    virtual LiveSubscription watchItems(const QString& businessId, bool completed, QObject* context,
                                        DataCallback<WindowedList<KitchenOrderItem>> onData,
                                        ErrorCallback onError = {}) = 0;

    // Moves an item forward (skipping steps is allowed). Fails with
    // InvalidArgumentException for an unknown status and StateException when
    // the item is not in the business or the move would go backwards. A move
    // to the status the item already has writes nothing.
    virtual QFuture<void> updateItemStatus(const QString& businessId, const QString& itemId,
                                           const QString& status) = 0;
};

} // namespace quorvane
