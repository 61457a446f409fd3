#pragma once

#include "core/state/live_source.h"
#include "features/products/domain/product_repository.h"
#include "features/restaurant/domain/open_order_line_preview.h"
#include "features/restaurant/kitchen/domain/kitchen_order_item.h"
#include "features/restaurant/kitchen/domain/kitchen_repository.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/domain/sales_read_repository.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

// A business and, optionally, the staff member whose orders alone count.
using OpenOrdersKey = std::pair<QString, std::optional<QString>>;

// The live restaurant lists behind the order badges and the restaurant screens.
class RestaurantOrderProviders {
public:
    // Where the repositories come from; rebuilt signals a new database, which
    // restarts every live list over it.
    struct Repositories {
        std::function<std::shared_ptr<KitchenRepository>()> kitchen;
        std::function<std::shared_ptr<SalesReadRepository>()> sales;
        std::function<std::shared_ptr<ProductRepository>()> products;
        ChangeSignal* rebuilt = nullptr;
    };

    RestaurantOrderProviders(Repositories repositories, Scheduler& scheduler);
    RestaurantOrderProviders(const RestaurantOrderProviders&) = delete;
    RestaurantOrderProviders& operator=(const RestaurantOrderProviders&) = delete;

private:
    Repositories m_repositories; // before the families, whose starts read it

public:
    // The kitchen's items of a business that are not completed yet, all held.
    Family<QString, WindowedList<KitchenOrderItem>> kitchenQueueProvider;
    // The completed kitchen items of a business, newest sale first: the
    // newest of them, more on request.
    Family<QString, WindowedList<KitchenOrderItem>> kitchenHistoryProvider;
    // The open orders of a business, newest first; with a user id only the
    // orders that user took.
    Family<OpenOrdersKey, QList<SaleEntity>> openOrdersProvider;
    // The grouped lines of one order, active kitchen lines first, each list
    // worked out only after the one before.
    Family<QString, QList<OpenOrderLinePreview>> openOrderLinePreviewsProvider;
};

// The orders the user created; all of them without a user.
QList<SaleEntity> filterOpenOrdersForUser(const QList<SaleEntity>& orders,
                                          const std::optional<QString>& userId);

// The number of orders waiting in the kitchen: distinct sales among the items.
int kitchenOrderCount(const QList<KitchenOrderItem>& queue);

} // namespace quorvane
