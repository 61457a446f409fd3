#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// The kitchen status of a sale item. Statuses only move forward, in rank
// order; a stored text outside the four counts as finished.
class KitchenItemStatus {
public:
    KitchenItemStatus() = delete;

    static const QString statusNew;
    static const QString preparing;
    static const QString ready;
    static const QString completed;

    // The four statuses in rank order.
    static const QStringList& all();
    // Exact, case-sensitive comparison: "Ready" and " new" are not statuses.
    static bool isKnown(const QString& status);
    // The status itself when known, otherwise "completed" (a null or empty
    // text too).
    static QString normalize(const QString& status);
    static QString normalize(const std::optional<QString>& status);
    // 0 for "new" up to 3 for "completed", of the normalised status.
    static int rank(const QString& status);
    // The status that follows the normalised one; none after "completed".
    static std::optional<QString> next(const QString& status);
    static std::optional<QString> next(const std::optional<QString>& status);
};

} // namespace quorvane
