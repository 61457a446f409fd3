#pragma once

#include <QtGlobal>

#include <optional>

namespace quorvane {

// The most a terminal takes as a price or a cost, as one line of a sale and as
// a sale's goods: 1,000,000,000,000.00. Even with a service charge and a tax of
// 100 % each on top, a sale stays below 4 × 10^14 hundredths, well inside the
// 2^53 up to which a double still holds every hundredth, so every line, total
// and stored figure reads back exactly.
inline constexpr qint64 kMaxAmountMinor = 100'000'000'000'000;
// The most units one line takes; a free product is bounded by this alone.
inline constexpr qint64 kMaxQuantity = 1'000'000'000;

// Whether a price or cost is finite and its hundredths within kMaxAmountMinor.
bool amountWithinBound(double amount);
// Goods of a sale in hundredths with one more line of that unit price and
// quantity; none when the quantity is outside 1..kMaxQuantity, or the line or
// the sum passes kMaxAmountMinor.
std::optional<qint64> addBoundedLine(qint64 goodsMinor, double unitPrice, qint64 quantity);

} // namespace quorvane
