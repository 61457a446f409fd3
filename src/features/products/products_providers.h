#pragma once

#include "core/providers/database_providers.h"
#include "features/products/domain/product_entity.h"
#include "features/products/domain/product_repository.h"
#include "features/products/domain/product_search.h"

#include <QList>
#include <QString>

#include <memory>

namespace quorvane {

extern const RepositoryDef<ProductRepository> productRepositoryProvider;

extern const FamilyDef<QString, ProductList> productsForBusinessProvider;

// A business's products held ready for search, following the live product
// and category lists: each new list yields a new search that shares the
// normalised texts of the unchanged products. Every screen that searches
// the catalogue of one business holds the same one.
extern const FamilyDef<QString, std::shared_ptr<const ProductSearch>> productSearchProvider;

} // namespace quorvane
