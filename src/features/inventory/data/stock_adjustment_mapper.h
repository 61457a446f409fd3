/*
 * Pairs the fields of a stored stock movement row with those of its domain entity, so that the
 * repository can turn rows into entities through the toEntity inherited from RowMapping.
 */
#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/stock_adjustments.h"
#include "features/inventory/domain/stock_adjustment_entity.h"

namespace quorvane {

struct StockAdjustmentRowMapping
    : RowMapping<StockAdjustmentRowMapping, StockAdjustmentEntity, StockAdjustment> {
    // Entity member first, row member second. The entity carries no business id, so the query has
    // to pick the business.
    static constexpr std::tuple fields{
        mapField(&StockAdjustmentEntity::id, &StockAdjustment::id),
        mapField(&StockAdjustmentEntity::productId, &StockAdjustment::productId),
        mapField(&StockAdjustmentEntity::quantityDelta, &StockAdjustment::quantityDelta),
        mapField(&StockAdjustmentEntity::reasonCode, &StockAdjustment::reasonCode),
        mapField(&StockAdjustmentEntity::note, &StockAdjustment::note),
        mapField(&StockAdjustmentEntity::createdAt, &StockAdjustment::createdAt),
        mapField(&StockAdjustmentEntity::userId, &StockAdjustment::userId),
    };
};

} // namespace quorvane
