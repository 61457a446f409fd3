/*
 * Formats an amount as text from a currency code. The normalized code selects both the symbol and
 * the number of decimals from two tables, each with a fallback for codes it lacks. The number is
 * then rounded, grouped by thousands and put together behind sign and symbol. The tables are built
 * on first use and only read afterwards.
 */
#include "core/utils/money_format.h"

#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvane {

namespace {

// A currency may map to its own code, as CHF does; formatMoney then treats it like a code that is
// not listed.
const QHash<QString, QString>& currencySymbols() {
    static const QHash<QString, QString> symbols{
        {u"USD"_s, u"$"_s},      {u"CAD"_s, u"C$"_s},     {u"AUD"_s, u"A$"_s},      {u"MXN"_s, u"MX$"_s},
        {u"BRL"_s, u"R$"_s},     {u"ARS"_s, u"AR$"_s},    {u"CLP"_s, u"CL$"_s},     {u"COP"_s, u"CO$"_s},
        {u"PEN"_s, u"S/"_s},     {u"EUR"_s, u"\u20AC"_s}, {u"GBP"_s, u"\u00A3"_s},  {u"CHF"_s, u"CHF"_s},
        {u"SEK"_s, u"SEK"_s},    {u"NOK"_s, u"NOK"_s},    {u"DKK"_s, u"DKK"_s},     {u"PLN"_s, u"z\u0142"_s},
        {u"CZK"_s, u"CZK"_s},    {u"HUF"_s, u"HUF"_s},    {u"RON"_s, u"RON"_s},     {u"BGN"_s, u"BGN"_s},
        {u"HRK"_s, u"HRK"_s},    {u"RSD"_s, u"RSD"_s},    {u"TRY"_s, u"\u20BA"_s},  {u"RUB"_s, u"\u20BD"_s},
        {u"UAH"_s, u"\u20B4"_s}, {u"ILS"_s, u"\u20AA"_s}, {u"NGN"_s, u"\u20A6"_s},  {u"ZAR"_s, u"R"_s},
        {u"KES"_s, u"KSh"_s},    {u"GHS"_s, u"\u20B5"_s}, {u"EGP"_s, u"E\u00A3"_s}, {u"MAD"_s, u"MAD"_s},
        {u"AED"_s, u"AED"_s},    {u"SAR"_s, u"SAR"_s},    {u"QAR"_s, u"QAR"_s},     {u"OMR"_s, u"OMR"_s},
        {u"BHD"_s, u"BHD"_s},    {u"KWD"_s, u"KWD"_s},    {u"JPY"_s, u"\u00A5"_s},  {u"CNY"_s, u"\u00A5"_s},
        {u"INR"_s, u"\u20B9"_s}, {u"PKR"_s, u"\u20A8"_s}, {u"BDT"_s, u"\u09F3"_s},  {u"LKR"_s, u"\u20A8"_s},
        {u"NPR"_s, u"\u20A8"_s}, {u"THB"_s, u"\u0E3F"_s}, {u"MYR"_s, u"RM"_s},      {u"SGD"_s, u"S$"_s},
        {u"IDR"_s, u"Rp"_s},     {u"PHP"_s, u"\u20B1"_s}, {u"VND"_s, u"\u20AB"_s},  {u"KRW"_s, u"\u20A9"_s},
        {u"HKD"_s, u"HK$"_s},    {u"NZD"_s, u"NZ$"_s},
    };
    return symbols;
}

// Currencies whose minor unit is not the hundredth (ISO 4217 data as the
// locale libraries carry it, withdrawn codes included).
const QHash<QString, int>& nonDefaultDecimals() {
    // Only exceptions to two decimals are listed here, in groups of zero, three and four digits;
    // currencyDecimalDigits supplies 2 for the rest.
    static const QHash<QString, int> decimals = [] {
        QHash<QString, int> d;
        for (const char* code :
             {"ADP", "AFN", "ALL", "BIF", "BYR", "CLP", "COP", "DJF", "ESP", "GNF", "HUF", "IDR",
              "IQD", "IRR", "ISK", "ITL", "JPY", "KMF", "KPW", "KRW", "LAK", "LBP", "LUF", "MGA",
              "MGF", "MMK", "MRO", "PKR", "PYG", "RSD", "RWF", "SLL", "SOS", "STD", "SYP", "TMM",
              "TRL", "UGX", "UYI", "VND", "VUV", "XAF", "XOF", "XPF", "YER", "ZMK", "ZWD"})
            d.insert(QString::fromLatin1(code), 0);
        for (const char* code : {"BHD", "JOD", "KWD", "LYD", "OMR", "TND"})
            d.insert(QString::fromLatin1(code), 3);
        for (const char* code : {"CLF", "UYW"})
            d.insert(QString::fromLatin1(code), 4);
        return d;
    }();
    return decimals;
}

// Expects plain digits without sign or point, since every character counts towards a group.
QString groupThousands(const QString& digits) {
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    // The length of the incomplete first group. For 1234567 it is 1, so commas go before positions
    // 1 and 4, giving 1,234,567. When it is 0, the test for i != 0 prevents a leading comma.
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i - lead) % 3 == 0) grouped += u',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

int currencyDecimalDigits(const QString& normalizedCode) {
    return nonDefaultDecimals().value(normalizedCode, 2);
}

QString formatCurrencyAmount(double amount, const QString& prefix, int decimals) {
    // NaN is handled first and shown without sign or prefix, as it has no meaningful sign and
    // would pass through the arithmetic below.
    if (std::isnan(amount)) return u"NaN"_s;
    const QString sign = amount < 0 ? u"-"_s : QString();
    if (std::isinf(amount)) return sign + prefix + u"\u221E"_s;

    // Integer and fraction are rounded apart: the fraction is scaled and
    // rounded on its own and may carry one unit into the integer part.
    const double magnitude = std::fabs(amount);
    double integerPart = std::trunc(magnitude);
    // With zero decimals the power is 1, so the fraction rounds to 0 or 1, and a 1 is carried into
    // the integer part: 1234.5 becomes 1235.
    const double power = std::pow(10.0, decimals);
    double fraction = std::round((magnitude - integerPart) * power);
    // For 1.999 with two decimals the fraction rounds to 100, so the integer part becomes 2 and
    // the fraction 0, which gives 2.00 instead of 1.100.
    if (fraction >= power) {
        integerPart += 1;
        fraction -= power;
    }

    // The 'f' format with no decimals writes out all digits without an exponent, which the
    // grouping relies on.
    QString text = sign + prefix + groupThousands(QString::number(integerPart, 'f', 0));
    // The padding restores leading zeros: 1.05 leaves a fraction of 5, shown as 05. With zero
    // decimals the point is left out too.
    if (decimals > 0)
        text += u'.' + QString::number(static_cast<qint64>(fraction)).rightJustified(decimals, u'0');
    return text;
}

QString formatMoney(const QString& currencyCode, double amount) {
    // Both table lookups need this form, so " usd " finds the same entries as USD.
    const QString code = currencyCode.trimmed().toUpper();
    QString symbol = currencySymbols().value(code, code);
    // A code standing in for a symbol is set apart by a blank, as in CHF 5.00, while a real symbol
    // touches the number, as in $5.00.
    if (symbol == code) symbol += u' ';
    return formatCurrencyAmount(amount, symbol, currencyDecimalDigits(code));
}

} // namespace quorvane
