/*
 * Turns database rows of sales into domain entities. The plain mappers are lists of member pairs
 * for the RowMapping base, so the compiler checks that both members exist; the payment line has
 * its own function because it draws on two rows. mapAll applies any of them to a list.
 */
#pragma once

#include "core/database/daos/sale_dao_queries.h"
#include "core/database/sql/row_mapping.h"
#include "features/sales/domain/sale_entity.h"

namespace quorvane {

// A field of SaleEntity with no pair here keeps its default, so adding a column to the entity
// means adding a line too.
struct SaleMapper : RowMapping<SaleMapper, SaleEntity, Sale> {
    static constexpr std::tuple fields{
        mapField(&SaleEntity::id, &Sale::id),
        mapField(&SaleEntity::saleNumber, &Sale::saleNumber),
        mapField(&SaleEntity::businessId, &Sale::businessId),
        mapField(&SaleEntity::totalAmount, &Sale::totalAmount),
        mapField(&SaleEntity::discountAmount, &Sale::discountAmount),
        mapField(&SaleEntity::serviceChargeAmount, &Sale::serviceChargeAmount),
        mapField(&SaleEntity::taxAmount, &Sale::taxAmount),
        mapField(&SaleEntity::finalAmount, &Sale::finalAmount),
        mapField(&SaleEntity::paymentMethod, &Sale::paymentMethod),
        mapField(&SaleEntity::createdAt, &Sale::createdAt),
        mapField(&SaleEntity::userId, &Sale::userId),
        mapField(&SaleEntity::refundedAt, &Sale::refundedAt),
        mapField(&SaleEntity::saleType, &Sale::saleType),
        mapField(&SaleEntity::paidAmount, &Sale::paidAmount),
        mapField(&SaleEntity::balanceAmount, &Sale::balanceAmount),
        mapField(&SaleEntity::paymentStatus, &Sale::paymentStatus),
        mapField(&SaleEntity::orderStatus, &Sale::orderStatus),
        mapField(&SaleEntity::diningTableName, &Sale::diningTableName),
    };
};

// Any unknown kitchen status reads as "completed".
QString storedKitchenStatus(const QString& stored);

// Item status is the one pair with a converter: the stored text passes through
// storedKitchenStatus, so code using the entity sees the normalised status and not the raw column.
struct SaleItemDataMapper : RowMapping<SaleItemDataMapper, SaleItemEntity, SaleItem> {
    static constexpr std::tuple fields{
        mapField(&SaleItemEntity::id, &SaleItem::id),
        mapField(&SaleItemEntity::productId, &SaleItem::productId),
        mapField(&SaleItemEntity::quantity, &SaleItem::quantity),
        mapField(&SaleItemEntity::price, &SaleItem::price),
        mapField(&SaleItemEntity::total, &SaleItem::total),
        mapField(&SaleItemEntity::itemStatus, &SaleItem::itemStatus, &storedKitchenStatus),
    };
};

struct SalePaymentSplitMapper : RowMapping<SalePaymentSplitMapper, SalePaymentSplitEntity, SalePaymentSplit> {
    static constexpr std::tuple fields{
        mapField(&SalePaymentSplitEntity::id, &SalePaymentSplit::id),
        mapField(&SalePaymentSplitEntity::methodName, &SalePaymentSplit::methodName),
        mapField(&SalePaymentSplitEntity::amount, &SalePaymentSplit::amount),
    };
};

// A joined row: the payment part and its sale.
struct PaymentTransactionLineMapper {
    static PaymentTransactionLineEntity toEntity(const PaymentSplitWithSale& row);
};

// Maps a whole list with one of the mappers above, keeping its order.
template <typename Mapper, typename Row>
auto mapAll(const QList<Row>& rows) {
    // The rows.first() call sits inside decltype, which is never evaluated: it only names the
    // element type, so an empty list works and gives an empty result.
    QList<decltype(Mapper::toEntity(rows.first()))> entities;
    entities.reserve(rows.size());
    for (const Row& row : rows)
        entities.append(Mapper::toEntity(row));
    return entities;
}

} // namespace quorvane
