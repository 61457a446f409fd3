/*
 * Pairs the fields of the payment method entity with those of its database row, so that the shared
 * RowMapping base can convert between them. The repository gets toEntity and toEntities from that
 * base.
 */
#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/payment_methods.h"
#include "features/payments/domain/payment_method_entity.h"

namespace quorvane {

struct PaymentMethodMapper : RowMapping<PaymentMethodMapper, PaymentMethodEntity, PaymentMethod> {
    static constexpr std::tuple fields{
        mapField(&PaymentMethodEntity::id, &PaymentMethod::id),
        mapField(&PaymentMethodEntity::businessId, &PaymentMethod::businessId),
        mapField(&PaymentMethodEntity::name, &PaymentMethod::name),
        mapField(&PaymentMethodEntity::sortOrder, &PaymentMethod::sortOrder),
        mapField(&PaymentMethodEntity::deletedAt, &PaymentMethod::deletedAt),
    };
};

} // namespace quorvane
