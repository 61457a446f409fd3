/*
 * Compares the wanted time with the row's stored updated_at in whole seconds; with no row or a
 * null date, the wanted time stands.
 */
#include "core/database/daos/edit_dates.h"

#include "core/database/sql/sql_connection.h"

namespace quorvane {

QDateTime editDateAfterHeld(SqlConnection& connection, const QString& table, const QString& rowId,
                            const QDateTime& wanted) {
    const auto held = connection.selectOne("SELECT updated_at FROM " + table + " WHERE id = ?", {rowId});
    if (!held || held->value(0).isNull()) return wanted;
    const qint64 heldSecond = held->value(0).toLongLong();
    const qint64 ms = wanted.toMSecsSinceEpoch();
    // Rounds down before 1970 too: -1500 ms gives -2, where plain division would give -1.
    const qint64 wantedSecond = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (wanted.isValid() && wantedSecond > heldSecond) return wanted;
    // Equal seconds land here too: held 100 s and wanted 100.9 s give 101 s.
    return QDateTime::fromSecsSinceEpoch(heldSecond + 1);
}

} // namespace quorvane
