#pragma once

#include "core/state/app_scope.h"
#include "core/state/async_value.h"
#include "core/state/future_provider.h"
#include "core/state/live_source.h"
#include "core/state/provider.h"
#include "core/state/provider_def.h"

#include <QString>

#include <memory>
#include <utility>

namespace quorvane {

class AppDatabase;

// The one database of the run, created on the first read; the file opens at
// the first statement. Invalidating it closes it at once; the next read makes
// a new database object over the same file.
extern const ProviderDef<Provider<std::shared_ptr<AppDatabase>>> databaseProvider;

// The start-up work on the database (stored image paths made relative,
// missing staff accounts created); runs once per database object.
extern const ProviderDef<FutureProvider<Done>> appBootstrapProvider;

// A repository over the current database; rebuilt when the database is.
template <typename Repository>
using RepositoryDef = ProviderDef<Provider<std::shared_ptr<Repository>>>;

// The build of a repository provider: make(database) gives the repository.
// It holds the database object itself, so a screen still holding the
// repository after a rebuild works on the old object until it lets go,
// instead of on a freed one.
template <typename Repository, typename Make>
std::shared_ptr<Provider<std::shared_ptr<Repository>>>
repositoryOver(AppScope& scope, const RepositoryDef<Repository>& def, Make make) {
    auto& database = scope[databaseProvider];
    return std::make_shared<Provider<std::shared_ptr<Repository>>>(
        QString::fromLatin1(def.name()), [&database, make](ProviderRef& ref) {
            std::shared_ptr<AppDatabase> db = ref.watch(database);
            Repository* repository = make(*db);
            return std::shared_ptr<Repository>(repository, [db](Repository* dead) { delete dead; });
        });
}

// The start of a live feed over one repository's watch: a rebuilt repository
// (a new database) starts the feed again over the new one.
// watchQuery(repository, sink) returns the repository's watch handle.
template <typename T, typename Repository, typename WatchQuery>
LiveSubscription watchOver(Provider<std::shared_ptr<Repository>>& provider, const LiveSink<T>& sink,
                           WatchQuery watchQuery) {
    sink.dependsOn(provider.invalidated());
    std::shared_ptr<Repository> repository = provider.read();
    auto watch = watchQuery(*repository, sink);
    // The watch ends before the repository (and its database) goes.
    return LiveSubscription(std::make_pair(std::move(repository), std::move(watch)));
}

// The build of a family keyed by a business id (or another record's id) over
// one repository's watch: watchQuery(repository, key, sink).
template <typename T, typename Repository, typename WatchQuery>
std::shared_ptr<Family<QString, T>> liveListOver(AppScope& scope, const FamilyDef<QString, T>& def,
                                                 const RepositoryDef<Repository>& repository,
                                                 WatchQuery watchQuery) {
    auto& provider = scope[repository];
    return std::make_shared<Family<QString, T>>(
        QString::fromLatin1(def.name()),
        [&provider, watchQuery](const QString& key, LiveSink<T> sink) {
            return watchOver<T>(provider, sink, [&key, &watchQuery](Repository& r, const LiveSink<T>& s) {
                return watchQuery(r, key, s);
            });
        },
        scope.scheduler());
}

} // namespace quorvane
