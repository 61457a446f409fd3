#pragma once

#include "core/providers/database_providers.h"
#include "features/customers/domain/customer_entity.h"
#include "features/customers/domain/customer_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<CustomerRepository> customerRepositoryProvider;

// The walk-in customer first, then by name.
extern const FamilyDef<QString, QList<CustomerEntity>> customersForBusinessProvider;

} // namespace quorvane
