/*
 * Maps the products table to its row and companion types. A product belongs to one business and
 * may point to a category, and its stock, pricing and availability columns mostly fall back to
 * schema defaults.
 */
#include "core/database/tables/products.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<Products> {
    using Row = Products::Row;
    using Companion = Products::Companion;
    // The two foreign keys act differently: deleting the business deletes the product, while
    // deleting the category only sets category_id to NULL, so that column has to accept NULL.
    // price has no default, whereas cost_price falls back to 0. The flags default independently: a
    // companion that sets only isService to true still leaves tracks_stock at its default of true,
    // so a service without stock needs tracksStock set to false as well.
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("name", "name", &Row::name, &Companion::name),
        col::text("description", "description", &Row::description, &Companion::description),
        col::money("price", "price", &Row::price, &Companion::price),
        col::money("cost_price", "costPrice", &Row::costPrice, &Companion::costPrice)
            .withDefault(sqlDefault::integer(0)),
        col::integer("stock_qty", "stockQty", &Row::stockQty, &Companion::stockQty)
            .withDefault(sqlDefault::integer(0)),
        col::text("sku", "sku", &Row::sku, &Companion::sku),
        col::text("barcode", "barcode", &Row::barcode, &Companion::barcode),
        col::text("image", "image", &Row::image, &Companion::image),
        col::text("category_id", "categoryId", &Row::categoryId, &Companion::categoryId)
            .withConstraint("REFERENCES categories (id) ON DELETE SET NULL"),
        col::boolean("is_available", "isAvailable", &Row::isAvailable, &Companion::isAvailable)
            .withDefault(sqlDefault::boolean(true)),
        col::boolean("is_service", "isService", &Row::isService, &Companion::isService)
            .withDefault(sqlDefault::boolean(false)),
        col::boolean("tracks_stock", "tracksStock", &Row::tracksStock, &Companion::tracksStock)
            .withDefault(sqlDefault::boolean(true)),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::dateTime("updated_at", "updatedAt", &Row::updatedAt, &Companion::updatedAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

QUORVANE_DEFINE_TABLE(Products)

} // namespace quorvane
