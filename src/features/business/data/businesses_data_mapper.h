#pragma once

#include "core/database/tables/businesses.h"
#include "features/business/domain/business_entity.h"

namespace quorvane {

struct BusinessesDataMapper {
    // Field by field by name; the placeholder pairing code is carried as stored.
    static BusinessEntity toEntity(const BusinessesData& row);
};

} // namespace quorvane
