#pragma once

#include <QString>
#include <QStringList>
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

// Where a page of waiting rows ended: its last row's table and its key
// there (the id; for payment parts and items their sale's id, then theirs).
struct PendingSyncPosition {
    QString table;
    QStringList key;

    bool operator==(const PendingSyncPosition&) const = default;
};

} // namespace quorvane
