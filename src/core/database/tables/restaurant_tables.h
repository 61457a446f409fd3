/*
 * Declares the types for a business's dining tables: the row, the companion used for writing, and
 * the tag struct that TableObject takes as its parameter. The column list itself is kept in the
 * source file, so a new column needs a member in both structs here and an entry there.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct RestaurantTable {
    QString id;
    QString businessId;
    QString name;
    qint64 tableNumber = 0;
    // Zero is just the C++ start value; a row inserted without a capacity gets 4 from the column
    // default.
    qint64 capacity = 0;
    bool isActive = false;
    QDateTime createdAt;
    QString syncStatus;

    QUORVANE_ROW_RECORD(RestaurantTable)
};

struct RestaurantTablesCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> name;
    Value<qint64> tableNumber;
    Value<qint64> capacity;
    Value<bool> isActive;
    Value<QDateTime> createdAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static RestaurantTablesCompanion insert(QString businessId, QString name, qint64 tableNumber,
                                            QDateTime createdAt) {
        // The table number is required but not covered by the unique constraint, which looks at
        // the name alone.
        RestaurantTablesCompanion companion;
        companion.businessId = std::move(businessId);
        companion.name = std::move(name);
        companion.tableNumber = std::move(tableNumber);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(RestaurantTablesCompanion)
};

struct RestaurantTables {
    using Row = RestaurantTable;
    using Companion = RestaurantTablesCompanion;
    static constexpr const char* sqlName = "restaurant_tables";
    static constexpr const char* rowName = "RestaurantTable";
    static constexpr const char* companionName = "RestaurantTablesCompanion";
    static constexpr const char* primaryKey = "id";
    // One business cannot have two tables called "Patio", while two businesses may each have one.
    static constexpr std::array<const char*, 1> constraints{"UNIQUE(business_id, name)"};
};

using RestaurantTablesTable = TableObject<RestaurantTables>;
extern template class TableObject<RestaurantTables>;

} // namespace quorvane
