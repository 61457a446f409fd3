#pragma once

#include "features/business/domain/business_entity.h"
#include "features/categories/domain/category_entity.h"
#include "features/products/domain/product_entity.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quorvane {

// A text as a JSON string literal, quotes included.
QByteArray jsonText(const QString& text);

// The products a public menu offers: the available ones, in the order given.
QList<ProductEntity> publicMenuProducts(const QList<ProductEntity>& products);

// The menu the server publishes, as JSON text with its keys in the order the
// server reads them: the business's contact card, every category, and the
// given products. No stock, cost or sales figure ever goes in.
QByteArray publicMenuBody(const BusinessEntity& business, const QList<CategoryEntity>& categories,
                          const QList<ProductEntity>& products);

} // namespace quorvane
