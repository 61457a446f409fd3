#pragma once

#include <QList>
#include <QString>

namespace quorvane {

class SqlConnection;

struct SecondaryIndex {
    const char* name;
    const char* table;
    const char* columns;
    // A partial index's condition; none indexes every row.
    const char* where = nullptr;
};

// Indexes for the reads that would otherwise scan a whole history: a sale's
// items and payment parts, a product's stock movements, a business's open
// orders and sales of a period, newest first, its newest sales whatever
// their state, its credit sales still owed, and the kitchen's items not yet
// completed, and the rows waiting to be sent. A column every row of a
// one-business store shares gets no index of its own: a scan reads it faster.
const QList<SecondaryIndex>& secondaryIndexes();

// Creates the missing ones and drops retired ones; run at every open, so
// older stores follow too.
void ensureSecondaryIndexes(SqlConnection& connection);

} // namespace quorvane
