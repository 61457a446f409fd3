/*
 * Builds the payment lines of a sale paid by one method, split over several, or partly left on
 * credit. A split starts as two halves, can have its last line rebalanced, and is checked against
 * the total in whole hundredths. The functions share no state, and the result builders leave
 * customerId unset.
 */
#include "features/sales/presentation/checkout_payment.h"

#include "core/utils/money_units.h"

#include <algorithm>

namespace quorvane {

double roundToCents(double amount) {
    // Both calls use the C locale, so the decimal point reads back whatever the system language.
    return QString::number(amount, 'f', 2).toDouble();
}

QString initialCheckoutMethod(const QStringList& methodNames) {
    if (methodNames.contains(QStringLiteral("cash"))) return QStringLiteral("cash");
    // value(0) gives an empty name when the list is empty, where indexing would be invalid.
    return methodNames.value(0);
}

QList<CartPaymentSplit> initialSplits(double total, const QString& selectedMethod,
                                      const QStringList& methodNames) {
    // Starting from the first name covers a list whose only method is the selected one.
    QString other = methodNames.value(0);
    for (const QString& name : methodNames) {
        if (name != selectedMethod) {
            other = name;
            break;
        }
    }
    const double first = roundToCents(total / 2);
    // Taken from the remainder, not as a second half: 10.01 splits into 5.00 and 5.01, which still
    // add up.
    const double second = roundToCents(total - first);
    return {{selectedMethod, first}, {other, second}};
}

qint64 splitSumMinor(const QList<CartPaymentSplit>& splits) {
    qint64 sum = 0;
    for (const CartPaymentSplit& split : splits)
        sum += toMinorUnits(split.amount);
    return sum;
}

bool splitValid(const QList<CartPaymentSplit>& splits, double total) {
    return splits.size() >= 2 && splitSumMinor(splits) == toMinorUnits(total);
}

QList<CartPaymentSplit> balanceLastToTotal(QList<CartPaymentSplit> splits, double total) {
    if (splits.isEmpty()) return splits;
    // In hundredths: a sum of doubles like 33.33 + 0.1 would leave the last
    // line a cent off.
    qint64 others = 0;
    for (qsizetype i = 0; i + 1 < splits.size(); ++i)
        others += toMinorUnits(splits[i].amount);
    // For a total of 100.00 with 30.00 and 25.50 on the other lines, the last gets 4450. If the
    // others already exceed the total it gets 0, and splitValid then still refuses the split.
    const qint64 rest = std::clamp<qint64>(toMinorUnits(total) - others, 0, 100'000'000'000'000);
    splits.last().amount = fromMinorUnits(rest);
    return splits;
}

CheckoutPaymentResult creditCheckoutResult(double total, double paidNow, const QString& payMethod) {
    const qint64 totalMinor = toMinorUnits(total);
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires.
    const qint64 paidMinor = std::clamp<qint64>(toMinorUnits(paidNow), 0, std::max<qint64>(0, totalMinor));
    CheckoutPaymentResult result;
    result.saleType = QStringLiteral("credit");
    result.paidAmount = fromMinorUnits(paidMinor);
    // A zero total also lands here, because the paid part is clamped to 0, so this test must
    // precede the equality test.
    if (paidMinor <= 0) {
        result.payments = {{kCreditMethodName, total, true}};
        result.methodLabel = kCreditMethodName;
    } else if (paidMinor == totalMinor) {
        // Paid in full, so no credit line is added, yet saleType stays "credit".
        result.payments = {{payMethod, total}};
        result.methodLabel = payMethod;
    } else {
        // With 30.00 paid of 100.00, the lines are 30.00 on payMethod and 70.00 on credit.
        result.payments = {{payMethod, result.paidAmount},
                           {kCreditMethodName, fromMinorUnits(totalMinor - paidMinor), true}};
        result.methodLabel = payMethod + QStringLiteral(" + Credit");
    }
    return result;
}

CheckoutPaymentResult splitCheckoutResult(const QList<CartPaymentSplit>& splits) {
    CheckoutPaymentResult result;
    for (const CartPaymentSplit& split : splits)
        result.payments.append({split.methodName, split.amount});
    // Only the first method becomes the label; displaySplits keeps them all.
    result.methodLabel = splits.isEmpty() ? QString() : splits.first().methodName;
    result.displaySplits = splits;
    result.isSplit = true;
    result.saleType = QStringLiteral("cash");
    return result;
}

CheckoutPaymentResult singleCheckoutResult(double total, const QString& method) {
    CheckoutPaymentResult result;
    result.payments = {{method, total}};
    result.methodLabel = method;
    result.saleType = QStringLiteral("cash");
    return result;
}

} // namespace quorvane
