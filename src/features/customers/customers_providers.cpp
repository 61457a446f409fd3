/*
 * Defines how a scope obtains the customer repository and the live customer list of a business.
 * The list provider builds on the repository provider: for a business id it calls
 * watchByBusiness() and connects it to a sink.
 */
#include "features/customers/customers_providers.h"

#include "features/customers/data/customer_repository_impl.h"

namespace quorvane {

const RepositoryDef<CustomerRepository> customerRepositoryProvider{
    "customerRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, customerRepositoryProvider,
                              [](AppDatabase& db) { return new CustomerRepositoryImpl(db); });
    }};

const FamilyDef<QString, QList<CustomerEntity>> customersForBusinessProvider{
    "customersForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, customersForBusinessProvider, customerRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                // The sink supplies the context object and both callbacks, so data
                                // and errors take the same route to whoever watches the list.
                                return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                         sink.errorCallback());
                            });
    }};

} // namespace quorvane
