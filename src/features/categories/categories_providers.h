/*
 * Declares the category providers, so that pages can watch a business's categories or fetch the
 * repository without naming its implementation.
 */
#pragma once

#include "core/providers/database_providers.h"
#include "features/categories/domain/category_entity.h"
#include "features/categories/domain/category_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<CategoryRepository> categoryRepositoryProvider;

extern const FamilyDef<QString, QList<CategoryEntity>> categoriesForBusinessProvider;

} // namespace quorvane
