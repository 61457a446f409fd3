/*
 * Puts the restaurant's live lists into the app scope. One provider private to this file builds
 * the object that holds them, and the public definitions each hand out one of its families, so
 * they all go through that object's repositories and rebuild signal. The repositories are not read
 * here but by the families' starts.
 */
#include "features/restaurant/restaurant_providers.h"

#include "core/state/app_scope.h"
#include "features/products/products_providers.h"
#include "features/restaurant/kitchen/kitchen_providers.h"
#include "features/sales/sales_providers.h"

namespace quorvane {

namespace {

const ProviderDef<RestaurantOrderProviders> restaurantOrdersProvider{
    "restaurantOrdersProvider", [](AppScope& scope) {
        // Only references are taken here; each read() waits for a list to start, so a restart
        // after the database is invalidated asks for the repository afresh.
        auto& kitchen = scope[kitchenRepositoryProvider];
        auto& sales = scope[salesRepositoryProvider];
        auto& products = scope[productRepositoryProvider];
        return std::make_shared<RestaurantOrderProviders>(
            RestaurantOrderProviders::Repositories{
                [&kitchen] { return kitchen.read(); },
                [&sales]() -> std::shared_ptr<SalesReadRepository> { return sales.read(); },
                [&products] { return products.read(); }, &scope[databaseProvider].invalidated()},
            scope.scheduler());
    }};

// The returned pointer aims at one family but shares ownership of the whole object, so a family in
// use keeps alive the repository callbacks its starts call.
template <typename T>
std::shared_ptr<T> partOfOrders(AppScope& scope, T RestaurantOrderProviders::*part) {
    const std::shared_ptr<RestaurantOrderProviders> orders = scope.shared(restaurantOrdersProvider);
    return std::shared_ptr<T>(orders, &((*orders).*part));
}

} // namespace

const FamilyDef<QString, WindowedList<KitchenOrderItem>> kitchenQueueProvider{
    "kitchenQueueProvider",
    [](AppScope& scope) { return partOfOrders(scope, &RestaurantOrderProviders::kitchenQueueProvider); }};

const FamilyDef<QString, WindowedList<KitchenOrderItem>> kitchenHistoryProvider{
    "kitchenHistoryProvider",
    [](AppScope& scope) { return partOfOrders(scope, &RestaurantOrderProviders::kitchenHistoryProvider); }};

const FamilyDef<OpenOrdersKey, QList<SaleEntity>> openOrdersProvider{
    "openOrdersProvider",
    [](AppScope& scope) { return partOfOrders(scope, &RestaurantOrderProviders::openOrdersProvider); }};

const FamilyDef<QString, QList<OpenOrderLinePreview>> openOrderLinePreviewsProvider{
    "openOrderLinePreviewsProvider", [](AppScope& scope) {
        return partOfOrders(scope, &RestaurantOrderProviders::openOrderLinePreviewsProvider);
    }};

} // namespace quorvane
