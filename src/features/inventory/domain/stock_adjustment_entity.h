#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// One recorded change of a product's stock. Immutable by convention.
struct StockAdjustmentEntity {
    QString id;
    QString productId;
    qint64 quantityDelta = 0; // above 0 adds stock, below 0 removes it
    QString reasonCode;       // a StockAdjustmentReasons code, as stored
    std::optional<QString> note;
    QDateTime createdAt;
    std::optional<QString> userId; // the staff member

    // A list patched with equal rows keeps their cards.
    bool operator==(const StockAdjustmentEntity&) const = default;
};

} // namespace quorvane
