/*
 * Serves the dining tables of a business from the database: each call passes through the database
 * object to the table DAO and hands back a future or a live subscription. Rows become entities
 * through one field list, so the one-off read and the watch give the same shape. Names are trimmed
 * here before they are written, and adding a table is the only call here that opens a transaction
 * itself.
 */
#include "features/restaurant/tables/data/restaurant_table_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/restaurant_table_dao.h"
#include "core/database/sql/row_mapping.h"

namespace quorvane {

namespace {

// An entity field that is not paired with a column here keeps its default value after a read.
struct RestaurantTableMapper : RowMapping<RestaurantTableMapper, RestaurantTableEntity, RestaurantTable> {
    static constexpr std::tuple fields{
        mapField(&RestaurantTableEntity::id, &RestaurantTable::id),
        mapField(&RestaurantTableEntity::name, &RestaurantTable::name),
        mapField(&RestaurantTableEntity::tableNumber, &RestaurantTable::tableNumber),
    };
};

} // namespace

QFuture<QList<RestaurantTableEntity>> RestaurantTableRepositoryImpl::listActive(const QString& businessId) {
    const RestaurantTableDao* dao = &m_db.restaurantTableDao();
    // The id is captured by value, since the work may outlive the caller's reference.
    return m_db.run([dao, businessId](SqlConnection& c) {
        return RestaurantTableMapper::toEntities(dao->listActiveByBusiness(c, businessId));
    });
}

LiveSubscription RestaurantTableRepositoryImpl::watchActive(const QString& businessId, QObject* context,
                                                            DataCallback<QList<RestaurantTableEntity>> onData,
                                                            ErrorCallback onError) {
    const RestaurantTableDao* dao = &m_db.restaurantTableDao();
    // The query travels with the name of the table it reads; reading another table here would mean
    // naming it too.
    return m_db.watch(
        {m_db.restaurantTables().aliasName()},
        [dao, businessId](SqlConnection& c) {
            return RestaurantTableMapper::toEntities(dao->listActiveByBusiness(c, businessId));
        },
        context, std::move(onData), std::move(onError));
}

QFuture<void> RestaurantTableRepositoryImpl::ensureDefaults(const QString& businessId) {
    return m_db.async(&RestaurantTableDao::seedDefaultsForBusiness, businessId);
}

QFuture<QString> RestaurantTableRepositoryImpl::create(const QString& businessId, const QString& name) {
    AppDatabase* db = &m_db;
    // Number and insert in one transaction, so two additions never share a number.
    return m_db.transaction([db, businessId, name](SqlConnection& c) {
        const RestaurantTableDao& dao = db->restaurantTableDao();
        const QDateTime now = db->clock().now();
        const qint64 number = dao.nextTableNumber(c, businessId);
        return dao.insertRestaurantTable(
            c, RestaurantTablesCompanion::insert(businessId, name.trimmed(), number, now));
    });
}

QFuture<void> RestaurantTableRepositoryImpl::rename(const QString& tableId, const QString& name) {
    return m_db.async(&RestaurantTableDao::renameRestaurantTable, tableId, name.trimmed());
}

QFuture<void> RestaurantTableRepositoryImpl::remove(const QString& tableId) {
    return m_db.async(&RestaurantTableDao::deactivateRestaurantTable, tableId);
}

} // namespace quorvane
