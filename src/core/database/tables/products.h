/*
 * Describes the products table to the shared table code. One struct carries a full row, a second
 * carries the values for a write, and a tag struct ties both to the SQL name and the primary key.
 * A write starts at insert(), which fills the required entries and leaves the others to the
 * caller.
 */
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
    // An std::optional member stands for a column that may be NULL, so a missing description stays
    // distinct from an empty one.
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
    // The inner optional is the SQL NULL, the outer Value the companion's entry: clearing a
    // description differs from not giving one.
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
        // Entries not assigned here, such as id, costPrice and stockQty, stay as default
        // construction left them.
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
};

using ProductsTable = TableObject<Products>;
// Stops each includer from instantiating the class itself; one source file has to supply the
// explicit instantiation, or linking fails.
extern template class TableObject<Products>;

} // namespace quorvane
