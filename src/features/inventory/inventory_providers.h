#pragma once

#include "core/providers/database_providers.h"
#include "features/inventory/domain/stock_adjustment_entity.h"
#include "features/inventory/domain/stock_adjustment_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<StockAdjustmentRepository> stockAdjustmentRepositoryProvider;

// The newest 200, newest first.
extern const FamilyDef<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForBusinessProvider;

// The newest 500 of a product in the effective business; one empty list without one.
extern const FamilyDef<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForProductProvider;

} // namespace quorvane
