#pragma once

#include "features/restaurant/kitchen/domain/kitchen_repository.h"

namespace quorvane {

class AppDatabase;
class SqlConnection;

// The kitchen repository straight over the sale item, sale, product and
// staff tables.
class KitchenRepositoryImpl : public KitchenRepository {
public:
    explicit KitchenRepositoryImpl(AppDatabase& database, int historyPage = defaultHistoryPage)
        : m_database(database)
        , m_historyPage(historyPage) {}

    // The completed items held at first, and added each time more are asked for.
    static constexpr int defaultHistoryPage = 200;

    LiveSubscription watchItems(const QString& businessId, bool completed, QObject* context,
                                DataCallback<WindowedList<KitchenOrderItem>> onData,
                                ErrorCallback onError = {}) override;
    QFuture<void> updateItemStatus(const QString& businessId, const QString& itemId,
                                   const QString& status) override;

    // The whole list behind watchItems, on the worker.
    static QList<KitchenOrderItem> listItems(SqlConnection& connection, const QString& businessId,
                                             bool completed);

private:
    AppDatabase& m_database;
    int m_historyPage;
};

} // namespace quorvane
