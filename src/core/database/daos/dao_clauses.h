#pragma once

#include <QString>

namespace quorvane::dao_clauses {

// The where and order clauses several tables' queries share.
inline const QString ofBusiness = QStringLiteral("business_id = ?");
// The order the shop made them in. Rows reach each terminal's table in
// another order (a pull, a restore), so that order is never used; the id
// settles rows of one second alike everywhere.
inline const QString oldestFirst = QStringLiteral("created_at ASC, id ASC");
// Rows of one second in one order on every terminal, and the same ones
// inside a limit.
inline const QString newestFirst = QStringLiteral("created_at DESC, id DESC");

} // namespace quorvane::dao_clauses
