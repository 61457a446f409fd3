#pragma once

#include "core/providers/selected_business_id.h"
#include "core/state/live_source.h"
#include "features/business/effective_business.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorvane {

// The live business list and the effective business drawn from it and from
// the user's pick. All three are disposed when nothing holds them; the list's
// database watch stops with them.
class BusinessSelection {
public:
    // Starts the database watch of every business (the business repository's watchAll).
    using WatchAllBusinesses = std::function<LiveSubscription(LiveSink<BusinessList>)>;

    BusinessSelection(SelectedBusinessId& selected, WatchAllBusinesses watchAll, Scheduler& scheduler);
    BusinessSelection(const BusinessSelection&) = delete;
    BusinessSelection& operator=(const BusinessSelection&) = delete;

    AutoDisposeProvider<BusinessList> businessesStreamProvider;
    AutoDisposeProvider<std::optional<QString>> effectiveBusinessIdProvider;
    AutoDisposeProvider<std::optional<BusinessEntity>> effectiveBusinessProvider;

private:
    LiveSubscription startEffectiveBusinessId(LiveSink<std::optional<QString>> sink);
    LiveSubscription startEffectiveBusiness(LiveSink<std::optional<BusinessEntity>> sink);

    SelectedBusinessId& m_selected;
};

// The start of a family keyed by one product (or other record) that lives
// inside the effective business: one empty list and nothing more without an
// effective business, else watch(businessId, key, sink); a change of the
// effective business starts it again for the new one.
template <typename Item>
typename Family<QString, QList<Item>>::Start withinEffectiveBusiness(
    AutoDisposeProvider<std::optional<QString>>& effectiveBusinessId,
    std::function<LiveSubscription(const QString& businessId, const QString& key, LiveSink<QList<Item>>)>
        watch) {
    return [&effectiveBusinessId, watch](const QString& key, LiveSink<QList<Item>> sink) -> LiveSubscription {
        struct Feed {
            Watch<std::optional<QString>> businessId;
            LiveSubscription inner;
        };
        auto feed = std::make_shared<Feed>();
        feed->businessId = effectiveBusinessId.watch();
        const std::optional<QString> id = feed->businessId.value().valueOr(std::nullopt);
        sink.dependsOn(feed->businessId.source());
        if (id) {
            feed->inner = watch(*id, key, sink);
        } else {
            sink.data({});
        }
        return feed;
    };
}

} // namespace quorvane
