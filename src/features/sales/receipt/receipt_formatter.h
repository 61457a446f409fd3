#pragma once

#include "features/sales/receipt/receipt_data.h"

namespace quorvane {
class AppLocalizations;
struct AppConfig;
} // namespace quorvane

namespace quorvane {

// Turns the values of one sale into the receipt every output prints.
class ReceiptFormatter {
public:
    struct Sale {
        BusinessEntity business;
        QString saleNumber; // the stored sale number, or the sale id without one
        QDateTime date;
        QList<ReceiptLine> lines;
        double discount = 0;
        double serviceCharge = 0;
        double tax = 0;
        QString paymentMethodLabel;
        std::optional<QList<ReceiptPaymentLine>> paymentLines;
        std::optional<QString> cashierName;
        double paidAmount = 0;
        double balanceDue = 0;
        ReceiptLabels labels;
        std::optional<QDateTime> refundedAt;
    };

    // Subtotal and total are summed in hundredths, each line total rounded on
    // its own first; nothing is clamped, so a large discount gives a negative
    // total. An amount that is not a finite number counts as 0. Never throws.
    static ReceiptData fromSale(const Sale& sale);

    // The captions in the language of `texts`; the powered-by line names the
    // edition.
    static ReceiptLabels localizedLabels(const AppLocalizations& texts, const AppConfig& config);
};

} // namespace quorvane
