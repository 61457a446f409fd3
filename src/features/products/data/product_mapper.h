#pragma once

#include "core/database/tables/products.h"
#include "features/products/domain/product_entity.h"

namespace quorvane {

struct ProductMapper {
    static ProductEntity toEntity(const Product& row) {
        return {row.id,        row.businessId,  row.name,       row.description,
                row.price,     row.costPrice,   row.stockQty,   row.sku,
                row.barcode,   row.image,       row.categoryId, row.isAvailable,
                row.isService, row.tracksStock, row.createdAt,  row.updatedAt};
    }
};

} // namespace quorvane
