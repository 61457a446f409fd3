#include "features/restaurant/restaurant_order_providers.h"

#include <QSet>

namespace quorvane {

RestaurantOrderProviders::RestaurantOrderProviders(Repositories repositories, Scheduler& scheduler)
    : m_repositories(std::move(repositories))
    , kitchenQueueProvider(
          QStringLiteral("kitchenQueueProvider"),
          [this](const QString& businessId, LiveSink<QList<KitchenOrderItem>> sink) -> LiveSubscription {
              if (m_repositories.rebuilt) sink.dependsOn(*m_repositories.rebuilt);
              auto repository = m_repositories.kitchen();
              auto subscription = repository->watchItems(businessId, false, sink.context(),
                                                         sink.dataCallback(), sink.errorCallback());
              // The watch ends before the repository goes.
              return LiveSubscription(std::make_pair(std::move(repository), std::move(subscription)));
          },
          scheduler)
    , openOrdersProvider(
          QStringLiteral("openOrdersProvider"),
          [this](const OpenOrdersKey& key, LiveSink<QList<SaleEntity>> sink) -> LiveSubscription {
              if (m_repositories.rebuilt) sink.dependsOn(*m_repositories.rebuilt);
              auto repository = m_repositories.sales();
              const std::optional<QString> userId = key.second;
              auto subscription = repository->watchOpenOrdersForBusiness(
                  key.first, sink.context(),
                  [sink, userId](const QList<SaleEntity>& orders) {
                      if (!userId) {
                          sink.data(orders);
                          return;
                      }
                      QList<SaleEntity> own;
                      for (const SaleEntity& order : orders) {
                          if (order.userId == userId) own.append(order);
                      }
                      sink.data(std::move(own));
                  },
                  sink.errorCallback());
              return LiveSubscription(std::make_pair(std::move(repository), std::move(subscription)));
          },
          scheduler) {}

int kitchenOrderCount(const QList<KitchenOrderItem>& queue) {
    QSet<QString> sales;
    for (const KitchenOrderItem& item : queue)
        sales.insert(item.saleId);
    return int(sales.size());
}

} // namespace quorvane
