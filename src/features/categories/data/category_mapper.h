/*
 * Pairs each field of the category entity with its column in the stored row, so that the
 * repository's reads share one conversion. A new entity field needs a pair here to be filled from
 * the database.
 */
#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/categories.h"
#include "features/categories/domain/category_entity.h"

namespace quorvane {

struct CategoryMapper : RowMapping<CategoryMapper, CategoryEntity, Category> {
    static constexpr std::tuple fields{
        mapField(&CategoryEntity::id, &Category::id),
        mapField(&CategoryEntity::businessId, &Category::businessId),
        mapField(&CategoryEntity::name, &Category::name),
        mapField(&CategoryEntity::iconName, &Category::iconName),
        mapField(&CategoryEntity::createdAt, &Category::createdAt),
    };
};

} // namespace quorvane
