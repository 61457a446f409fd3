/*
 * Works out which business is in effect and keeps that answer live. The id feed combines the
 * business list with the user's pick, and the entity feed combines that id with the same list.
 * Each start function builds a Feed that owns its inputs, lets its callbacks reach it only weakly,
 * and returns it as the subscription.
 */
#include "features/business/business_selection.h"

namespace quorvane {

namespace {

// Disconnects a Qt connection with its owner.
struct ScopedConnection {
    QMetaObject::Connection connection;
    ScopedConnection() = default;
    // The source is left with an empty connection, so its destructor does not cut the one that
    // moved here.
    ScopedConnection(ScopedConnection&& other) noexcept
        : connection(std::exchange(other.connection, {})) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            // The old connection has to go before it is overwritten, as nothing else would
            // disconnect it.
            QObject::disconnect(connection);
            connection = std::exchange(other.connection, {});
        }
        return *this;
    }
    ~ScopedConnection() { QObject::disconnect(connection); }
};

} // namespace

// The start functions capture this, so the object must stay where it was built. m_selected is
// bound after the providers, so no start function may run during construction.
BusinessSelection::BusinessSelection(SelectedBusinessId& selected, WatchAllBusinesses watchAll,
                                     Scheduler& scheduler)
    : businessesStreamProvider(QStringLiteral("businessesStreamProvider"), std::move(watchAll), scheduler)
    , effectiveBusinessIdProvider(
          QStringLiteral("effectiveBusinessIdProvider"),
          [this](LiveSink<std::optional<QString>> sink) { return startEffectiveBusinessId(std::move(sink)); },
          scheduler)
    , effectiveBusinessProvider(
          QStringLiteral("effectiveBusinessProvider"),
          [this](LiveSink<std::optional<BusinessEntity>> sink) {
              return startEffectiveBusiness(std::move(sink));
          },
          scheduler)
    , m_selected(selected) {}

LiveSubscription BusinessSelection::startEffectiveBusinessId(LiveSink<std::optional<QString>> sink) {
    struct Feed {
        Watch<BusinessList> businesses;
        ScopedConnection selection;
        std::optional<std::optional<QString>> published;
    };
    auto feed = std::make_shared<Feed>();
    // Publishes only real changes, so what is keyed by the effective business
    // does not start over on every change of the business list.
    auto recompute = [this, sink, weakFeed = std::weak_ptr<Feed>(feed)] {
        // The feed owns the watch and the watch holds this callback; a strong pointer here would
        // form a cycle that never ends. A call that comes before the watch is assigned stops at
        // the next check.
        const auto current = weakFeed.lock();
        if (!current || !current->businesses) return;
        auto id = effectiveBusinessIdFrom(current->businesses.value(), m_selected.state());
        if (current->published == id) return;
        current->published = id;
        sink.data(std::move(id));
    };
    feed->businesses = businessesStreamProvider.watch([recompute](const auto&) { recompute(); });
    feed->selection.connection =
        QObject::connect(&m_selected, &NotifierBase::changed, sink.context(), recompute);
    // Makes up for any call that came while the feed was still being filled.
    recompute();
    return feed;
}

LiveSubscription BusinessSelection::startEffectiveBusiness(LiveSink<std::optional<BusinessEntity>> sink) {
    struct Feed {
        Watch<std::optional<QString>> businessId;
        Watch<BusinessList> businesses;
    };
    auto feed = std::make_shared<Feed>();
    auto recompute = [sink, weakFeed = std::weak_ptr<Feed>(feed)] {
        const auto current = weakFeed.lock();
        // Both watches must be in place, because either one may call while the other is not yet
        // assigned.
        if (!current || !current->businessId || !current->businesses) return;
        // The list is read again on each call, so a renamed business is sent anew though its id
        // stays the same. An id that has no value yet counts as no business.
        sink.data(effectiveBusinessFrom(current->businesses.value(),
                                        current->businessId.value().valueOr(std::nullopt)));
    };
    feed->businessId = effectiveBusinessIdProvider.watch([recompute](const auto&) { recompute(); });
    feed->businesses = businessesStreamProvider.watch([recompute](const auto&) { recompute(); });
    recompute();
    return feed;
}

} // namespace quorvane
