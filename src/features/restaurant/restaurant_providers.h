#pragma once

#include "core/state/provider_def.h"
#include "features/restaurant/restaurant_order_providers.h"

#include <QList>
#include <QString>

namespace quorvane {

// The kitchen's items of a business that are not completed yet.
extern const FamilyDef<QString, WindowedList<KitchenOrderItem>> kitchenQueueProvider;
// The completed kitchen items of a business, newest sale first: the newest
// of them, more on request.
extern const FamilyDef<QString, WindowedList<KitchenOrderItem>> kitchenHistoryProvider;
// The open orders of a business, newest first; with a user id only the
// orders that user took.
extern const FamilyDef<OpenOrdersKey, QList<SaleEntity>> openOrdersProvider;
// The grouped lines of one order with their kitchen statuses.
extern const FamilyDef<QString, QList<OpenOrderLinePreview>> openOrderLinePreviewsProvider;

} // namespace quorvane
