#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

QString keyName(int key) {
    return AppLocalizations::keyName(key).toString();
}

// The text without its placeholders and plural syntax, as a reader sees its words.
QString words(QStringView pattern) {
    static const QRegularExpression syntax(
        QStringLiteral(R"(\{\s*\w+\s*\}|\{\s*\w+\s*,\s*plural\s*,|\b(one|other)\s*\{|\})"));
    return pattern.toString().remove(syntax);
}

TEST(Catalogue, HoldsEveryKeyWithATextInEveryLanguage) {
    // 931 keys of the screens plus "More" of the navigation bar, the business-limit warning,
    // the message of a build without sync, the last-administrator refusal, the wrong-PIN wait and
    // the refusal of a product change to a member without the right, the stock history's cap
    // notice, the stock page's submit label, where a shared file was saved, the refusal of a
    // scan while a pay dialog is open and the refusal to join with a replaced pairing code.
    EXPECT_EQ(AppLocalizations::keyCount(), 944);
    EXPECT_EQ(AppLocalizations::keyName(0), u"aboutQuorvane");
    for (AppLanguage language : supportedLanguages()) {
        const AppLocalizations t(language);
        for (int key = 0; key < AppLocalizations::keyCount(); ++key)
            EXPECT_FALSE(t.pattern(key).trimmed().isEmpty())
                << languageCode(language).toStdString() << ' ' << keyName(key).toStdString();
    }
}

TEST(Catalogue, ArabicTextsAreWrittenInArabic) {
    // Texts that are only a number or a placeholder, and the two plural texts whose Arabic
    // forms are the English ones by decision.
    const QSet<QString> exempt{"ten", "unexpectedError", "itemCountLabel", "orderLineAndItems"};
    static const QRegularExpression arabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    const AppLocalizations ar(AppLanguage::ar);
    for (int key = 0; key < AppLocalizations::keyCount(); ++key) {
        if (exempt.contains(keyName(key))) continue;
        EXPECT_TRUE(words(ar.pattern(key)).contains(arabicLetter))
            << keyName(key).toStdString() << ": " << ar.pattern(key).toString().toStdString();
    }
}

// Words that read the same as in English in that language; anything else equal to the
// English text is a translation left undone.
struct SameAsEnglish {
    AppLanguage language;
    QSet<QString> keys;
};

TEST(Catalogue, NoTextIsLeftInEnglish) {
    const QSet<QString> everywhere{"ten", "unexpectedError", "currencyCodeHint", "expenseCategoryMarketing"};
    const SameAsEnglish allowed[] = {
        {AppLanguage::ar, {"itemCountLabel", "orderLineAndItems"}},
        {AppLanguage::de,
         {"administrator", "app", "barcode", "dashboard", "details", "expenseCategoryTransport", "logo",
          "manager", "menuThemeBistro", "name", "ok", "receiptTemplateMinimal", "receiptTemplateModern",
          "restaurant", "sku", "team"}},
        {AppLanguage::es, {"app", "finalLabel", "itemCountLabel", "no", "sku", "subtotal", "total"}},
        {AppLanguage::fr,
         {"date",
          "description",
          "expenseCategoryTransport",
          "finalLabel",
          "logo",
          "menuThemeBistro",
          "note",
          "ok",
          "receiptTemplateMinimal",
          "restaurant",
          "restaurantMenu",
          "restaurantTables",
          "service",
          "serviceWithPercent",
          "stockCount",
          "supportFeedbackCategoryQuestion",
          "supportFeedbackMessageLabel",
          "total",
          "transactions",
          "type"}},
        {AppLanguage::pt, {"app", "finalLabel", "ok", "sku", "subtotal", "total"}},
    };
    const AppLocalizations en(AppLanguage::en);
    for (const SameAsEnglish& language : allowed) {
        const AppLocalizations t(language.language);
        for (int key = 0; key < AppLocalizations::keyCount(); ++key) {
            const QString name = keyName(key);
            if (t.pattern(key) == en.pattern(key) && !everywhere.contains(name) &&
                !language.keys.contains(name))
                ADD_FAILURE() << languageCode(language.language).toStdString() << ' ' << name.toStdString()
                              << " is still English: " << en.pattern(key).toString().toStdString();
        }
    }
}

// A stored "Other" expense reads as the support dialog's "Other" category.
TEST(Catalogue, TheOtherExpenseCategoryReadsAsTheOtherSupportCategory) {
    for (AppLanguage language : supportedLanguages()) {
        const AppLocalizations t(language);
        EXPECT_EQ(t.expenseCategoryOther(), t.supportFeedbackCategoryOther())
            << languageCode(language).toStdString();
    }
}

} // namespace
} // namespace quorvane::test
