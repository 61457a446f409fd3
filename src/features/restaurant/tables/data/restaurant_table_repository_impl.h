/*
 * Implements the table repository on top of the app database; the object holds nothing but a
 * reference to it, so all table data lives in the database.
 */
#pragma once

#include "features/restaurant/tables/domain/restaurant_table_repository.h"

namespace quorvane {

class AppDatabase;

class RestaurantTableRepositoryImpl : public RestaurantTableRepository {
public:
    explicit RestaurantTableRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    QFuture<QList<RestaurantTableEntity>> listActive(const QString& businessId) override;
    LiveSubscription watchActive(const QString& businessId, QObject* context,
                                 DataCallback<QList<RestaurantTableEntity>> onData,
                                 ErrorCallback onError = {}) override;
    QFuture<void> ensureDefaults(const QString& businessId) override;
    QFuture<QString> create(const QString& businessId, const QString& name) override;
    QFuture<void> rename(const QString& tableId, const QString& name) override;
    QFuture<void> remove(const QString& tableId) override;

private:
    // Not owned: the database must outlive this repository, as its methods all reach through this
    // reference.
    AppDatabase& m_db;
};

} // namespace quorvane
