/*
 * Pairs each CustomerEntity member with the Customer row member that holds it, as a compile-time
 * table for the shared row mapping.
 */
#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/customers.h"
#include "features/customers/domain/customer_entity.h"

namespace quorvane {

struct CustomerMapper : RowMapping<CustomerMapper, CustomerEntity, Customer> {
    // A field added to the entity needs its pair here too. The sync status is left out, since the
    // entity does not carry it.
    static constexpr std::tuple fields{
        mapField(&CustomerEntity::id, &Customer::id),
        mapField(&CustomerEntity::businessId, &Customer::businessId),
        mapField(&CustomerEntity::name, &Customer::name),
        mapField(&CustomerEntity::phone, &Customer::phone),
        mapField(&CustomerEntity::email, &Customer::email),
        mapField(&CustomerEntity::note, &Customer::note),
        mapField(&CustomerEntity::isWalkIn, &Customer::isWalkIn),
        mapField(&CustomerEntity::createdAt, &Customer::createdAt),
    };
};

} // namespace quorvane
