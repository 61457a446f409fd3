#pragma once

#include "core/state/live_source.h"
#include "features/restaurant/tables/domain/restaurant_table_entity.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace quorvane {

class RestaurantTableRepository {
public:
    virtual ~RestaurantTableRepository() = default;

    // Active tables by number, then name.
    virtual QFuture<QList<RestaurantTableEntity>> listActive(const QString& businessId) = 0;
    virtual LiveSubscription watchActive(const QString& businessId, QObject* context,
                                         DataCallback<QList<RestaurantTableEntity>> onData,
                                         ErrorCallback onError = {}) = 0;
    virtual QFuture<void> ensureDefaults(const QString& businessId) = 0;
    // Adds the trimmed name after every existing number, or brings back a
    // removed table of that name; a name an active table has fails.
    virtual QFuture<QString> create(const QString& businessId, const QString& name) = 0;
    virtual QFuture<void> rename(const QString& tableId, const QString& name) = 0;
    virtual QFuture<void> remove(const QString& tableId) = 0;
};

} // namespace quorvane
