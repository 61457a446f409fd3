/*
 * Turns a stored business record into the text the settings form edits, checks that text, and
 * builds the record to store from it. The work goes from settingsFieldsFor through
 * validateSettings to settingsRecord, which also takes the opening text so that it can tell an
 * edited percentage from an untouched one. settingsRecord reports no errors: it clamps typed
 * numbers or falls back, so messages for the user have to come from validateSettings first.
 */
#include "features/business/presentation/business_settings_form.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// Whole and small enough to be written as a 64-bit integer; a stored value
// from another terminal may be neither.
bool isWhole(double value) {
    // The bound sits just under 2^53, so a double that passes is exact and its cast to qint64 is
    // defined. NaN and infinity fail at isfinite.
    return std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9.0e15;
}

double numberOr(const QString& text, double fallback) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

std::optional<QString> enteredOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

double percentFrom(const QString& typed, const QString& opened, double stored) {
    // A stored 7.25 opens as "7.3"; left alone, it must stay 7.25. Edited text is parsed: "150"
    // gives 100, an emptied field gives 0.
    if (typed == opened) return stored;
    return std::clamp(numberOr(typed, 0), 0.0, 100.0);
}

} // namespace

QString pctFieldText(double value) {
    if (isWhole(value)) return QString::number(qint64(value));
    // For 7.25: 72.5 + 0.5 = 73, then "7.3". A value such as 14.96 rounds to "15.0", as only whole
    // input takes the branch above.
    return QString::number(std::floor(value * 10 + 0.5) / 10, 'f', 1);
}

QString discountFieldText(double value) {
    if (value == 0) return QString();
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

BusinessSettingsFields settingsFieldsFor(const BusinessEntity& business) {
    BusinessSettingsFields fields;
    fields.name = business.name;
    fields.phone = business.phone.value_or(QString());
    fields.address = business.address.value_or(QString());
    fields.currency = business.currency;
    // Zero opens as an empty field, which percentFrom reads back as 0 once edited.
    fields.taxPercent = business.taxPercent == 0 ? QString() : pctFieldText(business.taxPercent);
    fields.serviceChargePercent =
        business.serviceChargePercent == 0 ? QString() : pctFieldText(business.serviceChargePercent);
    fields.minStockQuantityAlert = QString::number(business.minStockQuantityAlert);
    fields.discountValue = discountFieldText(business.discountValue);
    fields.blockOutOfStock = business.blockSaleWhenOutOfStock;
    fields.allowCreditSales = business.allowCreditSales;
    fields.discountEnabled = business.discountEnabled;
    fields.discountMode = business.discountMode;
    fields.syncEnabled = business.syncEnabled;
    fields.logoPath = business.logo ? enteredOrNone(*business.logo) : std::nullopt;
    fields.pairingCode = business.syncCode;
    return fields;
}

BusinessSettingsErrors validateSettings(const BusinessSettingsFields& fields, const AppLocalizations& texts) {
    BusinessSettingsErrors errors;
    if (fields.name.trimmed().isEmpty()) errors.name = texts.required();
    if (fields.currency.trimmed().isEmpty()) errors.currency = texts.required();

    const QString threshold = fields.minStockQuantityAlert.trimmed();
    bool whole = false;
    // An overflowing number leaves whole false as well, so it is reported as invalid.
    const qint64 count = threshold.toLongLong(&whole);
    if (threshold.isEmpty())
        errors.minStockQuantityAlert = texts.required();
    else if (!whole || count < 0)
        errors.minStockQuantityAlert = texts.invalidValue();

    // In seller mode the form hides the value, so an error on it could not be seen or corrected.
    if (fields.discountEnabled && fields.discountMode != QLatin1String("seller")) {
        const QString typed = fields.discountValue.trimmed();
        bool ok = false;
        const double value = typed.toDouble(&ok);
        if (typed.isEmpty())
            errors.discountValue = texts.required();
        else if (!ok || !std::isfinite(value) || value < 0)
            errors.discountValue = texts.invalidValue();
        else if (fields.discountMode == QLatin1String("percent") && value > 100)
            errors.discountValue = texts.invalidValue();
    }
    return errors;
}

BusinessEntity settingsRecord(const BusinessSettingsFields& fields, const BusinessSettingsFields& opened,
                              const BusinessEntity& stored) {
    // Starts from the live record, so whatever the form does not edit, such as the id, carries
    // over.
    BusinessEntity record = stored;
    record.name = fields.name.trimmed();
    record.logo = fields.logoPath;
    record.phone = enteredOrNone(fields.phone);
    record.address = enteredOrNone(fields.address);
    record.currency = fields.currency.trimmed().toUpper();
    record.blockSaleWhenOutOfStock = fields.blockOutOfStock;
    record.allowCreditSales = fields.allowCreditSales;
    record.discountEnabled = fields.discountEnabled;
    record.discountMode = fields.discountMode;
    // Kept while the field is hidden: the mode may come back to it.
    record.discountValue = std::clamp(numberOr(fields.discountValue, 0), 0.0, kMaxDiscountValue);
    record.taxPercent = percentFrom(fields.taxPercent, opened.taxPercent, stored.taxPercent);
    record.serviceChargePercent =
        percentFrom(fields.serviceChargePercent, opened.serviceChargePercent, stored.serviceChargePercent);
    bool whole = false;
    const qint64 threshold = fields.minStockQuantityAlert.trimmed().toLongLong(&whole);
    // Text that is no integer gives 10; "-5" gives 0.
    record.minStockQuantityAlert = whole ? std::clamp<qint64>(threshold, 0, kMaxMinStockQuantityAlert) : 10;
    record.syncEnabled = fields.syncEnabled;
    record.syncCode = fields.pairingCode;
    return record;
}

} // namespace quorvane
