/*
 * Builds a business entity from a stored row by copying it field by field, without checking or
 * changing values.
 */
#include "features/business/data/businesses_data_mapper.h"

namespace quorvane {

BusinessEntity BusinessesDataMapper::toEntity(const BusinessesData& row) {
    BusinessEntity entity;
    entity.id = row.id;
    entity.name = row.name;
    entity.logo = row.logo;
    entity.phone = row.phone;
    entity.address = row.address;
    entity.currency = row.currency;
    entity.blockSaleWhenOutOfStock = row.blockSaleWhenOutOfStock;
    entity.allowCreditSales = row.allowCreditSales;
    entity.discountEnabled = row.discountEnabled;
    entity.discountMode = row.discountMode;
    entity.discountValue = row.discountValue;
    entity.taxPercent = row.taxPercent;
    entity.serviceChargePercent = row.serviceChargePercent;
    entity.minStockQuantityAlert = row.minStockQuantityAlert;
    entity.syncEnabled = row.syncEnabled;
    // The entity's code is always set after this, so saving the entity again keeps the stored
    // text.
    entity.syncCode = row.syncCode;
    // An update writes the recovery columns back from the entity, so dropping them here would lose
    // them on the next save.
    entity.recoveryCodeHash = row.recoveryCodeHash;
    entity.recoveryCodeAcknowledgedAt = row.recoveryCodeAcknowledgedAt;
    entity.createdAt = row.createdAt;
    return entity;
}

} // namespace quorvane
