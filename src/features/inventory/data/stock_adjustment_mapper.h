#pragma once

#include "core/database/tables/stock_adjustments.h"
#include "features/inventory/domain/stock_adjustment_entity.h"

namespace quorvane {

struct StockAdjustmentRowMapping {
    static StockAdjustmentEntity toEntity(const StockAdjustment& row) {
        return {row.id,   row.productId, row.quantityDelta, row.reasonCode,
                row.note, row.createdAt, row.userId};
    }
};

} // namespace quorvane
