#pragma once

#include "features/business/domain/business_entity.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <optional>

namespace quorvane {

// What the business settings form edits, as typed. Filled once from the
// stored record; later changes of the record do not refill it.
struct BusinessSettingsFields {
    QString name;
    QString phone;
    QString address;
    QString currency;
    QString taxPercent;
    QString serviceChargePercent;
    QString minStockQuantityAlert;
    QString discountValue;
    bool blockOutOfStock = false;
    bool allowCreditSales = false;
    bool discountEnabled = false;
    QString discountMode = QStringLiteral("seller");
    bool syncEnabled = false;
    std::optional<QString> logoPath;
    std::optional<QString> pairingCode;

    bool operator==(const BusinessSettingsFields&) const = default;
};

// The messages under the fields after a refused save; empty when valid.
struct BusinessSettingsErrors {
    QString name;
    QString currency;
    QString minStockQuantityAlert;
    QString discountValue;

    bool any() const {
        return !name.isEmpty() || !currency.isEmpty() || !minStockQuantityAlert.isEmpty() ||
               !discountValue.isEmpty();
    }
    bool operator==(const BusinessSettingsErrors&) const = default;
};

inline constexpr double kMaxDiscountValue = 1'000'000'000;
inline constexpr qint64 kMaxMinStockQuantityAlert = 999'999;
inline constexpr int kMinStockQuantityAlertDigits = 6;

// A whole percentage as an integer ("15"), any other with one decimal,
// halves rounded up ("7.25" gives "7.3").
QString pctFieldText(double value);
// The shortest text that reads back as the same number, a whole number
// with ".0"; empty for 0.
QString discountFieldText(double value);

BusinessSettingsFields settingsFieldsFor(const BusinessEntity& business);
BusinessSettingsErrors validateSettings(const BusinessSettingsFields& fields, const AppLocalizations& texts);

// The record the form stores over `stored` (the live record). A percentage
// whose text is still the one the form opened with keeps the stored value,
// so a rounded display never changes what was kept.
BusinessEntity settingsRecord(const BusinessSettingsFields& fields, const BusinessSettingsFields& opened,
                              const BusinessEntity& stored);

} // namespace quorvane
