#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct Product {
    QString id;
    QString businessId;
    QString name;
    std::optional<QString> description;
    double price = 0.0;
    double costPrice = 0.0;
    qint64 stockQty = 0;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> image;
    std::optional<QString> categoryId;
    bool isAvailable = false;
    bool isService = false;
    bool tracksStock = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString syncStatus;

    QUORVANE_ROW_RECORD(Product)
};

struct ProductsCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> name;
    Value<std::optional<QString>> description;
    Value<double> price;
    Value<double> costPrice;
    Value<qint64> stockQty;
    Value<std::optional<QString>> sku;
    Value<std::optional<QString>> barcode;
    Value<std::optional<QString>> image;
    Value<std::optional<QString>> categoryId;
    Value<bool> isAvailable;
    Value<bool> isService;
    Value<bool> tracksStock;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static ProductsCompanion insert(QString businessId, QString name, double price, QDateTime createdAt,
                                    QDateTime updatedAt) {
        ProductsCompanion companion;
        companion.businessId = std::move(businessId);
        companion.name = std::move(name);
        companion.price = std::move(price);
        companion.createdAt = std::move(createdAt);
        companion.updatedAt = std::move(updatedAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(ProductsCompanion)
};

struct Products {
    using Row = Product;
    using Companion = ProductsCompanion;
    static constexpr const char* sqlName = "products";
    static constexpr const char* rowName = "Product";
    static constexpr const char* companionName = "ProductsCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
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

using ProductsTable = TableObject<Products>;

} // namespace quorvane
