/*
 * Models a category of one business: Category is the complete row, CategoriesCompanion the entries
 * to write, and Categories the names and key that TableObject<Categories> is built on. A field
 * added to the row also needs a companion entry and a column in the matching .cpp.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct Category {
    QString id;
    QString businessId;
    QString name;
    QString iconName;
    QDateTime createdAt;
    QString syncStatus;

    QUORVANE_ROW_RECORD(Category)
};

struct CategoriesCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> name;
    Value<QString> iconName;
    Value<QDateTime> createdAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static CategoriesCompanion insert(QString businessId, QString name, QDateTime createdAt) {
        // Each assignment goes through Value's converting constructor, which marks the entry
        // present, so even an empty name counts as given.
        CategoriesCompanion companion;
        companion.businessId = std::move(businessId);
        companion.name = std::move(name);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(CategoriesCompanion)
};

struct Categories {
    using Row = Category;
    using Companion = CategoriesCompanion;
    static constexpr const char* sqlName = "categories";
    static constexpr const char* rowName = "Category";
    static constexpr const char* companionName = "CategoriesCompanion";
    static constexpr const char* primaryKey = "id";
    // No UNIQUE rule here: one business can hold two categories with the same name.
    static constexpr std::array<const char*, 0> constraints{};
};

using CategoriesTable = TableObject<Categories>;
extern template class TableObject<Categories>;

} // namespace quorvane
