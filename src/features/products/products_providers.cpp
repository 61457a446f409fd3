/*
 * Builds the product providers in three layers: a repository over the database, a live product
 * list for each business, and a search for each business fed by that list and the live categories.
 * A change in either feed runs the same update step, which derives a new search from the last one
 * and sends it on. The subscription keeps the feeds and the last search alive between changes.
 */
#include "features/products/products_providers.h"

#include "features/categories/categories_providers.h"
#include "features/products/data/product_repository_impl.h"

namespace quorvane {

const RepositoryDef<ProductRepository> productRepositoryProvider{
    "productRepositoryProvider", [](AppScope& scope) {
        // The lambda names the provider it initialises, which is sound only because it runs after
        // construction, not during it.
        return repositoryOver(scope, productRepositoryProvider,
                              [](AppDatabase& db) { return new ProductRepositoryImpl(db); });
    }};

const FamilyDef<QString, ProductList> productsForBusinessProvider{
    "productsForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, productsForBusinessProvider, productRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                         sink.errorCallback());
                            });
    }};

const FamilyDef<QString, std::shared_ptr<const ProductSearch>> productSearchProvider{
    "productSearchProvider", [](AppScope& scope) {
        using Search = std::shared_ptr<const ProductSearch>;
        // Both families are captured by reference below, so the scope that holds them must outlive
        // this one.
        auto& products = scope[productsForBusinessProvider];
        auto& categories = scope[categoriesForBusinessProvider];
        return std::make_shared<Family<QString, Search>>(
            QString::fromLatin1(productSearchProvider.name()),
            [&products, &categories](const QString& businessId, LiveSink<Search> sink) {
                struct Feed {
                    Watch<ProductList> products;
                    Watch<QList<CategoryEntity>> categories;
                    Search held;
                    QHash<QString, QString> categoryNames;
                };
                auto feed = std::make_shared<Feed>();
                // The feed owns the watches and their callbacks own copies of update; a strong
                // pointer here would close a cycle and the feed would never be freed.
                auto update = [sink, weakFeed = std::weak_ptr<Feed>(feed)] {
                    const auto current = weakFeed.lock();
                    // A callback may come while the watches are still being assigned; until both
                    // are set there is nothing to build from.
                    if (!current || !current->products || !current->categories) return;
                    const auto& value = current->products.value();
                    const ProductList* list = value.usableValue();
                    // An error is passed on only when no list is usable and no load is running; a
                    // usable list is still served, whatever error comes with it.
                    if (!list) {
                        if (value.hasError() && !value.isLoading()) sink.error(value.error()->exception);
                        return;
                    }
                    // Copies share the held texts; only changed products are normalised again.
                    auto next = current->held ? std::make_shared<ProductSearch>(*current->held)
                                              : std::make_shared<ProductSearch>();
                    // Without usable categories the search still goes out, keeping the names it
                    // had.
                    if (const auto* names = current->categories.value().usableValue()) {
                        QHash<QString, QString> byId;
                        for (const CategoryEntity& category : *names)
                            byId.insert(category.id, category.name);
                        // A change to products alone leaves byId equal, so the names are not set
                        // again; renaming one category makes it differ.
                        if (!current->held || current->categoryNames != byId) {
                            next->setCategoryNames(byId);
                            current->categoryNames = std::move(byId);
                        }
                    }
                    next->setProducts(*list);
                    // From here next is no longer changed, so readers can keep an older search
                    // while a newer one replaces it.
                    current->held = next;
                    sink.data(next);
                };
                feed->products = products.watch(businessId, [update](const auto&) { update(); });
                feed->categories = categories.watch(businessId, [update](const auto&) { update(); });
                // Covers values both feeds already had, which might otherwise wait for the next
                // change.
                update();
                return LiveSubscription(feed);
            },
            // The product list retries by itself; this one only passes its final failure on.
            scope.scheduler(), RetryPolicy::never());
    }};

} // namespace quorvane
