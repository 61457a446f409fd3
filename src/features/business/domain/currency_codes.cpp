/*
 * Holds the one list of currency codes. It is built on the first call, which C++ makes
 * thread-safe, and returned by reference, so later calls neither rebuild nor copy it.
 */
#include "features/business/domain/currency_codes.h"

namespace quorvane {

const QStringList& supportedCurrencyCodes() {
    static const QStringList codes{
        "USD", "EUR", "GBP", "NGN", "CAD", "AUD", "JPY", "INR", "CNY", "CHF", "SEK", "NOK", "DKK", "ZAR",
        "KES", "GHS", "AED", "SAR", "QAR", "OMR", "BHD", "KWD", "EGP", "MAD", "BRL", "MXN", "ARS", "CLP",
        "COP", "PEN", "TRY", "RUB", "UAH", "PLN", "CZK", "HUF", "RON", "BGN", "HRK", "RSD", "ILS", "PKR",
        "BDT", "LKR", "NPR", "THB", "MYR", "SGD", "IDR", "PHP", "VND", "KRW", "HKD", "NZD"};
    return codes;
}

} // namespace quorvane
