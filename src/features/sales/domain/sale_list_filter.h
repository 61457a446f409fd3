#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// What a sales or transaction list asks for; an absent field adds no
// condition.
struct SaleListFilter {
    // Selects the sales without a staff member when given as userId.
    static inline const QString nullUserId = QStringLiteral("__null__");

    std::optional<QDateTime> from{};        // inclusive
    std::optional<QDateTime> to{};          // exclusive
    std::optional<QString> paymentMethod{}; // transaction lines only; trimmed, then exact
    std::optional<QString> userId{};
    std::optional<bool> refunded{};
    std::optional<QStringList> paymentStatuses{}; // sale lists only; empty = any
    std::optional<QString> customerId{};          // sale lists only
};

} // namespace quorvane
