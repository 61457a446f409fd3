/*
 * Checks the rules behind the product form without building a widget. The tests cover texts turned
 * into amounts or error messages, input cut down to what a field accepts, and the way the service
 * and stock switches act on each other.
 */
#include "features/products/presentation/product_form_rules.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

TEST(ProductFormRules, PriceAndStockTextsParseOrSayWhyNot) {
    const AppLocalizations texts(AppLanguage::en);
    const struct {
        const char* price;
        const char* error;
        std::optional<double> value;
    } prices[] = {
        {"12.", "", 12.0},
        {".", "Invalid", std::nullopt},
        {"", "Required", std::nullopt},
        {"  ", "Required", std::nullopt},
        {"0.5", "", 0.5},
        {" 3 ", "", 3.0},
    };
    for (const auto& c : prices) {
        // Message and value have to agree: an empty message goes with a parsed number, any other
        // with none. "12." counts as 12 and " 3 " as 3, while a lone point is no number.
        EXPECT_EQ(priceError(QString::fromUtf8(c.price), texts), c.error) << c.price;
        EXPECT_EQ(parsePrice(QString::fromUtf8(c.price)), c.value) << c.price;
    }

    // The text of twenty nines does not fit in a 64-bit integer, so digits alone can still be
    // refused.
    const struct {
        const char* stock;
        bool service;
        const char* error;
    } stocks[] = {
        {"12", false, ""},
        {"", false, "Required"},
        {"99999999999999999999", false, "Whole number"},
        {"", true, ""}, // a service has no stock to check
    };
    for (const auto& c : stocks)
        EXPECT_EQ(stockError(QString::fromUtf8(c.stock), c.service, texts), c.error) << c.stock;

    // A cost may be left out: empty text and a lone point both count as 0, where a price would be
    // refused.
    EXPECT_EQ(parseCost(QString()), 0);
    EXPECT_EQ(parseCost(QStringLiteral(".")), 0);
    EXPECT_EQ(parseCost(QStringLiteral("1.25")), 1.25);
}

TEST(ProductFormRules, InputIsCutToWhatTheFieldAccepts) {
    // The text is kept up to the first character that does not fit, not filtered: 12.5.3 stops at
    // its second point and -4 before its first character.
    const std::pair<const char*, const char*> decimals[] = {
        {"1,50", "1"}, {"12.5.3", "12.5"}, {"-4", ""}, {"abc", ""}, {".75", ".75"}, {"12.", "12."}};
    for (const auto& [typed, kept] : decimals)
        EXPECT_EQ(decimalPrefix(QString::fromUtf8(typed)), kept) << typed;
    // Here unwanted characters are dropped and the digits after them are kept, unlike the decimal
    // case above.
    EXPECT_EQ(digitsOnly(QStringLiteral("1 2-3a4")), "1234");
    EXPECT_EQ(capScannedBarcode(QString(300, u'7')).size(), 256);
    EXPECT_EQ(capScannedBarcode(QStringLiteral("4006381333931")), "4006381333931");

    EXPECT_EQ(productFormAmount(12), "12");
    EXPECT_EQ(productFormAmount(12.5), "12.50");
    // A synced price past any integer still opens the form.
    EXPECT_TRUE(productFormAmount(1e300).startsWith("1000000000000000052504760255204420248704"));
}

TEST(ProductFormRules, TheServiceSwitchWinsOverStockTrackingInEachEdition) {
    ProductFormFlags retail = ProductFormFlags::forNew(false);
    EXPECT_TRUE(retail.tracksStock);
    retail.stockText = QStringLiteral("12");
    EXPECT_EQ(retail.openingStock(), 12);
    // Making it a service clears both the tracking and the typed 12, so no opening stock is left
    // behind.
    retail.setService(true);
    EXPECT_FALSE(retail.tracksStock);
    EXPECT_EQ(retail.stockText, "0");
    retail.setService(false);
    EXPECT_FALSE(retail.tracksStock); // stays off until switched on again
    EXPECT_FALSE(retail.storedTracksStock());
    retail.setTracksStock(true);
    retail.stockText = QStringLiteral("5");
    retail.setTracksStock(false);
    EXPECT_EQ(retail.stockText, "0");
    EXPECT_EQ(retail.openingStock(), 0);

    // With true a new item starts untracked and a stored service flag is dropped on edit; with
    // false the flag is kept.
    EXPECT_FALSE(ProductFormFlags::forNew(true).tracksStock);
    ProductEntity storedService;
    storedService.isService = true;
    storedService.tracksStock = false;
    EXPECT_FALSE(ProductFormFlags::forEdit(storedService, true).isService);
    EXPECT_TRUE(ProductFormFlags::forEdit(storedService, false).isService);
}

} // namespace
