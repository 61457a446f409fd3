#pragma once

#include <QDateTime>
#include <QString>

namespace quorvane {

class SqlConnection;

// The date an edit made here gives a row that dates its edits: `wanted`
// (this terminal's now), or the second after the one the held version is
// dated, whichever is later. Terminals keep the later dated of two versions,
// so an edit made after reading another's wins over it however far this
// clock is behind that one's. Dates are stored in whole seconds.
QDateTime editDateAfterHeld(SqlConnection& connection, const QString& table, const QString& rowId,
                            const QDateTime& wanted);

} // namespace quorvane
