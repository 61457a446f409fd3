/*
 * Lists the columns of stock_adjustments with their members, default and foreign keys, and defines
 * the table from that list.
 */
#include "core/database/tables/stock_adjustments.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<StockAdjustments> {
    using Row = StockAdjustments::Row;
    using Companion = StockAdjustments::Companion;
    // A product with adjustments cannot be deleted, whereas deleting the staff user keeps the
    // adjustment and sets user_id to NULL. Nothing marks note and user_id as nullable in this
    // list; their std::optional members do that. The sync status starts as "pending" unless the
    // caller sets it.
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("product_id", "productId", &Row::productId, &Companion::productId)
            .withConstraint("REFERENCES products (id) ON DELETE RESTRICT"),
        col::integer("quantity_delta", "quantityDelta", &Row::quantityDelta, &Companion::quantityDelta),
        col::text("reason_code", "reasonCode", &Row::reasonCode, &Companion::reasonCode),
        col::text("note", "note", &Row::note, &Companion::note),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::text("user_id", "userId", &Row::userId, &Companion::userId)
            .withConstraint("REFERENCES staff_users (id) ON DELETE SET NULL"),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

QUORVANE_DEFINE_TABLE(StockAdjustments)

} // namespace quorvane
