#pragma once

#include <QString>

#include <optional>

namespace quorvane {

// The sync_status of a synchronised row: changed locally and not yet
// accepted, accepted by the server, or rejected by it.
enum class SyncStatus { pending, synced, failed };

inline QString syncStatusText(SyncStatus status) {
    switch (status) {
    case SyncStatus::synced:
        return QStringLiteral("synced");
    case SyncStatus::failed:
        return QStringLiteral("failed");
    case SyncStatus::pending:
        break;
    }
    return QStringLiteral("pending");
}

inline std::optional<SyncStatus> syncStatusFromText(const QString& text) {
    if (text == QLatin1String("pending")) return SyncStatus::pending;
    if (text == QLatin1String("synced")) return SyncStatus::synced;
    if (text == QLatin1String("failed")) return SyncStatus::failed;
    return std::nullopt;
}

} // namespace quorvane
