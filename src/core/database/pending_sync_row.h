#pragma once

#include <QString>
#include <QVariantMap>

namespace quorvane {

// One row waiting to be pushed: the table it comes from ("sync_tombstones"
// for a deletion), its id, and its columns as read, money as amounts.
struct PendingSyncRow {
    QString table;
    QString id;
    QVariantMap data;

    bool operator==(const PendingSyncRow&) const = default;
};

} // namespace quorvane
