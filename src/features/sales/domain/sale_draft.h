#pragma once

#include "features/sales/domain/cart_line.h"
#include "features/sales/domain/sale_payment_split_input.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

// A counter sale as the till hands it over.
struct SaleDraft {
    QString businessId;
    bool blockSaleWhenOutOfStock = false;
    QList<CartLine> lines;
    QList<SalePaymentSplitInput> payments;
    double discountAmount = 0;
    double serviceChargeAmount = 0;
    double taxAmount = 0;
    // Only counts for saleType "credit".
    double paidAmount = 0;
    QString saleType;
    std::optional<QString> customerId;
    std::optional<QString> userId;
};

// A restaurant order sent to the kitchen, unpaid until it is closed.
struct OpenOrderDraft {
    QString businessId;
    bool blockSaleWhenOutOfStock = false;
    QList<CartLine> lines;
    QString tableName;
    qint64 tableNumber = 0;
    double discountAmount = 0;
    double serviceChargeAmount = 0;
    double taxAmount = 0;
    std::optional<QString> userId;
};

} // namespace quorvane
