#include "features/products/products_providers.h"

#include "features/products/data/product_repository_impl.h"

namespace quorvane {

const RepositoryDef<ProductRepository> productRepositoryProvider{
    "productRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, productRepositoryProvider,
                              [](AppDatabase& db) { return new ProductRepositoryImpl(db); });
    }};

const FamilyDef<QString, QList<ProductEntity>> productsForBusinessProvider{
    "productsForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, productsForBusinessProvider, productRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                         sink.errorCallback());
                            });
    }};

} // namespace quorvane
