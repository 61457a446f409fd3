/*
 * Lists the columns of sale_items with their members, defaults and foreign keys, and defines the
 * table from that list.
 */
#include "core/database/tables/sale_items.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<SaleItems> {
    using Row = SaleItems::Row;
    using Companion = SaleItems::Companion;
    // The two references act differently on delete: removing a sale removes its items, but a
    // product that is still named by an item cannot be removed. Without an explicit value,
    // itemStatus becomes "completed" and syncStatus "pending".
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("sale_id", "saleId", &Row::saleId, &Companion::saleId)
            .withConstraint("REFERENCES sales (id) ON DELETE CASCADE"),
        col::text("product_id", "productId", &Row::productId, &Companion::productId)
            .withConstraint("REFERENCES products (id) ON DELETE RESTRICT"),
        col::integer("quantity", "quantity", &Row::quantity, &Companion::quantity),
        col::money("price", "price", &Row::price, &Companion::price),
        col::money("total", "total", &Row::total, &Companion::total),
        col::text("item_status", "itemStatus", &Row::itemStatus, &Companion::itemStatus)
            .withDefault(sqlDefault::text("completed")),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

QUORVANE_DEFINE_TABLE(SaleItems)

} // namespace quorvane
