/*
 * Defines the shared repository and, for each business id, the live list of its active methods.
 * The list provider takes its repository from the first provider and passes the sink's context and
 * callbacks to the watch, so new data and errors go straight into the sink.
 */
#include "features/payments/payments_providers.h"

#include "features/payments/data/payment_method_repository_impl.h"

namespace quorvane {

const RepositoryDef<PaymentMethodRepository> paymentMethodRepositoryProvider{
    "paymentMethodRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, paymentMethodRepositoryProvider,
                              [](AppDatabase& db) { return new PaymentMethodRepositoryImpl(db); });
    }};

const FamilyDef<QString, QList<PaymentMethodEntity>> activePaymentMethodsForBusinessProvider{
    "activePaymentMethodsForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, activePaymentMethodsForBusinessProvider, paymentMethodRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchActiveForBusiness(id, sink.context(), sink.dataCallback(),
                                                                sink.errorCallback());
                            });
    }};

} // namespace quorvane
