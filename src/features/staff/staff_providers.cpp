#include "features/staff/staff_providers.h"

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

} // namespace quorvane
