#pragma once

#include "core/providers/database_providers.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/domain/sales_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

class PosCartProvider;

extern const RepositoryDef<SalesRepository> salesRepositoryProvider;

// Closed sales only.
extern const FamilyDef<QString, QList<SaleEntity>> salesForBusinessProvider;
// Goes up with every change of the sales (SalesReadRepository::watchSalesChanges).
extern const FamilyDef<QString, quint64> saleChangesForBusinessProvider;

// The cart of the sale being rung up.
extern const ProviderDef<PosCartProvider> posCartProvider;

} // namespace quorvane
