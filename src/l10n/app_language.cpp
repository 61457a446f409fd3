#include "l10n/app_language.h"

namespace quorvane {

const QList<AppLanguage>& supportedLanguages() {
    static const QList<AppLanguage> languages{AppLanguage::ar, AppLanguage::de, AppLanguage::en,
                                              AppLanguage::es, AppLanguage::fr, AppLanguage::pt};
    return languages;
}

QList<QLocale> supportedLocales() {
    QList<QLocale> locales;
    for (AppLanguage language : supportedLanguages())
        locales.append(QLocale(languageCode(language)));
    return locales;
}

QString languageCode(AppLanguage language) {
    switch (language) {
    case AppLanguage::ar:
        return QStringLiteral("ar");
    case AppLanguage::de:
        return QStringLiteral("de");
    case AppLanguage::en:
        return QStringLiteral("en");
    case AppLanguage::es:
        return QStringLiteral("es");
    case AppLanguage::fr:
        return QStringLiteral("fr");
    case AppLanguage::pt:
        return QStringLiteral("pt");
    }
    return QStringLiteral("en");
}

std::optional<AppLanguage> languageForCode(QStringView code) {
    for (AppLanguage language : supportedLanguages()) {
        if (code == languageCode(language)) return language;
    }
    return std::nullopt;
}

bool isSupportedLocale(const QLocale& locale) {
    return languageForCode(QLocale::languageToCode(locale.language())).has_value();
}

AppLanguage resolveDeviceLanguage(const QStringList& preferredLanguages) {
    for (const QString& tag : preferredLanguages) {
        // The C and POSIX locales name no language; Qt's own C locale is English.
        if (tag == u"C" || tag == u"POSIX") return AppLanguage::en;
        qsizetype end = 0;
        while (end < tag.size() && tag[end] != u'-' && tag[end] != u'_')
            ++end;
        if (const auto language = languageForCode(QStringView(tag).first(end))) return language.value();
    }
    return supportedLanguages().first();
}

bool takesOneForm(AppLanguage language, qint64 count) {
    if (count == 1) return true;
    // CLDR cardinal rules for integers: French and Portuguese put 0 in "one" too;
    // Arabic's zero/two/few/many have no forms of their own here and fall to "other".
    return count == 0 && (language == AppLanguage::fr || language == AppLanguage::pt);
}

} // namespace quorvane
