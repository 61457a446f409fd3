/*
 * Defines how an AppScope gets its staff data: a repository over the database, two live lists
 * built on that repository and keyed by business id, and the counter of PIN attempts. The lists
 * hand the sink's context and its data and error callbacks to watchForBusiness, which feeds them.
 */
#include "features/staff/staff_providers.h"

#include "core/state/app_scope.h"
#include "features/staff/data/staff_repository_impl.h"

namespace quorvane {

const RepositoryDef<StaffRepository> staffRepositoryProvider{
    "staffRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, staffRepositoryProvider,
                              [](AppDatabase& db) { return new StaffRepositoryImpl(db); });
    }};

const FamilyDef<QString, QList<StaffEntity>> staffForBusinessProvider{
    "staffForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, staffForBusinessProvider, staffRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchForBusiness(id, sink.context(), sink.dataCallback(),
                                                          sink.errorCallback());
                            });
    }};

const FamilyDef<QString, QList<StaffEntity>> allStaffForBusinessProvider{
    "allStaffForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, allStaffForBusinessProvider, staffRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                // The trailing true is the only difference from
                                // staffForBusinessProvider; it brings in the disabled members too.
                                return r.watchForBusiness(id, sink.context(), sink.dataCallback(),
                                                          sink.errorCallback(), true);
                            });
    }};

// The throttle gets the scope's clock, so its time comes from the same source as the rest of the
// scope.
const ProviderDef<PinAttemptThrottle> pinAttemptThrottleProvider{
    "pinAttemptThrottleProvider",
    [](AppScope& scope) { return std::make_shared<PinAttemptThrottle>(scope.clock()); }};

} // namespace quorvane
