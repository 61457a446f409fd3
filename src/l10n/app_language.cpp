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
        qsizetype end = 0;
        while (end < tag.size() && tag[end] != u'-' && tag[end] != u'_')
            ++end;
        if (const auto language = languageForCode(QStringView(tag).first(end))) return language.value();
    }
    return supportedLanguages().first();
}

PluralCategory pluralCategory(AppLanguage language, qint64 count) {
    if (count < 0) return PluralCategory::other;
    if (count == 1) return PluralCategory::one;
    switch (language) {
    case AppLanguage::ar: {
        if (count == 0) return PluralCategory::zero;
        if (count == 2) return PluralCategory::two;
        const qint64 lastTwo = count % 100;
        if (lastTwo >= 3 && lastTwo <= 10) return PluralCategory::few;
        if (lastTwo >= 11) return PluralCategory::many;
        return PluralCategory::other;
    }
    case AppLanguage::fr:
    case AppLanguage::pt:
        if (count == 0) return PluralCategory::one;
        [[fallthrough]];
    case AppLanguage::es:
        // "un million de": whole millions take their own form.
        return count % 1000000 == 0 && count != 0 ? PluralCategory::many : PluralCategory::other;
    case AppLanguage::de:
    case AppLanguage::en:
        return PluralCategory::other;
    }
    return PluralCategory::other;
}

} // namespace quorvane
