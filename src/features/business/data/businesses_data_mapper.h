/*
 * Describes how a business row and a business entity correspond, as a compile-time list of member
 * pairs. Fields of matching meaning are paired directly, and the pairing code goes through a small
 * converter because its two sides differ in type.
 */
#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/businesses.h"
#include "features/business/domain/business_entity.h"

namespace quorvane {

// The pairing code column always holds a text, a placeholder until the
// business is paired; the entity carries it as stored.
inline std::optional<QString> storedSyncCode(const QString& stored) {
    // The result holds a value even when the text is empty, so a present code does not prove that
    // the business is paired. A stored "X" comes out as an optional holding "X".
    return stored;
}

// The struct passes itself to its base as a template argument, which lets the base reach the field
// list without virtual calls.
struct BusinessesDataMapper : RowMapping<BusinessesDataMapper, BusinessEntity, BusinessesData> {
    // A new column needs a pair here as well as a line in toEntity and in the repository's insert
    // form. Sync status has no pair, because the entity does not carry it; the update form sets
    // it.
    static constexpr std::tuple fields{
        mapField(&BusinessEntity::id, &BusinessesData::id),
        mapField(&BusinessEntity::name, &BusinessesData::name),
        mapField(&BusinessEntity::logo, &BusinessesData::logo),
        mapField(&BusinessEntity::phone, &BusinessesData::phone),
        mapField(&BusinessEntity::address, &BusinessesData::address),
        mapField(&BusinessEntity::currency, &BusinessesData::currency),
        mapField(&BusinessEntity::blockSaleWhenOutOfStock, &BusinessesData::blockSaleWhenOutOfStock),
        mapField(&BusinessEntity::allowCreditSales, &BusinessesData::allowCreditSales),
        mapField(&BusinessEntity::discountEnabled, &BusinessesData::discountEnabled),
        mapField(&BusinessEntity::discountMode, &BusinessesData::discountMode),
        mapField(&BusinessEntity::discountValue, &BusinessesData::discountValue),
        mapField(&BusinessEntity::taxPercent, &BusinessesData::taxPercent),
        mapField(&BusinessEntity::serviceChargePercent, &BusinessesData::serviceChargePercent),
        mapField(&BusinessEntity::minStockQuantityAlert, &BusinessesData::minStockQuantityAlert),
        mapField(&BusinessEntity::syncEnabled, &BusinessesData::syncEnabled),
        mapField(&BusinessEntity::syncCode, &BusinessesData::syncCode, &storedSyncCode),
        mapField(&BusinessEntity::recoveryCodeHash, &BusinessesData::recoveryCodeHash),
        mapField(&BusinessEntity::recoveryCodeAcknowledgedAt, &BusinessesData::recoveryCodeAcknowledgedAt),
        mapField(&BusinessEntity::createdAt, &BusinessesData::createdAt),
    };
};

} // namespace quorvane
