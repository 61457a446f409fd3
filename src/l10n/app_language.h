#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quorvane {

// The languages the catalogue is written in, in lookup order; the values index its tables.
enum class AppLanguage { ar, de, en, es, fr, pt };

// Every supported language, in the order above.
const QList<AppLanguage>& supportedLanguages();
// The supported locales as the frame offers them: language code alone, same order.
QList<QLocale> supportedLocales();

// "ar", "de", "en", "es", "fr" or "pt".
QString languageCode(AppLanguage language);
// Exact, case-sensitive match of a bare language code.
std::optional<AppLanguage> languageForCode(QStringView code);
// True when the locale's language is one of the six; script and territory do not matter.
bool isSupportedLocale(const QLocale& locale);

// The device's preferred languages (QLocale::uiLanguages() form, "de-AT") resolved
// against the supported list: the first whose language matches, else Arabic.
AppLanguage resolveDeviceLanguage(const QStringList& preferredLanguages);

// Whether a count takes the plural form `one`; every other count takes `other`.
bool takesOneForm(AppLanguage language, qint64 count);

} // namespace quorvane
