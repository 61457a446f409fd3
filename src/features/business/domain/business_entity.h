#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// One business of the installation. Immutable by convention: build a changed
// copy to change it.
struct BusinessEntity {
    QString id;
    QString name;
    std::optional<QString> logo; // stored relative path of the logo image
    std::optional<QString> phone;
    std::optional<QString> address; // may hold several lines
    QString currency;               // ISO 4217 code as stored (any case, maybe blanks)
    bool blockSaleWhenOutOfStock = false;
    bool allowCreditSales = false;
    bool discountEnabled = false;
    QString discountMode = QStringLiteral("seller"); // "fixed", "percent" or "seller"
    double discountValue = 0;                        // fixed amount or percentage
    double taxPercent = 0;
    double serviceChargePercent = 0;
    qint64 minStockQuantityAlert = 0;
    bool syncEnabled = false;
    std::optional<QString> syncCode;
    std::optional<QString> recoveryCodeHash;
    std::optional<QDateTime> recoveryCodeAcknowledgedAt;
    QDateTime createdAt;

    bool operator==(const BusinessEntity&) const = default;

    BusinessEntity withRecoveryAcknowledged() const {
        BusinessEntity copy = *this;
        copy.recoveryCodeAcknowledgedAt = QDateTime::currentDateTime();
        return copy;
    }
};

} // namespace quorvane
