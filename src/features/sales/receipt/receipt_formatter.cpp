/*
 * Builds the receipt data from a sale: amounts that are not finite become 0 first, and only then
 * are subtotal and total worked out from the cleaned values. The sale brings no subtotal or total
 * of its own, so the two sums made here are the receipt's. Captions are made separately and travel
 * in the sale's labels, so a caller needs them before it converts the sale.
 */
#include "features/sales/receipt/receipt_formatter.h"

#include "core/config/app_config.h"
#include "core/utils/money_units.h"
#include "l10n/app_localizations.h"

#include <cmath>

namespace quorvane {

ReceiptData ReceiptFormatter::fromSale(const Sale& sale) {
    ReceiptData receipt;
    receipt.business = sale.business;
    receipt.saleNumber = sale.saleNumber;
    receipt.date = sale.date;
    receipt.lines = sale.lines;
    for (ReceiptLine& line : receipt.lines) {
        line.unitPrice = finiteOrZero(line.unitPrice);
        line.lineTotal = finiteOrZero(line.lineTotal);
    }
    receipt.discount = finiteOrZero(sale.discount);
    receipt.serviceCharge = finiteOrZero(sale.serviceCharge);
    receipt.tax = finiteOrZero(sale.tax);

    // Sums whole hundredths so that the total agrees with the printed lines: three line totals of
    // 1.004 count 100 each and give 3.00, where adding first would give 3.01.
    qint64 subtotalMinor = 0;
    for (const ReceiptLine& line : receipt.lines)
        subtotalMinor += toMinorUnits(line.lineTotal);
    receipt.subtotal = fromMinorUnits(subtotalMinor);
    receipt.total = fromMinorUnits(subtotalMinor - toMinorUnits(receipt.discount) +
                                   toMinorUnits(receipt.serviceCharge) + toMinorUnits(receipt.tax));

    receipt.paymentMethodLabel = sale.paymentMethodLabel;
    receipt.paymentLines = sale.paymentLines;
    if (receipt.paymentLines) {
        for (ReceiptPaymentLine& line : *receipt.paymentLines)
            line.amount = finiteOrZero(line.amount);
    }
    receipt.cashierName = sale.cashierName;
    receipt.refundedAt = sale.refundedAt;
    receipt.paidAmount = finiteOrZero(sale.paidAmount);
    receipt.balanceDue = finiteOrZero(sale.balanceDue);
    receipt.labels = sale.labels;
    return receipt;
}

ReceiptLabels ReceiptFormatter::localizedLabels(const AppLocalizations& texts, const AppConfig& config) {
    // Filled by position, so this order must follow the member order of ReceiptLabels.
    return ReceiptLabels{
        texts.saleNumber(),
        texts.cashier(),
        texts.subtotal(),
        texts.discount(),
        texts.serviceCharge(),
        texts.tax(),
        texts.total(),
        texts.paid(),
        texts.balanceDue(),
        texts.payment(),
        texts.refunded(),
        texts.thankYou(),
        config.brandText(texts.poweredByQuorvane()),
    };
}

} // namespace quorvane
