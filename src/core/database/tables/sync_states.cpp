/*
 * Lists the columns of sync_states with their members, defaults and foreign key, and defines the
 * table from that list.
 */
#include "core/database/tables/sync_states.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<SyncStates> {
    using Row = SyncStates::Row;
    using Companion = SyncStates::Companion;
    // Unlike the other tables, no column generates a UUID: the key is the id of an existing
    // business, so that business must be stored first. Deleting it removes its sync state too.
    // Cursor and auth epoch start at 0.
    static constexpr std::tuple columns{
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::integer("last_pulled_cursor", "lastPulledCursor", &Row::lastPulledCursor,
                     &Companion::lastPulledCursor)
            .withDefault(sqlDefault::integer(0)),
        col::dateTime("last_pull_at", "lastPullAt", &Row::lastPullAt, &Companion::lastPullAt),
        col::dateTime("last_push_at", "lastPushAt", &Row::lastPushAt, &Companion::lastPushAt),
        col::text("last_error", "lastError", &Row::lastError, &Companion::lastError),
        col::integer("last_known_auth_epoch", "lastKnownAuthEpoch", &Row::lastKnownAuthEpoch,
                     &Companion::lastKnownAuthEpoch)
            .withDefault(sqlDefault::integer(0)),
    };
};

QUORVANE_DEFINE_TABLE(SyncStates)

} // namespace quorvane
