#pragma once

#include <QtGlobal>

#include <cmath>

namespace quorvane {

// Amounts are stored and summed in hundredths of the currency unit. Doubles
// appear only at the edges (records, typed input); every calculation goes
// through these helpers.

// The amount in hundredths, rounded to the nearest integer with halves away
// from zero (19.99 gives 1999, not 1998). Never fails: a NaN or infinite
// amount gives 0, and amounts beyond the 64-bit range are clamped to it.
qint64 toMinorUnits(double amount);

// Whether the amount is finite and its hundredths fit in 64 bits, so that
// toMinorUnits gives them exactly instead of a clamped value. Every write
// refuses an amount that fails this.
bool fitsMinorUnits(double amount);

// An amount that is not a finite number counts as 0 where it enters a
// total or a receipt (prices and settings can arrive from synced rows).
inline double finiteOrZero(double amount) {
    return std::isfinite(amount) ? amount : 0.0;
}

// Hundredths back to an amount (1999 gives 19.99).
double fromMinorUnits(qint64 minorUnits);

// round(amountMinor * percent / 100), computed in that order in floating point,
// halves away from zero. A non-finite percent gives 0.
qint64 percentOfMinorUnits(qint64 amountMinor, double percent);

// Converter between a money column (hundredths) and the amount records carry.
struct MoneyMinorUnitsConverter {
    static qint64 toSql(double amount) { return toMinorUnits(amount); }
    static double fromSql(qint64 minorUnits) { return fromMinorUnits(minorUnits); }
};

} // namespace quorvane
