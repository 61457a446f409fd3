#pragma once

#include "core/database/tables/payment_methods.h"
#include "features/payments/domain/payment_method_entity.h"

namespace quorvane {

struct PaymentMethodMapper {
    static PaymentMethodEntity toEntity(const PaymentMethod& row) {
        return {row.id, row.businessId, row.name, row.sortOrder, row.deletedAt};
    }
};

} // namespace quorvane
