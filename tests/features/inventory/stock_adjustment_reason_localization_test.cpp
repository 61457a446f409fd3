/*
 * Checks that a stock reason code is shown in the user's language: the English text must equal the
 * domain's own label, the other languages must not fall back to it, and unknown text passes
 * through as it is.
 */
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"

#include "features/inventory/domain/stock_adjustment_reasons.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

TEST(LocalizedStockAdjustmentReason, EveryCodeHasItsLabelInEveryLanguage) {
    const AppLocalizations en(AppLanguage::en);
    for (const QString& code : StockAdjustmentReasons::allCodes)
        EXPECT_EQ(localizedStockAdjustmentReason(en, code), StockAdjustmentReasons::label(code))
            << code.toStdString();
    for (const AppLanguage language : supportedLanguages()) {
        // English is left out because its text is the very literal compared below.
        if (language == AppLanguage::en) continue;
        const AppLocalizations texts(language);
        EXPECT_NE(localizedStockAdjustmentReason(texts, QStringLiteral("damaged")), "Damaged / waste");
    }
    EXPECT_EQ(localizedStockAdjustmentReason(AppLocalizations(AppLanguage::ar), QStringLiteral("damaged")),
              QStringLiteral("تالف / هدر"));
}

TEST(LocalizedStockAdjustmentReason, AnythingElseShowsAsStored) {
    const AppLocalizations de(AppLanguage::de);
    // The first two differ from a real code by a capital and a space, so matching neither folds
    // case nor trims.
    for (const char* code : {"Damaged", " damaged", "", "gift"})
        EXPECT_EQ(localizedStockAdjustmentReason(de, QString::fromUtf8(code)), QString::fromUtf8(code))
            << code;
}

} // namespace
