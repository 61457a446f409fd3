#include "core/utils/local_time_text.h"

namespace quorvane {

QString shortDateTimeText(const QDateTime& moment, const QLocale& locale) {
    const QDateTime local = moment.toLocalTime();
    return withLatinDigits(locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(" · ") +
                           locale.toString(local.time(), QLocale::ShortFormat));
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
