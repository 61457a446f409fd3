/*
 * Binds each column of restaurant_tables to its member in the row and in the companion, together
 * with its default or foreign key, and then defines the table from that list.
 */
#include "core/database/tables/restaurant_tables.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<RestaurantTables> {
    using Row = RestaurantTables::Row;
    using Companion = RestaurantTables::Companion;
    // insert() leaves out id, capacity, isActive and syncStatus, and this list fills the gap: a
    // generated UUID, 4, true and "pending". Deleting a business also deletes its dining tables
    // through the cascade.
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("name", "name", &Row::name, &Companion::name),
        col::integer("table_number", "tableNumber", &Row::tableNumber, &Companion::tableNumber),
        col::integer("capacity", "capacity", &Row::capacity, &Companion::capacity)
            .withDefault(sqlDefault::integer(4)),
        col::boolean("is_active", "isActive", &Row::isActive, &Companion::isActive)
            .withDefault(sqlDefault::boolean(true)),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

QUORVANE_DEFINE_TABLE(RestaurantTables)

} // namespace quorvane
