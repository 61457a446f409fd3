/*
 * Declares the sync progress of a business: how far it has pulled, when it last pulled and pushed,
 * the last error and the last known auth epoch. insert() needs just the business id, as the other
 * columns either have a default or may be NULL.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct SyncState {
    QString businessId;
    qint64 lastPulledCursor = 0;
    // NULL as long as no pull time has been written, so check it before use; the same holds for
    // lastPushAt.
    std::optional<QDateTime> lastPullAt;
    std::optional<QDateTime> lastPushAt;
    std::optional<QString> lastError;
    qint64 lastKnownAuthEpoch = 0;

    QUORVANE_ROW_RECORD(SyncState)
};

struct SyncStatesCompanion {
    Value<QString> businessId;
    Value<qint64> lastPulledCursor;
    Value<std::optional<QDateTime>> lastPullAt;
    Value<std::optional<QDateTime>> lastPushAt;
    Value<std::optional<QString>> lastError;
    Value<qint64> lastKnownAuthEpoch;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static SyncStatesCompanion insert(QString businessId) {
        SyncStatesCompanion companion;
        companion.businessId = std::move(businessId);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(SyncStatesCompanion)
};

struct SyncStates {
    using Row = SyncState;
    using Companion = SyncStatesCompanion;
    static constexpr const char* sqlName = "sync_states";
    static constexpr const char* rowName = "SyncState";
    static constexpr const char* companionName = "SyncStatesCompanion";
    // The business id is itself the key, which limits the table to one row per business; a second
    // plain insert for the same business fails, and later changes have to update the row.
    static constexpr const char* primaryKey = "business_id";
    static constexpr std::array<const char*, 0> constraints{};
};

using SyncStatesTable = TableObject<SyncStates>;
extern template class TableObject<SyncStates>;

} // namespace quorvane
