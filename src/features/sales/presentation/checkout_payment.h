#pragma once

#include "features/sales/domain/sale_payment_split_input.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// One payment line of the checkout while splitting.
struct CartPaymentSplit {
    QString methodName;
    double amount = 0;
    bool operator==(const CartPaymentSplit&) const = default;
};

// How the cashier chose to be paid; what sale completion stores.
struct CheckoutPaymentResult {
    QString methodLabel;
    QList<SalePaymentSplitInput> payments;
    QList<CartPaymentSplit> displaySplits; // empty unless split
    bool isSplit = false;
    std::optional<QString> customerId; // none for no customer or the walk-in one
    QString saleType;                  // "cash" or "credit"
    double paidAmount = 0;             // paid now; 0 unless credit
};

inline const QString kCreditMethodName = QStringLiteral("Credit");

// The amount written with two decimals and read back: the nearest hundredth
// of the exact binary value, so half of 10.01 is 5.00.
double roundToCents(double amount);

// "cash" when present with that exact case, else the first name.
QString initialCheckoutMethod(const QStringList& methodNames);
// Two lines: half the total on the selected method, the rest on the first
// other method (or the same one when there is only one).
QList<CartPaymentSplit> initialSplits(double total, const QString& selectedMethod,
                                      const QStringList& methodNames);
// Each line rounded to hundredths on its own, then added.
qint64 splitSumMinor(const QList<CartPaymentSplit>& splits);
bool splitValid(const QList<CartPaymentSplit>& splits, double total);
// The last line takes what the others leave of the total, in 0..10^12.
QList<CartPaymentSplit> balanceLastToTotal(QList<CartPaymentSplit> splits, double total);

// The payment of a credit sale with `paidNow` received on `payMethod`; the
// part left on credit is marked as such so that the sale does not store it
// as money received, whatever the business calls its own methods.
CheckoutPaymentResult creditCheckoutResult(double total, double paidNow, const QString& payMethod);
CheckoutPaymentResult splitCheckoutResult(const QList<CartPaymentSplit>& splits);
CheckoutPaymentResult singleCheckoutResult(double total, const QString& method);

} // namespace quorvane
