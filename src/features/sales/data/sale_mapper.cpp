/*
 * Holds the sale mappings that need code: a status normalised on reading, and a payment line
 * joined from two rows.
 */
#include "features/sales/data/sale_mapper.h"

#include "features/restaurant/kitchen/domain/kitchen_item_status.h"

namespace quorvane {

QString storedKitchenStatus(const QString& stored) {
    return KitchenItemStatus::normalize(stored);
}

// The id is the payment split's, so several splits of one sale stay distinct.
PaymentTransactionLineEntity PaymentTransactionLineMapper::toEntity(const PaymentSplitWithSale& row) {
    return PaymentTransactionLineEntity{
        .id = row.split.id,
        .saleId = row.sale.id,
        .saleNumber = row.sale.saleNumber,
        .methodName = row.split.methodName,
        .amount = row.split.amount,
        .createdAt = row.sale.createdAt,
        .refundedAt = row.sale.refundedAt,
    };
}

} // namespace quorvane
