#pragma once

#include <QString>

namespace quorvane {

// The text every screen, receipt and export shows for an amount in a business's
// currency: "$1,234.50", "CHF 1,234.50", "¥1,235". Always United States number
// conventions, whatever the interface language. Never fails.
QString formatMoney(const QString& currencyCode, double amount);

// Fraction digits of an ISO 4217 code (already trimmed and upper-cased):
// 0 for JPY, 3 for KWD, 2 for unknown and empty codes.
int currencyDecimalDigits(const QString& normalizedCode);

// The number part shared by every money format: `prefix` (the symbol, with
// any blank already added) before the grouped absolute value, "-" before the
// prefix when the amount is negative. The fraction is rounded half away from
// zero from the binary value of the amount, so 2.675 gives 2.67.
QString formatCurrencyAmount(double amount, const QString& prefix, int decimals);

} // namespace quorvane
