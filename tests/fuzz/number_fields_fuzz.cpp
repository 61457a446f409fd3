// Amounts and counts from outside: numbers a synced row may hold (any double)
// as the forms and receipts show them, and texts typed into amount fields.
// UBSan stops on any conversion out of range.
#include "fuzz_support.h"

#include "core/utils/csv.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "features/business/presentation/business_settings_form.h"
#include "features/products/domain/catalogue_csv.h"
#include "features/products/presentation/product_form_rules.h"

#include <cstring>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AppLocalizations texts(AppLanguage::en);
    // Every eight bytes one stored double.
    for (size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data + at, sizeof value);
        pctFieldText(value);
        discountFieldText(value);
        productFormAmount(value);
        csv::amountCell(value);
        toMinorUnits(value);
        fitsMinorUnits(value);
        percentOfMinorUnits(toMinorUnits(value), value);
        formatCurrencyAmount(value, QStringLiteral("USD "), 2);
        BusinessEntity business;
        business.taxPercent = value;
        business.serviceChargePercent = value;
        business.discountValue = value;
        business.minStockQuantityAlert = qint64(at);
        const BusinessSettingsFields opened = settingsFieldsFor(business);
        settingsRecord(opened, opened, business);
    }
    // The whole input as text typed into each field.
    const QString typed = QString::fromUtf8(fuzz::bytesOf(data, size));
    parsePrice(typed);
    parseCost(typed);
    parseStock(typed);
    priceError(typed, texts);
    stockError(typed, false, texts);
    decimalPrefix(typed);
    digitsOnly(typed);
    capScannedBarcode(typed);
    plainAmount(typed);
    BusinessSettingsFields fields;
    fields.name = QStringLiteral("Shop");
    fields.currency = QStringLiteral("USD");
    fields.taxPercent = typed;
    fields.serviceChargePercent = typed;
    fields.minStockQuantityAlert = typed;
    fields.discountValue = typed;
    validateSettings(fields, texts);
    settingsRecord(fields, BusinessSettingsFields{}, BusinessEntity{});
    return 0;
}
