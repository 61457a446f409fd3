/*
 * Picks the text catalogue for a locale by its language alone: both overloads reduce their input
 * to a language code, ask languageForCode, and throw UnsupportedLocaleError when it knows none.
 */
#include "l10n/app_localizations.h"

namespace quorvane {
namespace {

[[noreturn]] void throwUnsupported(const QString& localeText) {
    throw UnsupportedLocaleError(
        QStringLiteral(
            "AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an "
            "issue with the localizations generation tool. Please report it together with the "
            "text catalogue generator's configuration that was used.")
            .arg(localeText)
            .toStdString());
}

} // namespace

AppLocalizations lookupAppLocalizations(const QLocale& locale) {
    if (const auto language = languageForCode(QLocale::languageToCode(locale.language())))
        return AppLocalizations(*language);
    throwUnsupported(locale.bcp47Name().replace(u'-', u'_'));
}

AppLocalizations lookupAppLocalizations(QStringView localeName) {
    qsizetype end = 0;
    // Cuts at the first separator, so "de_AT" and "de-AT" both give end = 2 and look up "de"; a
    // name without one is looked up whole.
    while (end < localeName.size() && localeName[end] != u'_' && localeName[end] != u'-')
        ++end;
    if (const auto language = languageForCode(localeName.first(end))) return AppLocalizations(*language);
    throwUnsupported(localeName.toString().replace(u'-', u'_'));
}

} // namespace quorvane
