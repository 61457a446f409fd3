#pragma once

#include <QVariant>

struct sqlite3_stmt;

namespace quorvane {

// Binds a caller's value by its type (null, integer, real, blob, else text);
// returns SQLite's result code. The one conversion for every QVariant binding.
int bindVariant(sqlite3_stmt* statement, int index, const QVariant& value);

} // namespace quorvane
