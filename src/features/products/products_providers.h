#pragma once

#include "core/providers/database_providers.h"
#include "features/products/domain/product_entity.h"
#include "features/products/domain/product_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<ProductRepository> productRepositoryProvider;

extern const FamilyDef<QString, QList<ProductEntity>> productsForBusinessProvider;

} // namespace quorvane
