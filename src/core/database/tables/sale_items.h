#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct SaleItem {
    QString id;
    QString saleId;
    QString productId;
    qint64 quantity = 0;
    double price = 0.0;
    double total = 0.0;
    QString itemStatus;
    QString syncStatus;

    QUORVANE_ROW_RECORD(SaleItem)
};

struct SaleItemsCompanion {
    Value<QString> id;
    Value<QString> saleId;
    Value<QString> productId;
    Value<qint64> quantity;
    Value<double> price;
    Value<double> total;
    Value<QString> itemStatus;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static SaleItemsCompanion insert(QString saleId, QString productId, qint64 quantity, double price,
                                     double total) {
        SaleItemsCompanion companion;
        companion.saleId = std::move(saleId);
        companion.productId = std::move(productId);
        companion.quantity = std::move(quantity);
        companion.price = std::move(price);
        companion.total = std::move(total);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(SaleItemsCompanion)
};

struct SaleItems {
    using Row = SaleItem;
    using Companion = SaleItemsCompanion;
    static constexpr const char* sqlName = "sale_items";
    static constexpr const char* rowName = "SaleItem";
    static constexpr const char* companionName = "SaleItemsCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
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

using SaleItemsTable = TableObject<SaleItems>;

} // namespace quorvane
