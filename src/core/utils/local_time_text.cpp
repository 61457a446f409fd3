#include "core/utils/local_time_text.h"

namespace quorvane {

QString shortDateTimeText(const QDateTime& moment, const QLocale& locale) {
    const QDateTime local = moment.toLocalTime();
    return withLatinDigits(locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(" · ") +
                           locale.toString(local.time(), QLocale::ShortFormat));
}

QString mediumDateTimeText(const QDateTime& moment, const QLocale& locale) {
    // Each language's own order of day, month and year; Qt has no format
    // between its numeric short one and the long one with the weekday.
    const QString date = [&] {
        switch (locale.language()) {
        case QLocale::German:
            return QStringLiteral("d. MMM yyyy");
        case QLocale::Portuguese:
            return QStringLiteral("d 'de' MMM 'de' yyyy");
        case QLocale::French:
        case QLocale::Spanish:
        case QLocale::Arabic:
            return QStringLiteral("d MMM yyyy");
        default:
            return QStringLiteral("MMM d, yyyy");
        }
    }();
    return withLatinDigits(locale.toString(moment.toLocalTime(), date + QStringLiteral(" HH:mm")));
}

QString withLatinDigits(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= u'\u0660' && u <= u'\u0669')
            c = QChar(u'0' + (u - u'\u0660'));
        else if (u >= u'\u06F0' && u <= u'\u06F9')
            c = QChar(u'0' + (u - u'\u06F0'));
    }
    return text;
}

} // namespace quorvane
