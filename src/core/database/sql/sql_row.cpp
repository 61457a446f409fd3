/*
 * Copies a result row into a map by column name; a repeated name keeps its last value.
 */
#include "core/database/sql/sql_row.h"

namespace quorvane {

QVariantMap SqlRow::toMap() const {
    QVariantMap map;
    if (!m_columns) return map;
    for (int i = 0; i < m_values.size(); ++i)
        map.insert(m_columns->names.at(i), m_values.at(i));
    return map;
}

} // namespace quorvane
