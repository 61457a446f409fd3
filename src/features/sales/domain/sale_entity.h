#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

// A stored sale or restaurant order as the screens see it. Amounts are in the
// business currency; times are local.
struct SaleEntity {
    QString id{};
    QString saleNumber{};
    QString businessId{};
    double totalAmount = 0;
    double discountAmount = 0;
    double serviceChargeAmount = 0;
    double taxAmount = 0;
    double finalAmount = 0;
    QString paymentMethod{}; // "Pending" while open, else the payment summary
    QDateTime createdAt{};
    std::optional<QString> userId{};
    std::optional<QDateTime> refundedAt{};
    QString saleType{};
    double paidAmount = 0;
    double balanceAmount = 0;
    QString paymentStatus{};
    QString orderStatus{};
    std::optional<QString> diningTableName{};

    // Lets a live list skip a row rewritten with the same values.
    bool operator==(const SaleEntity&) const = default;
};

// One line of a sale.
struct SaleItemEntity {
    QString id{};
    QString productId{};
    qint64 quantity = 0;
    double price = 0;     // unit price
    double total = 0;     // line total
    QString itemStatus{}; // always one of the four kitchen statuses

    bool operator==(const SaleItemEntity&) const = default;
};

// One payment part of a sale.
struct SalePaymentSplitEntity {
    QString id{};
    QString methodName{};
    double amount = 0;

    bool operator==(const SalePaymentSplitEntity&) const = default;
};

// One sale with its items and payment parts, read together; no sale once
// it is gone.
struct SaleSnapshot {
    std::optional<SaleEntity> sale{};
    QList<SaleItemEntity> items{};
    QList<SalePaymentSplitEntity> splits{};

    bool operator==(const SaleSnapshot&) const = default;
};

// One payment part with the sale it belongs to, for the transaction list.
// The amount stays positive for a refunded sale.
struct PaymentTransactionLineEntity {
    QString id{}; // the payment part's id
    QString saleId{};
    QString saleNumber{};
    QString methodName{}; // as stored
    double amount = 0;
    QDateTime createdAt{};
    std::optional<QDateTime> refundedAt{};
};

} // namespace quorvane
