/*
 * Builds families of live data in which a key is an id and a start function opens a repository
 * watch for it. A start function finds its repository provider through the scope, ties the feed to
 * that provider's invalidation, reads the repository and calls one watch method with the sink's
 * callbacks. Results and failures travel through those callbacks, while the returned subscription
 * owns the repository and the watch. The constructor just wires this up: no repository is read
 * until a start function runs. The start functions hold the scope by reference, so it has to
 * outlive them.
 */
#include "core/providers/live_list_providers.h"

#include "core/providers/business_selection.h"
#include "core/state/app_scope.h"
#include "features/categories/domain/category_repository.h"
#include "features/customers/domain/customer_repository.h"
#include "features/dashboard/domain/dashboard_repository.h"
#include "features/expenses/domain/expense_repository.h"
#include "features/inventory/domain/stock_adjustment_repository.h"
#include "features/payments/domain/payment_method_repository.h"
#include "features/products/domain/product_repository.h"
#include "features/sales/domain/sales_repository.h"
#include "features/staff/domain/staff_repository.h"

namespace quorvane {

namespace {

// The start of a family over one repository's live query: a rebuilt
// repository (a new database) starts the feed again over the new one.
template <typename T, typename Repository, typename WatchQuery>
LiveSubscription overRepository(Provider<std::shared_ptr<Repository>>& provider, const QString& key,
                                const LiveSink<T>& sink, WatchQuery watchQuery) {
    // The link to the provider is made before the read, so it is already in place if read()
    // throws.
    sink.dependsOn(provider.invalidated());
    // This shared pointer moves into the subscription below and keeps the repository alive for as
    // long as the watch runs, even if the provider has let go of it by then.
    std::shared_ptr<Repository> repository = provider.read();
    // A pair destroys its second member before its first, so the watch has to stay second in the
    // pair below. The type of the watch is left to the query, and the subscription takes whatever
    // it returns.
    auto watch = watchQuery(*repository, key, sink);
    // The watch ends before the repository (and its database) goes.
    return LiveSubscription(std::make_pair(std::move(repository), std::move(watch)));
}

// Makes the start function for a family whose key goes straight to one repository query. Callers
// name T themselves, while Repository follows from the accessor and WatchQuery from the lambda.
// The accessor comes as a member pointer rather than as a provider, so it is called again at each
// start.
template <typename T, typename Repository, typename WatchQuery>
typename Family<QString, T>::Start
familyOver(AppScope& scope, Provider<std::shared_ptr<Repository>>& (AppScope::*providerOf)(),
           WatchQuery watchQuery) {
    // The accessor and the query are copied into the closure because it outlives this call; the
    // scope is captured by reference.
    return [&scope, providerOf, watchQuery](const QString& key, LiveSink<T> sink) {
        return overRepository<T>((scope.*providerOf)(), key, sink, watchQuery);
    };
}

} // namespace

// Each family gets its own name as text, a start function and the scope's scheduler. The scheduler
// is fetched here, at construction, unlike the repositories, so the scope must already be able to
// supply it.
LiveListProviders::LiveListProviders(AppScope& scope)
    : staffForBusinessProvider(QStringLiteral("staffForBusinessProvider"),
                               familyOver<QList<StaffEntity>>(
                                   scope, &AppScope::staffRepositoryProvider,
                                   [](StaffRepository& r, const QString& id, const auto& sink) {
                                       // The key arrives as id: a start for "b1" calls
                                       // watchForBusiness("b1", ...). The sink supplies the
                                       // context and both callbacks, so rows and errors reach the
                                       // family without passing through this lambda again.
                                       return r.watchForBusiness(id, sink.context(), sink.dataCallback(),
                                                                 sink.errorCallback());
                                   }),
                               scope.scheduler())
    , categoriesForBusinessProvider(QStringLiteral("categoriesForBusinessProvider"),
                                    familyOver<QList<CategoryEntity>>(
                                        scope, &AppScope::categoryRepositoryProvider,
                                        [](CategoryRepository& r, const QString& id, const auto& sink) {
                                            return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                                     sink.errorCallback());
                                        }),
                                    scope.scheduler())
    , productsForBusinessProvider(QStringLiteral("productsForBusinessProvider"),
                                  familyOver<QList<ProductEntity>>(
                                      scope, &AppScope::productRepositoryProvider,
                                      [](ProductRepository& r, const QString& id, const auto& sink) {
                                          // The sink is a generic parameter, so this lambda need
                                          // not repeat the list type; it has to match the T given
                                          // to familyOver above.
                                          return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                                   sink.errorCallback());
                                      }),
                                  scope.scheduler())
    , customersForBusinessProvider(QStringLiteral("customersForBusinessProvider"),
                                   familyOver<QList<CustomerEntity>>(
                                       scope, &AppScope::customerRepositoryProvider,
                                       [](CustomerRepository& r, const QString& id, const auto& sink) {
                                           return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                                    sink.errorCallback());
                                       }),
                                   scope.scheduler())
    , expensesForBusinessProvider(QStringLiteral("expensesForBusinessProvider"),
                                  familyOver<QList<ExpenseEntity>>(
                                      scope, &AppScope::expenseRepositoryProvider,
                                      [](ExpenseRepository& r, const QString& id, const auto& sink) {
                                          return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                                   sink.errorCallback());
                                      }),
                                  scope.scheduler())
    , salesForBusinessProvider(QStringLiteral("salesForBusinessProvider"),
                               familyOver<QList<SaleEntity>>(
                                   scope, &AppScope::salesRepositoryProvider,
                                   [](SalesRepository& r, const QString& id, const auto& sink) {
                                       // Filtering and ordering are left to the repository query.
                                       // Nothing here drops or sorts rows, so a change to what the
                                       // list holds belongs in the repository.
                                       return r.watchSalesForBusiness(id, sink.context(), sink.dataCallback(),
                                                                      sink.errorCallback());
                                   }),
                               scope.scheduler())
    , stockAdjustmentsForBusinessProvider(
          QStringLiteral("stockAdjustmentsForBusinessProvider"),
          familyOver<QList<StockAdjustmentEntity>>(
              scope, &AppScope::stockAdjustmentRepositoryProvider,
              [](StockAdjustmentRepository& r, const QString& id, const auto& sink) {
                  // Here the key is a business id, while the next family reads the same repository
                  // by product id.
                  return r.watchForBusiness(id, sink.context(), sink.dataCallback(), sink.errorCallback());
              }),
          scope.scheduler())
    , stockAdjustmentsForProductProvider(
          QStringLiteral("stockAdjustmentsForProductProvider"),
          withinEffectiveBusiness<StockAdjustmentEntity>(
              scope.effectiveBusinessIdProvider(),
              [&scope](const QString& businessId, const QString& productId,
                       LiveSink<QList<StockAdjustmentEntity>> sink) {
                  // familyOver passes on one id, but this query needs two. withinEffectiveBusiness
                  // supplies the business id, and overRepository is called directly with the
                  // product id as its key, which keeps the same repository link and lifetime as in
                  // the other families.
                  return overRepository<QList<StockAdjustmentEntity>>(
                      scope.stockAdjustmentRepositoryProvider(), productId, sink,
                      [businessId](StockAdjustmentRepository& r, const QString& id, const auto& s) {
                          // The captured business id joins the key here: product "p1" within
                          // business "b1" becomes watchForProduct("b1", "p1", ...). Both are
                          // QStrings, so the compiler would not notice if they were swapped.
                          return r.watchForProduct(businessId, id, s.context(), s.dataCallback(),
                                                   s.errorCallback());
                      });
              }),
          scope.scheduler())
    , activePaymentMethodsForBusinessProvider(
          QStringLiteral("activePaymentMethodsForBusinessProvider"),
          familyOver<QList<PaymentMethodEntity>>(
              scope, &AppScope::paymentMethodRepositoryProvider,
              [](PaymentMethodRepository& r, const QString& id, const auto& sink) {
                  return r.watchActiveForBusiness(id, sink.context(), sink.dataCallback(),
                                                  sink.errorCallback());
              }),
          scope.scheduler())
    , dashboardStatsProvider(
          QStringLiteral("dashboardStatsProvider"),
          familyOver<DashboardStats>(scope, &AppScope::dashboardRepositoryProvider,
                                     [](DashboardRepository& r, const QString& id, const auto& sink) {
                                         // This family carries one DashboardStats per key instead
                                         // of a list. That works because familyOver takes the
                                         // whole value type, whereas withinEffectiveBusiness above
                                         // is given the element type.
                                         return r.watchStats(id, sink.context(), sink.dataCallback(),
                                                             sink.errorCallback());
                                     }),
          scope.scheduler()) {}

} // namespace quorvane
