#pragma once

#include "core/providers/database_providers.h"
#include "features/inventory/domain/stock_adjustment_entity.h"
#include "features/inventory/domain/stock_adjustment_repository.h"
#include "features/inventory/domain/stock_history_query.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<StockAdjustmentRepository> stockAdjustmentRepositoryProvider;

// The newest 200, newest first.
extern const FamilyDef<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForBusinessProvider;

// The newest 500 of a product in the effective business; one empty list without one.
extern const FamilyDef<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForProductProvider;

// The movements of a window, as the stock history pages show them: the
// newest of the window up to the cap, with a mark when the cap cut it.
extern const FamilyDef<StockHistoryQuery, StockHistoryPage> stockHistoryProvider;

} // namespace quorvane
