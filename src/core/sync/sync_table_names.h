#pragma once

#include <QString>

namespace quorvane::sync_tables {

// The tables the sync steps name themselves.
inline const QString businesses = QStringLiteral("businesses");
inline const QString products = QStringLiteral("products");
inline const QString sales = QStringLiteral("sales");
inline const QString saleItems = QStringLiteral("sale_items");
inline const QString tombstones = QStringLiteral("sync_tombstones");

} // namespace quorvane::sync_tables
