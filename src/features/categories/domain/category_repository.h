#pragma once

#include "core/state/live_source.h"
#include "features/categories/domain/category_entity.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace quorvane {

class CategoryRepository {
public:
    virtual ~CategoryRepository() = default;

    // The business's categories, in stored order; delivered to context's
    // thread now and after every change to the categories.
    virtual LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                             DataCallback<QList<CategoryEntity>> onData,
                                             ErrorCallback onError = {}) = 0;
    virtual QFuture<QList<CategoryEntity>> listByBusiness(const QString& businessId) = 0;
    // The entity's id is ignored; returns the new id.
    virtual QFuture<QString> create(const CategoryEntity& entity) = 0;
    virtual QFuture<void> update(const CategoryEntity& entity) = 0;
    // Deletes the category, queues its deletion for sync and leaves its
    // products without a category; an unknown id does nothing.
    virtual QFuture<void> remove(const QString& categoryId) = 0;
};

} // namespace quorvane
