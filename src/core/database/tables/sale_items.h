/*
 * Declares one line of a sale: a product, how many of it, and the amounts charged. SaleItem is the
 * row, SaleItemsCompanion collects the values for a write, and SaleItems names both for the shared
 * table code.
 */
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
    // Stored as its own column, not computed from quantity and price. For 3 pieces at 2.5 the
    // caller has to pass the total, 7.5 if nothing is taken off, and must update it when either
    // factor changes.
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
        // The id is left open, since the column list generates a UUID for it.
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
};

using SaleItemsTable = TableObject<SaleItems>;
extern template class TableObject<SaleItems>;

} // namespace quorvane
