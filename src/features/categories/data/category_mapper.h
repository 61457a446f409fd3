#pragma once

#include "core/database/tables/categories.h"
#include "features/categories/domain/category_entity.h"

namespace quorvane {

struct CategoryMapper {
    static CategoryEntity toEntity(const Category& row) {
        return {row.id, row.businessId, row.name, row.iconName, row.createdAt};
    }
};

} // namespace quorvane
