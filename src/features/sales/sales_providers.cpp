/*
 * Defines how the scope makes the sales repository, two live feeds per business and the cart. Both
 * feeds subscribe through the repository provider, keyed by business id.
 */
#include "features/sales/sales_providers.h"

#include "features/sales/data/sales_repository_impl.h"
#include "features/sales/presentation/pos_cart.h"

namespace quorvane {

const RepositoryDef<SalesRepository> salesRepositoryProvider{
    "salesRepositoryProvider", [](AppScope& scope) {
        // Read when the provider is set up and captured by value, so each repository made over a
        // database gets the same setting.
        const bool isRestaurant = scope.appConfigProvider().flavor == AppFlavor::restaurant;
        return repositoryOver(scope, salesRepositoryProvider, [isRestaurant](AppDatabase& db) {
            return new SalesRepositoryImpl(db, isRestaurant);
        });
    }};

const FamilyDef<QString, QList<SaleEntity>> salesForBusinessProvider{
    "salesForBusinessProvider", [](AppScope& scope) {
        // The sink supplies the context and the two callbacks, so data and errors from the
        // repository's watch reach the provider by separate ways.
        return liveListOver(scope, salesForBusinessProvider, salesRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchSalesForBusiness(id, sink.context(), sink.dataCallback(),
                                                               sink.errorCallback());
                            });
    }};

const FamilyDef<QString, quint64> saleChangesForBusinessProvider{
    "saleChangesForBusinessProvider", [](AppScope& scope) {
        // Same wiring as the list above, but it delivers a number instead of the sales themselves.
        return liveListOver(scope, saleChangesForBusinessProvider, salesRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchSalesChanges(id, sink.context(), sink.dataCallback(),
                                                           sink.errorCallback());
                            });
    }};

const ProviderDef<PosCartProvider> posCartProvider{
    "posCartProvider", [](AppScope&) { return std::make_shared<PosCartProvider>(); }};

} // namespace quorvane
