/*
 * Copies a stored row into an entity by position, following CustomerEntity's member order.
 */
#include "features/customers/data/customer_mapper.h"

namespace quorvane {

CustomerEntity CustomerMapper::toEntity(const Customer& row) {
    return {row.id, row.businessId, row.name, row.phone, row.email, row.note, row.isWalkIn, row.createdAt};
}

} // namespace quorvane
