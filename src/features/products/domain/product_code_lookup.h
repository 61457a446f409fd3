#pragma once

#include "features/products/domain/product_entity.h"

#include <QList>

namespace quorvane {

// The first product, in list order, whose barcode or else SKU equals the
// code, blanks around either ignored and in any letter case. A product earlier
// in the list that matches by SKU wins over a later one that matches by
// barcode. None for a blank code.
const ProductEntity* findProductByCode(const QList<ProductEntity>& products, const QString& code);

} // namespace quorvane
