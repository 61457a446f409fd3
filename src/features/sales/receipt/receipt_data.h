#pragma once

#include "features/business/domain/business_entity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

struct ReceiptLine {
    QString name;
    qint64 quantity = 0;
    double unitPrice = 0;
    double lineTotal = 0;
};

struct ReceiptPaymentLine {
    QString label; // the localised method name
    double amount = 0;
};

// The captions a receipt prints, in the language of the moment.
struct ReceiptLabels {
    QString saleNumber;
    QString cashier;
    QString subtotal;
    QString discount;
    QString serviceCharge;
    QString tax;
    QString total;
    QString paid;
    QString balanceDue;
    QString payment;
    QString refunded;
    QString thankYou;
    QString poweredBy;
};

// Everything a receipt shows, whatever it is printed on. Subtotal and total
// are made in hundredths by ReceiptFormatter; no layout adds anything up.
struct ReceiptData {
    BusinessEntity business;
    QString saleNumber;
    QDateTime date;
    QList<ReceiptLine> lines;
    double subtotal = 0;
    double discount = 0;
    double serviceCharge = 0;
    double tax = 0;
    double total = 0;
    QString paymentMethodLabel;
    std::optional<QList<ReceiptPaymentLine>> paymentLines; // absent or empty: show the label
    std::optional<QString> cashierName;
    std::optional<QDateTime> refundedAt;
    double paidAmount = 0;
    double balanceDue = 0;
    ReceiptLabels labels;

    // An amount in the receipt business's currency, as screens show money.
    QString formatCurrency(double amount) const;
};

} // namespace quorvane
