/*
 * Maps the categories table to Category and its companion; a category belongs to one business and
 * has "restaurant" as its default icon name.
 */
#include "core/database/tables/categories.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<Categories> {
    using Row = Categories::Row;
    using Companion = Categories::Companion;
    // Deleting a business cascades to its categories, whereas deleting a category keeps the
    // products that point at it and sets their category_id to NULL.
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("name", "name", &Row::name, &Companion::name),
        col::text("icon_name", "iconName", &Row::iconName, &Companion::iconName)
            .withDefault(sqlDefault::text("restaurant")),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

QUORVANE_DEFINE_TABLE(Categories)

} // namespace quorvane
