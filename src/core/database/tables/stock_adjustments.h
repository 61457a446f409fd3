/*
 * Declares a log of stock changes, where each row holds a signed change for one product with a
 * reason code and, if known, a note and the user. As with the other tables, a row struct, a
 * companion and a tag struct work together, and insert() takes the required values.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct StockAdjustment {
    QString id;
    QString businessId;
    QString productId;
    // A difference, not a new stock level: going from 10 pieces to 7 is -3. Writing the row does
    // not by itself change the product's stockQty.
    qint64 quantityDelta = 0;
    QString reasonCode;
    std::optional<QString> note;
    QDateTime createdAt;
    std::optional<QString> userId;
    QString syncStatus;

    QUORVANE_ROW_RECORD(StockAdjustment)
};

struct StockAdjustmentsCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> productId;
    Value<qint64> quantityDelta;
    Value<QString> reasonCode;
    Value<std::optional<QString>> note;
    Value<QDateTime> createdAt;
    Value<std::optional<QString>> userId;
    Value<QString> syncStatus;
    // Has no member in the row struct and no entry in the column list.
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static StockAdjustmentsCompanion insert(QString businessId, QString productId, qint64 quantityDelta,
                                            QString reasonCode, QDateTime createdAt) {
        // note and userId are left open here; set them on the result when they are known,
        // otherwise the row has neither.
        StockAdjustmentsCompanion companion;
        companion.businessId = std::move(businessId);
        companion.productId = std::move(productId);
        companion.quantityDelta = std::move(quantityDelta);
        companion.reasonCode = std::move(reasonCode);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(StockAdjustmentsCompanion)
};

struct StockAdjustments {
    using Row = StockAdjustment;
    using Companion = StockAdjustmentsCompanion;
    static constexpr const char* sqlName = "stock_adjustments";
    static constexpr const char* rowName = "StockAdjustment";
    static constexpr const char* companionName = "StockAdjustmentsCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
};

using StockAdjustmentsTable = TableObject<StockAdjustments>;
extern template class TableObject<StockAdjustments>;

} // namespace quorvane
