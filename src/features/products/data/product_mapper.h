/*
 * Pairs each product entity field with the field of the database row that holds it, so the
 * conversions inherited from RowMapping need no code of their own.
 */
#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/products.h"
#include "features/products/domain/product_entity.h"

namespace quorvane {

// The repository's reads use toEntity and toEntities from the base. Writes do not go through this
// list: the repository fills its companions field by field, so a new product field has to be added
// there as well as here.
struct ProductMapper : RowMapping<ProductMapper, ProductEntity, Product> {
    static constexpr std::tuple fields{
        mapField(&ProductEntity::id, &Product::id),
        mapField(&ProductEntity::businessId, &Product::businessId),
        mapField(&ProductEntity::name, &Product::name),
        mapField(&ProductEntity::description, &Product::description),
        mapField(&ProductEntity::price, &Product::price),
        mapField(&ProductEntity::costPrice, &Product::costPrice),
        mapField(&ProductEntity::stockQty, &Product::stockQty),
        mapField(&ProductEntity::sku, &Product::sku),
        mapField(&ProductEntity::barcode, &Product::barcode),
        mapField(&ProductEntity::image, &Product::image),
        mapField(&ProductEntity::categoryId, &Product::categoryId),
        mapField(&ProductEntity::isAvailable, &Product::isAvailable),
        mapField(&ProductEntity::isService, &Product::isService),
        mapField(&ProductEntity::tracksStock, &Product::tracksStock),
        mapField(&ProductEntity::createdAt, &Product::createdAt),
        mapField(&ProductEntity::updatedAt, &Product::updatedAt),
    };
};

} // namespace quorvane
