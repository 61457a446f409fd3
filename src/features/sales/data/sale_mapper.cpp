#include "features/sales/data/sale_mapper.h"

#include "features/restaurant/kitchen/domain/kitchen_item_status.h"

namespace quorvane {

SaleEntity SaleMapper::toEntity(const Sale& row) {
    return SaleEntity{
        .id = row.id,
        .saleNumber = row.saleNumber,
        .businessId = row.businessId,
        .totalAmount = row.totalAmount,
        .discountAmount = row.discountAmount,
        .serviceChargeAmount = row.serviceChargeAmount,
        .taxAmount = row.taxAmount,
        .finalAmount = row.finalAmount,
        .paymentMethod = row.paymentMethod,
        .createdAt = row.createdAt,
        .userId = row.userId,
        .refundedAt = row.refundedAt,
        .saleType = row.saleType,
        .paidAmount = row.paidAmount,
        .balanceAmount = row.balanceAmount,
        .paymentStatus = row.paymentStatus,
        .orderStatus = row.orderStatus,
        .diningTableName = row.diningTableName,
    };
}

SaleItemEntity SaleItemDataMapper::toEntity(const SaleItem& row) {
    return SaleItemEntity{
        .id = row.id,
        .productId = row.productId,
        .quantity = row.quantity,
        .price = row.price,
        .total = row.total,
        .itemStatus = KitchenItemStatus::normalize(row.itemStatus),
    };
}

SalePaymentSplitEntity SalePaymentSplitMapper::toEntity(const SalePaymentSplit& row) {
    return SalePaymentSplitEntity{.id = row.id, .methodName = row.methodName, .amount = row.amount};
}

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
