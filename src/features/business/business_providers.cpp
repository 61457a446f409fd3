/*
 * Registers the business providers with the app scope. The repository is built over the database,
 * and one shared BusinessSelection is built from the user's pick, a watch over that repository and
 * the scheduler. The three public providers are members of that one object, so the list and the
 * values drawn from it cannot come from different instances within a scope.
 */
#include "features/business/business_providers.h"

#include "core/providers/app_providers.h"
#include "features/business/data/business_repository_impl.h"

namespace quorvane {

const RepositoryDef<BusinessRepository> businessRepositoryProvider{
    "businessRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, businessRepositoryProvider,
                              [](AppDatabase& db) { return new BusinessRepositoryImpl(db); });
    }};

namespace {

// The three selection providers are built together, as they feed each other.
const ProviderDef<BusinessSelection> businessSelectionProvider{
    "businessSelectionProvider", [](AppScope& scope) {
        // The watch function below keeps this reference and uses it on each start, so the scope's
        // entry must outlive the selection.
        auto& repository = scope[businessRepositoryProvider];
        return std::make_shared<BusinessSelection>(
            scope[selectedBusinessIdProvider],
            [&repository](LiveSink<BusinessList> sink) {
                return watchOver<BusinessList>(repository, sink, [](BusinessRepository& r, const auto& s) {
                    return r.watchAll(s.context(), s.dataCallback(), s.errorCallback());
                });
            },
            scope.scheduler());
    }};

template <typename T>
std::shared_ptr<T> partOfSelection(AppScope& scope, T BusinessSelection::*part) {
    const std::shared_ptr<BusinessSelection> selection = scope.shared(businessSelectionProvider);
    // The pointer addresses one member but shares ownership of the whole selection. Holding only
    // effectiveBusinessProvider therefore also keeps alive the two providers it reads from.
    return std::shared_ptr<T>(selection, &((*selection).*part));
}

} // namespace

const ProviderDef<AutoDisposeProvider<BusinessList>> businessesStreamProvider{
    "businessesStreamProvider",
    [](AppScope& scope) { return partOfSelection(scope, &BusinessSelection::businessesStreamProvider); }};

const ProviderDef<AutoDisposeProvider<std::optional<QString>>> effectiveBusinessIdProvider{
    "effectiveBusinessIdProvider",
    [](AppScope& scope) { return partOfSelection(scope, &BusinessSelection::effectiveBusinessIdProvider); }};

const ProviderDef<AutoDisposeProvider<std::optional<BusinessEntity>>> effectiveBusinessProvider{
    "effectiveBusinessProvider",
    [](AppScope& scope) { return partOfSelection(scope, &BusinessSelection::effectiveBusinessProvider); }};

} // namespace quorvane
