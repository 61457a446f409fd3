#pragma once

#include "core/database/daos/sale_dao_queries.h"
#include "features/sales/domain/sale_entity.h"

namespace quorvane {

struct SaleMapper {
    static SaleEntity toEntity(const Sale& row);
};

// Normalises the kitchen status: any unknown text reads as "completed".
struct SaleItemDataMapper {
    static SaleItemEntity toEntity(const SaleItem& row);
};

struct SalePaymentSplitMapper {
    static SalePaymentSplitEntity toEntity(const SalePaymentSplit& row);
};

struct PaymentTransactionLineMapper {
    static PaymentTransactionLineEntity toEntity(const PaymentSplitWithSale& row);
};

// Maps a whole list with one of the mappers above, keeping its order.
template <typename Mapper, typename Row>
auto mapAll(const QList<Row>& rows) {
    QList<decltype(Mapper::toEntity(rows.first()))> entities;
    entities.reserve(rows.size());
    for (const Row& row : rows)
        entities.append(Mapper::toEntity(row));
    return entities;
}

} // namespace quorvane
