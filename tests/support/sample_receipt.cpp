/*
 * Builds one fixed receipt, with its captions, for tests to print or compare. sampleReceipt()
 * fills in every amount itself instead of computing it, so a change to one line or charge must be
 * carried through to the totals by hand.
 */
#include "support/sample_receipt.h"

namespace quorvane::test {

ReceiptLabels englishReceiptLabels() {
    // Filled by position, so the order must follow the fields of ReceiptLabels.
    return ReceiptLabels{
        QStringLiteral("Sale #"),
        QStringLiteral("Cashier"),
        QStringLiteral("Subtotal"),
        QStringLiteral("Discount"),
        QStringLiteral("Service charge"),
        QStringLiteral("Tax"),
        QStringLiteral("Total"),
        QStringLiteral("Paid"),
        QStringLiteral("Balance Due"),
        QStringLiteral("Payment"),
        QStringLiteral("Refunded"),
        QStringLiteral("Thank you"),
        QStringLiteral("Powered by Quorvane"),
    };
}

ReceiptData sampleReceipt() {
    ReceiptData receipt;
    receipt.business.id = QStringLiteral("b1");
    receipt.business.name = QStringLiteral("Corner Cafe");
    receipt.business.address = QStringLiteral("12 High Street\nSpringfield");
    receipt.business.phone = QStringLiteral("555-0100");
    receipt.business.currency = QStringLiteral("usd");
    receipt.saleNumber = QStringLiteral("QV-T1-00025");
    receipt.date = QDateTime(QDate(2026, 3, 5), QTime(14, 7), Qt::LocalTime);
    receipt.lines = {
        {QStringLiteral("Flat white"), 2, 3.5, 7.0},
        {QStringLiteral("Croissant"), 1, 2.25, 2.25},
    };
    // The sum of the lines: 7.0 + 2.25.
    receipt.subtotal = 9.25;
    receipt.discount = 1.0;
    receipt.serviceCharge = 0.5;
    receipt.tax = 0.75;
    // 9.25 - 1.0 + 0.5 + 0.75 = 9.5, paid in full below, which leaves a balance of 0.
    receipt.total = 9.5;
    receipt.paymentMethodLabel = QStringLiteral("Cash");
    // The spaces are part of the value, so it equals the bare name only after trimming.
    receipt.cashierName = QStringLiteral("  Dana ");
    receipt.paidAmount = 9.5;
    receipt.balanceDue = 0;
    receipt.labels = englishReceiptLabels();
    return receipt;
}

} // namespace quorvane::test
