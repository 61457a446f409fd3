/*
 * Turns repository watches into live lists keyed by business or sale. Each start asks for its
 * repository, subscribes with the sink's context and callbacks, and returns a subscription owning
 * both, so that dropping it ends the watch. Kitchen items go straight to the sink, open orders
 * pass through the user filter, and order lines go through a queue that groups them and looks up
 * product names. Where a rebuild signal is set, a start ties its sink to it before subscribing.
 */
#include "features/restaurant/restaurant_order_providers.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/sales/domain/sale_item_group.h"

#include <QSet>

#include <optional>
#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// Keeps a reference to the repositories, not a copy, so the argument has to outlive the family
// that runs this start.
Family<QString, WindowedList<KitchenOrderItem>>::Start
kitchenItems(const RestaurantOrderProviders::Repositories& from, bool completed) {
    return [&from, completed](const QString& businessId,
                              LiveSink<WindowedList<KitchenOrderItem>> sink) -> LiveSubscription {
        if (from.rebuilt) sink.dependsOn(*from.rebuilt);
        auto repository = from.kitchen();
        auto subscription = repository->watchItems(businessId, completed, sink.context(), sink.dataCallback(),
                                                   sink.errorCallback());
        // The watch ends before the repository goes.
        return LiveSubscription(std::make_pair(std::move(repository), std::move(subscription)));
    };
}

// Turns each item list of an order into its previews, strictly in the order
// the lists came; the product lookups of one list run side by side.
class PreviewPipeline : public std::enable_shared_from_this<PreviewPipeline> {
public:
    PreviewPipeline(std::shared_ptr<ProductRepository> products, LiveSink<QList<OpenOrderLinePreview>> sink)
        : m_products(std::move(products))
        , m_sink(std::move(sink)) {}

    void push(const QList<SaleItemEntity>& items) {
        // Any order written reads every watched order's lines again: the
        // same lines keep the previews their card shows.
        if (m_last == items) return;
        // This is the last list queued, not the last published: lists A, B, A all run, while A, A
        // runs once.
        m_last = items;
        m_pending.append(items);
        if (!m_running) next();
    }

private:
    void next() {
        if (m_pending.isEmpty()) {
            m_running = false;
            return;
        }
        // Set before the work starts: the coroutine runs at once and may finish without
        // suspending, calling next() and clearing the flag. Set afterwards, it would stay true and
        // no later list would start.
        m_running = true;
        spawnGuarded(work(shared_from_this(), m_pending.takeFirst()));
    }

    // Static with its own shared pointer, so the pipeline survives a suspended lookup even after
    // the subscription is dropped; the items are a copy for the same reason.
    static QCoro::Task<void> work(std::shared_ptr<PreviewPipeline> self, QList<SaleItemEntity> items) {
        try {
            const QList<SaleItemGroup> groups = groupSaleItemsForDisplay(items, true);
            QList<QFuture<std::optional<ProductEntity>>> lookups;
            for (const SaleItemGroup& group : groups)
                lookups.append(self->m_products->getById(group.productId()));
            QList<OpenOrderLinePreview> previews;
            for (qsizetype i = 0; i < groups.size(); ++i) {
                QFuture<std::optional<ProductEntity>> lookup = lookups[i];
                const std::optional<ProductEntity> product = co_await lookup;
                previews.append({product ? product->name : groups[i].productId(), groups[i].quantity(),
                                 groups[i].statusQuantities()});
            }
            self->m_sink.data(std::move(previews));
        } catch (...) {
            // One failed lookup gives up the whole list's previews; the error goes out instead and
            // the queue still moves on.
            self->m_sink.error(std::current_exception());
        }
        self->next();
    }

    std::shared_ptr<ProductRepository> m_products;
    LiveSink<QList<OpenOrderLinePreview>> m_sink;
    QList<QList<SaleItemEntity>> m_pending;
    // Unset until the first push, so an empty first list still counts as new.
    std::optional<QList<SaleItemEntity>> m_last;
    bool m_running = false;
};

} // namespace

QList<SaleEntity> filterOpenOrdersForUser(const QList<SaleEntity>& orders,
                                          const std::optional<QString>& userId) {
    if (!userId) return orders;
    QList<SaleEntity> own;
    for (const SaleEntity& order : orders) {
        if (order.userId == userId) own.append(order);
    }
    return own;
}

// The kitchen starts are given the member, as the parameter has already been moved from and ends
// with the constructor.
RestaurantOrderProviders::RestaurantOrderProviders(Repositories repositories, Scheduler& scheduler)
    : m_repositories(std::move(repositories))
    , kitchenQueueProvider(QStringLiteral("kitchenQueueProvider"), kitchenItems(m_repositories, false),
                           scheduler)
    , kitchenHistoryProvider(QStringLiteral("kitchenHistoryProvider"), kitchenItems(m_repositories, true),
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
                      sink.data(filterOpenOrdersForUser(orders, userId));
                  },
                  sink.errorCallback());
              return LiveSubscription(std::make_pair(std::move(repository), std::move(subscription)));
          },
          scheduler)
    , openOrderLinePreviewsProvider(
          QStringLiteral("openOrderLinePreviewsProvider"),
          [this](const QString& saleId, LiveSink<QList<OpenOrderLinePreview>> sink) -> LiveSubscription {
              if (m_repositories.rebuilt) sink.dependsOn(*m_repositories.rebuilt);
              auto sales = m_repositories.sales();
              // A restart gets a new pipeline with nothing remembered, so its first list is worked
              // out even when unchanged.
              auto pipeline = std::make_shared<PreviewPipeline>(m_repositories.products(), sink);
              auto subscription = sales->watchItemsForSale(
                  saleId, sink.context(),
                  [pipeline](const QList<SaleItemEntity>& items) { pipeline->push(items); },
                  sink.errorCallback());
              // Pair members are destroyed last to first: the subscription, then the pipeline,
              // then the repository.
              return LiveSubscription(std::make_pair(
                  std::move(sales), std::make_pair(std::move(pipeline), std::move(subscription))));
          },
          scheduler) {}

int kitchenOrderCount(const QList<KitchenOrderItem>& queue) {
    // Items of sales 7, 7 and 9 count as 2; an empty queue gives 0.
    QSet<QString> sales;
    for (const KitchenOrderItem& item : queue)
        sales.insert(item.saleId);
    return int(sales.size());
}

} // namespace quorvane
