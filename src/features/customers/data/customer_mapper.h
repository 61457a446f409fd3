#pragma once

#include "core/database/tables/customers.h"
#include "features/customers/domain/customer_entity.h"

namespace quorvane {

struct CustomerMapper {
    static CustomerEntity toEntity(const Customer& row);
};

} // namespace quorvane
