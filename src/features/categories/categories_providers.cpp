/*
 * Defines the repository provider over the app database and, on top of it, a provider that keeps
 * one live category list per business id.
 */
#include "features/categories/categories_providers.h"

#include "features/categories/data/category_repository_impl.h"

namespace quorvane {

const RepositoryDef<CategoryRepository> categoryRepositoryProvider{
    "categoryRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, categoryRepositoryProvider,
                              [](AppDatabase& db) { return new CategoryRepositoryImpl(db); });
    }};

const FamilyDef<QString, QList<CategoryEntity>> categoriesForBusinessProvider{
    "categoriesForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, categoriesForBusinessProvider, categoryRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                // The sink's context and its two callbacks connect the
                                // repository's subscription to the provider's state, so lists and
                                // errors both reach whoever watches it.
                                return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                         sink.errorCallback());
                            });
    }};

} // namespace quorvane
