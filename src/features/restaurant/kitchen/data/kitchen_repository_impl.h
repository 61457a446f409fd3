#pragma once

#include "features/restaurant/kitchen/domain/kitchen_repository.h"

namespace quorvane {

class AppDatabase;
class SqlConnection;

// The kitchen repository straight over the sale item, sale, product and
// staff tables.
class KitchenRepositoryImpl : public KitchenRepository {
public:
    explicit KitchenRepositoryImpl(AppDatabase& database)
        : m_database(database) {}

    LiveSubscription watchItems(const QString& businessId, bool completed, QObject* context,
                                DataCallback<QList<KitchenOrderItem>> onData,
                                ErrorCallback onError = {}) override;
    QFuture<void> updateItemStatus(const QString& businessId, const QString& itemId,
                                   const QString& status) override;

    // The query behind watchItems, on the worker.
    static QList<KitchenOrderItem> listItems(SqlConnection& connection, const QString& businessId,
                                             bool completed);

private:
    AppDatabase& m_database;
};

} // namespace quorvane
