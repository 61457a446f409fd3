/*
 * Checks the texts the interface shows in each language and the choice of that language from a
 * locale name. Most checks are table rows: a row names a language and carries a callable, the test
 * builds an AppLocalizations for that language, hands it to the callable and compares the whole
 * string. The plain tests after them compare texts that must agree with each other, and pin down
 * which locale names are matched, which raise an error and which fall back. No state is shared
 * between tests, so rows can be added or run in any order.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

using Text = std::function<QString(const AppLocalizations&)>;

// One count in one language. The callable already holds its count, so the row needs no field for
// it and one test body serves labels from different methods.
struct PluralCase {
    const char* name;
    AppLanguage language;
    Text text;
    // UTF-16, so that Arabic and accented letters do not depend on the compiler's narrow character
    // set; it must end in a null, since fromUtf16 is given no length.
    const char16_t* expected;
};

// GoogleTest finds this through the argument's type, so it must stay in the namespace of
// PluralCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const PluralCase& c, std::ostream* os) {
    *os << c.name;
}

// Empty because a row needs no set-up; TEST_P and the instantiation below are tied together by
// this class name.
class PluralForms : public ::testing::TestWithParam<PluralCase> {};

// The object is built afresh from the row's language, so no row depends on what another one
// selected.
TEST_P(PluralForms, PicksOneOrOtherByLanguage) {
    const PluralCase& c = GetParam();
    EXPECT_EQ(c.text(AppLocalizations(c.language)), QString::fromUtf16(c.expected));
}

// The count is captured by value because the returned callable is kept in a static table, long
// after this call has ended. itemCount(2) yields a callable that asks whichever language it is
// given for the label of 2.
Text itemCount(qint64 n) {
    return [n](const AppLocalizations& t) { return t.itemCountLabel(n); };
}
Text entries(qint64 n) {
    return [n](const AppLocalizations& t) { return t.entriesCount(n); };
}
// The counts used with this one go past the simple cases: 11 and 101 end in 1 but must not take
// the singular, and neither must -1.
Text selected(qint64 n) {
    return [n](const AppLocalizations& t) { return t.productsSelected(n); };
}

using L = AppLanguage;
// 0 takes `one` only in French and Portuguese; 2 takes `other` everywhere, Arabic included.
const PluralCase kPluralCases[] = {
    {"ar_items_0", L::ar, itemCount(0), u"0 items"},
    {"ar_items_1", L::ar, itemCount(1), u"1 item"},
    {"ar_items_2", L::ar, itemCount(2), u"2 items"},
    {"de_items_0", L::de, itemCount(0), u"0 Artikel"},
    {"de_items_1", L::de, itemCount(1), u"1 Artikel"},
    {"de_items_2", L::de, itemCount(2), u"2 Artikel"},
    {"en_items_0", L::en, itemCount(0), u"0 items"},
    {"en_items_1", L::en, itemCount(1), u"1 item"},
    {"en_items_2", L::en, itemCount(2), u"2 items"},
    {"es_items_0", L::es, itemCount(0), u"0 items"},
    {"es_items_1", L::es, itemCount(1), u"1 item"},
    {"es_items_2", L::es, itemCount(2), u"2 items"},
    {"fr_items_0", L::fr, itemCount(0), u"0 article"},
    {"fr_items_1", L::fr, itemCount(1), u"1 article"},
    {"fr_items_2", L::fr, itemCount(2), u"2 articles"},
    {"pt_items_0", L::pt, itemCount(0), u"0 item"},
    {"pt_items_1", L::pt, itemCount(1), u"1 item"},
    {"pt_items_2", L::pt, itemCount(2), u"2 itens"},
    {"ar_entries_0", L::ar, entries(0), u"0 إدخالات"},
    {"ar_entries_1", L::ar, entries(1), u"إدخال واحد"},
    {"ar_entries_2", L::ar, entries(2), u"2 إدخالات"},
    {"en_entries_0", L::en, entries(0), u"0 entries"},
    {"en_entries_1", L::en, entries(1), u"1 entry"},
    {"fr_entries_0", L::fr, entries(0), u"0 entrée"},
    {"pt_entries_0", L::pt, entries(0), u"0 lançamento"},
    {"pt_entries_2", L::pt, entries(2), u"2 lançamentos"},
    {"es_entries_0", L::es, entries(0), u"0 entradas"},
    {"de_selected_1", L::de, selected(1), u"1 Produkt ausgewählt"},
    {"de_selected_2", L::de, selected(2), u"2 Produkte ausgewählt"},
    {"ar_selected_1", L::ar, selected(1), u"تم اختيار منتج واحد"},
    {"ar_selected_11", L::ar, selected(11), u"تم اختيار 11 منتجات"},
    {"en_selected_101", L::en, selected(101), u"101 products selected"},
    {"en_selected_minus_1", L::en, selected(-1), u"-1 products selected"},
};
// The row's name becomes the end of the test's name, as in
// PluralForms.PicksOneOrOtherByLanguage/ar_items_0. GoogleTest accepts only letters, digits and
// underscores there, and a name may appear once in the table.
INSTANTIATE_TEST_SUITE_P(, PluralForms, ::testing::ValuesIn(kPluralCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts with arguments, the quotation marks and spaces of each language, and
// plural selects inside longer texts, as they must read.
struct SampleCase {
    const char* name;
    AppLanguage language;
    // The rows fill this with lambdas taking `auto&`; called with a const AppLocalizations, they
    // deduce a const reference, so they can use const methods only.
    Text text;
    const char16_t* expected;
};

// Separate from the PluralCase overload because the two row types are unrelated; each needs its
// own to be printed by name.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.name;
}

class SampleTexts : public ::testing::TestWithParam<SampleCase> {};

// The comparison covers each character, so an ordinary space where U+00A0 is expected, or a
// straight quotation mark for a curly one, fails although both look alike in the output.
TEST_P(SampleTexts, ReadExactly) {
    const SampleCase& c = GetParam();
    EXPECT_EQ(c.text(AppLocalizations(c.language)), QString::fromUtf16(c.expected));
}

// Argument order is part of what is tested: notEnoughStockForProduct("Cola", 2, 3) must give 2
// available and 3 in the cart, so the numbers in a row differ wherever a swap could go unnoticed.
const SampleCase kSampleCases[] = {
    // French keeps its no-break space (U+00A0) before a colon or question mark.
    {"fr_export_csv", L::fr, [](auto& t) { return t.couldNotExportCsv("disk full"); },
     u"Impossible d'exporter au format CSV\u00a0: disk full"},
    {"fr_delete_category", L::fr, [](auto& t) { return t.deleteCategoryDescription("Boissons"); },
     u"Supprimer «\u00a0Boissons\u00a0»\u00a0? Les produits de cette catégorie n'auront aucune catégorie."},
    {"fr_stock_with_count", L::fr, [](auto& t) { return t.stockWithCount(3); }, u"Stock\u00a0: 3"},
    {"fr_pin_must_be", L::fr, [](auto& t) { return t.pinMustBe4To8Digits(); },
     u"Le code PIN doit être composé de 4 à 8\u00a0chiffres"},
    // ...but not where the texts have an ordinary space.
    {"fr_print_failed_code", L::fr, [](auto& t) { return t.printFailedWithCode("E1", "jam"); },
     u"Échec de l'impression (E1) : jam"},
    {"fr_current_stock", L::fr, [](auto& t) { return t.currentStock(4); }, u"Stock actuel : 4"},
    {"fr_remove_order_item", L::fr, [](auto& t) { return t.removeOrderItemQuestion("Tea"); },
     u"Supprimer Tea ?"},
    // Integers are plain decimal digits: minus sign, no grouping.
    {"en_negative_stock", L::en, [](auto& t) { return t.stockCount(-12345); }, u"Stock -12345"},
    {"de_negative_stock", L::de, [](auto& t) { return t.stockCount(-12345); }, u"Lagerbestand -12345"},
    {"ar_restore_count", L::ar, [](auto& t) { return t.restoreComplete(1500); },
     u"اكتملت الاستعادة: تم استيراد سجلات 1500"},
    {"en_object_id", L::en, [](auto& t) { return t.saleIdLabel(42); }, u"Sale #42"},
    // Each number lands before its own word although the arguments come created, skipped, updated.
    {"en_import", L::en, [](auto& t) { return t.importCompleted(3, 1, 2); },
     u"Import complete: 3 created, 2 updated, 1 skipped."},
    {"ar_import", L::ar, [](auto& t) { return t.importCompleted(3, 1, 2); },
     u"اكتمل الاستيراد: تم إنشاء 3 وتحديث 2 وتخطي 1."},
    {"de_not_enough_stock", L::de, [](auto& t) { return t.notEnoughStockForProduct("Cola", 2, 3); },
     u"Nicht genügend Lagerbestand für „Cola“ (2 verfügbar, 3 im Warenkorb). Menge reduzieren oder Zeile "
     u"entfernen."},
    {"es_not_enough_stock", L::es, [](auto& t) { return t.notEnoughStockForProduct("Cola", 2, 3); },
     u"No hay suficientes existencias para «Cola» (2 disponible, 3 en el carrito). Reduzca la cantidad o "
     u"elimine la línea."},
    {"en_not_enough_stock", L::en, [](auto& t) { return t.notEnoughStockForProduct("Cola", 2, 3); },
     u"Not enough stock for \"Cola\" (2 available, 3 in cart). Reduce quantity or remove the line."},
    // The items part keeps its plural word whatever the counts.
    {"en_lines_and_items", L::en, [](auto& t) { return t.orderLineAndItems(1, 1); }, u"1 line · 1 items"},
    {"pt_lines_and_items", L::pt, [](auto& t) { return t.orderLineAndItems(0, 0); }, u"0 linha · 0 itens"},
    {"en_lines_count", L::en, [](auto& t) { return t.generatedWithLinesCount(2, "Mar 5, 2025 14:05"); },
     u"Generated Mar 5, 2025 14:05 | 2 lines"},
    {"de_line_count_one", L::de, [](auto& t) { return t.generatedWithLinesCount(1, "5. März"); },
     u"Erstellt am 5. März | 1 Zeile"},
    {"pt_matching_records_1", L::pt, [](auto& t) { return t.matchingRecords(1); },
     u"1 registro correspondente"},
    {"pt_matching_records_2", L::pt, [](auto& t) { return t.matchingRecords(2); },
     u"2 registros correspondentes"},
    {"en_matching_records_2", L::en, [](auto& t) { return t.matchingRecords(2); }, u"2 matching records"},
    {"de_matching_records_1", L::de, [](auto& t) { return t.matchingRecords(1); },
     u"1 übereinstimmender Datensatz"},
    {"fr_add_selected_0", L::fr, [](auto& t) { return t.addSelectedItems(0); }, u"Ajouter 0 article"},
    {"en_add_selected_0", L::en, [](auto& t) { return t.addSelectedItems(0); }, u"Add 0 items"},
    {"ar_add_selected_1", L::ar, [](auto& t) { return t.addSelectedItems(1); }, u"إضافة 1 عناصر"},
    {"ar_pin_progress", L::ar, [](auto& t) { return t.pinEnteredProgress(0, 8); },
     u"تم إدخال رقم التعريف الشخصي: 0 من أرقام 8"},
    {"pt_at_least_digits", L::pt, [](auto& t) { return t.enterAtLeastDigits(4); },
     u"Insira pelo menos dígitos 4"},
    {"de_type_word", L::de, [](auto& t) { return t.typeWordToConfirm("DELETE"); },
     u"Geben Sie zur Bestätigung DELETE ein"},
    {"de_margin", L::de, [](auto& t) { return t.marginIsPositive("25.0"); },
     u"Die Marge ist mit 25.0 % positiv."},
    {"en_margin", L::en, [](auto& t) { return t.marginIsPositive("0.0"); }, u"Margin is positive at 0.0%."},
    {"es_metric_report", L::es, [](auto& t) { return t.businessMetricReport("Café", "Impuesto"); },
     u"Informe Café - Impuesto"},
    {"fr_unexpected_error", L::fr, [](auto& t) { return t.unexpectedError("Exception: boom"); },
     u"Exception: boom"},
    {"en_kitchen_item", L::en, [](auto& t) { return t.kitchenNewItemNotification("Soup", 2); },
     u"New kitchen item: 2 × Soup"},
    {"en_deletion_items", L::en, [](auto& t) { return t.supportDeletionItems(); },
     u"• Your sync data stored on the server\n• Any support messages you have sent"},
    {"ar_welcome", L::ar, [](auto& t) { return t.welcomeToQuorvaneRestaurant(); },
     u"مرحبًا بك في Quorvane Restaurant"},
    {"ar_currency_hint", L::ar, [](auto& t) { return t.currencyCodeHint(); }, u"دولار أمريكي"},
    {"fr_currency_hint", L::fr, [](auto& t) { return t.currencyCodeHint(); }, u"USD"},
};
// Names need to be unique within this table only, since the suite name in front keeps them apart
// from the plural rows.
INSTANTIATE_TEST_SUITE_P(, SampleTexts, ::testing::ValuesIn(kSampleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each pair is compared with each other and not with a literal, so rewording a shared text keeps
// this passing, while giving one of the two its own wording in a single language fails.
TEST(AppLocalizationsAliases, ShareTheTextsOfTheirKeyInEveryLanguage) {
    for (AppLanguage language : supportedLanguages()) {
        const AppLocalizations t(language);
        // Names the language in a failure; the loop goes on after one, so the output may hold
        // several.
        SCOPED_TRACE(languageCode(language).toStdString());
        EXPECT_EQ(t.kitchen(), t.kitchenRole());
        EXPECT_EQ(t.recoveryCodeInputTitle(), t.recoverWithRecoveryCode());
        EXPECT_EQ(t.productCategoryLabel(), t.supportFeedbackCategoryLabel());
        EXPECT_EQ(t.stockChanges(), t.inventoryAudit());
        EXPECT_EQ(t.updateStock(), t.stockAdjustment());
    }
}

// A requested locale name and the language it must lead to; the name may carry more than the
// language.
struct LookupCase {
    const char* name;
    const char16_t* locale;
    AppLanguage expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class LocaleLookup : public ::testing::TestWithParam<LookupCase> {};

// Both the language and the reported name are checked: "pt_BR" must give Portuguese and the name
// "pt", so the country asked for is not kept.
TEST_P(LocaleLookup, IgnoresScriptAndCountry) {
    const LookupCase& c = GetParam();
    const AppLocalizations t = lookupAppLocalizations(QStringView(c.locale));
    EXPECT_EQ(t.appLanguage(), c.expected);
    EXPECT_EQ(t.localeName(), languageCode(c.expected));
}

// Underscore and hyphen both separate the parts, and in "de_Latn_AT" a script stands between
// language and country; only the part before the first separator decides.
const LookupCase kLookupCases[] = {
    {"pt_brazil", u"pt_BR", L::pt}, {"pt_portugal", u"pt_PT", L::pt},
    {"pt_tag", u"pt-BR", L::pt},    {"en_us", u"en_US", L::en},
    {"ar_bare", u"ar", L::ar},      {"zh_like_script", u"de_Latn_AT", L::de},
};
INSTANTIATE_TEST_SUITE_P(, LocaleLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An unsupported name must raise UnsupportedLocaleError and not fall back to some language,
// whether it comes as a string or as a QLocale.
TEST(LocaleLookupErrors, UnsupportedLanguageRaisesTheLoaderError) {
    // Only the beginning is fixed; the message may go on after it.
    const std::string expectedStart =
        "AppLocalizations.delegate failed to load unsupported locale \"it\". This is likely an issue with "
        "the localizations generation tool.";
    for (const QString& name : {QStringLiteral("it")}) {
        try {
            lookupAppLocalizations(QStringView(name));
            // Reached only if the lookup returned. FAIL ends the whole test at once, so the
            // QLocale check below does not run then.
            FAIL() << "no error for " << name.toStdString();
        } catch (const UnsupportedLocaleError& e) {
            // Cutting from position 0 cannot throw, so a message shorter than expected simply
            // compares unequal.
            EXPECT_EQ(std::string(e.what()).substr(0, expectedStart.size()), expectedStart);
        }
    }
    try {
        lookupAppLocalizations(QLocale(QLocale::Italian, QLocale::Switzerland));
        FAIL() << "no error for it_CH";
    } catch (const UnsupportedLocaleError& e) {
        // The quotation marks are part of the search, so the message must name the locale in full,
        // country included, and not just "it".
        EXPECT_NE(std::string(e.what()).find("unsupported locale \"it_CH\""), std::string::npos) << e.what();
    }
    // The match is exact and case-sensitive.
    EXPECT_THROW(lookupAppLocalizations(u"PT"), UnsupportedLocaleError);
    // An empty name is an error here, whereas resolveDeviceLanguage turns an empty list into
    // Arabic.
    EXPECT_THROW(lookupAppLocalizations(u""), UnsupportedLocaleError);
}

// The QLocale overload has to drop the country as the string one does, and isSupportedLocale must
// agree with it: Canadian French is accepted, Italian is not.
TEST(LocaleLookupErrors, QLocaleOfASupportedLanguageFindsIt) {
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Portuguese, QLocale::Brazil)).appLanguage(), L::pt);
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Arabic, QLocale::Egypt)).appLanguage(), L::ar);
    EXPECT_TRUE(isSupportedLocale(QLocale(QLocale::French, QLocale::Canada)));
    EXPECT_FALSE(isSupportedLocale(QLocale(QLocale::Italian)));
}

// Covers the list of languages, the writing direction and the choice made from the device's
// ordered preferences, which unlike the lookup always ends in a language for the inputs below.
TEST(SupportedLanguages, OrderDirectionAndDeviceResolution) {
    QStringList codes;
    for (const QLocale& locale : supportedLocales())
        codes << QLocale::languageToCode(locale.language());
    // The comparison depends on order, so adding a language or moving one changes this line.
    EXPECT_EQ(codes, QStringList({"ar", "de", "en", "es", "fr", "pt"}));

    for (AppLanguage language : supportedLanguages())
        EXPECT_EQ(AppLocalizations(language).textDirection(),
                  language == L::ar ? Qt::RightToLeft : Qt::LeftToRight);

    // With no supported entry the result is Arabic, the first language of the list above.
    EXPECT_EQ(resolveDeviceLanguage({"it-IT"}), L::ar);
    EXPECT_EQ(resolveDeviceLanguage({}), L::ar);
    // The first supported entry wins: "it-IT" is passed over, "fr-CA" is taken, and "en-US" is not
    // reached.
    EXPECT_EQ(resolveDeviceLanguage({"it-IT", "fr-CA", "en-US"}), L::fr);
    EXPECT_EQ(resolveDeviceLanguage({"pt_BR"}), L::pt);
    // What QLocale::system() gives under LANG=C, C.UTF-8 or POSIX.
    EXPECT_EQ(resolveDeviceLanguage({"C"}), L::en);
    // Neither "C" nor "POSIX" names a language, yet they must not end in the Arabic fallback that
    // "it-IT" gets.
    EXPECT_EQ(resolveDeviceLanguage({"POSIX"}), L::en);
}

} // namespace
} // namespace quorvane::test
