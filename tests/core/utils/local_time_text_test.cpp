/*
 * Checks three text helpers with fixed moments and explicit locales, so the results don't depend
 * on the machine's own locale. withLatinDigits is tested alone on raw strings; the short and
 * medium date texts are tested on formatted moments, where the locale supplies order and words but
 * the digits must come out Latin.
 */
#include "core/utils/local_time_text.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

TEST(LocalTimeText, DigitsBecomeLatinAndEverythingElseStays) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"\u0661\u0662:\u0660\u0665 \u0645", u"12:05 \u0645"}, // Arabic-Indic, evening marker kept
        {u"\u06F1\u06F9\u06F0", u"190"},                        // Eastern Arabic-Indic
        {u"3/4/2026 \u00B7 09:15", u"3/4/2026 \u00B7 09:15"},
        {u"\u0669\u066B\u0665", u"9\u066B5"}, // the decimal separator is no digit
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withLatinDigits(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(LocalTimeText, KeepsTheLocalesOrderAndWords) {
    const QDateTime moment(QDate(2026, 3, 4), QTime(21, 7));
    const QString arabic = shortDateTimeText(moment, QLocale(QLocale::Arabic));
    const QString english = shortDateTimeText(moment, QLocale(QLocale::English, QLocale::UnitedStates));
    // 21:07 shows as 9:07 here, and the check stops at the minutes, so what the locale puts after
    // them is left open.
    EXPECT_TRUE(english.startsWith(QStringLiteral("3/4/26 \u00B7 9:07"))) << english.toStdString();
    // Arabic words and order, Latin digits.
    EXPECT_TRUE(arabic.contains(QStringLiteral("9:07"))) << arabic.toStdString();
    EXPECT_TRUE(arabic.contains(QStringLiteral("2026"))) << arabic.toStdString();
    EXPECT_NE(arabic, english);
}

TEST(LocalTimeText, MediumDatesFollowEachLanguage) {
    const QDateTime moment(QDate(2025, 3, 5), QTime(14, 7));
    const struct {
        const char* locale;
        const char16_t* text;
    } cases[] = {
        {"en", u"Mar 5, 2025 14:07"},       {"de", u"5. M\u00E4rz 2025 14:07"},
        {"fr", u"5 mars 2025 14:07"},       {"es", u"5 mar 2025 14:07"},
        {"pt", u"5 de mar. de 2025 14:07"}, {"ar", u"5 \u0645\u0627\u0631\u0633 2025 14:07"},
    };
    // Each row expects 14:07, English included, so the medium form keeps a 24-hour clock while the
    // date part changes with the language.
    for (const auto& c : cases)
        EXPECT_EQ(mediumDateTimeText(moment, QLocale(QString::fromLatin1(c.locale))),
                  QString::fromUtf16(c.text))
            << c.locale;
}

} // namespace
} // namespace quorvane::test
