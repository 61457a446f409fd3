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
    static constexpr const char* primaryKey = "business_id";
    static constexpr std::array<const char*, 0> constraints{};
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

using SyncStatesTable = TableObject<SyncStates>;

} // namespace quorvane
