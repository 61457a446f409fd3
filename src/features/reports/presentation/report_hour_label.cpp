#include "features/reports/presentation/report_hour_label.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace quorvane {

namespace {

// Formatters are dear to make: one is made per locale, and all the hours of
// that locale are labelled with it at once.
QList<QString> hourLabels(const QString& localeName) {
    QList<QString> labels(24);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"jm"), status);
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_SUCCESS(status)) {
            // A fixed zone and a fixed day: only the hour is shown.
            format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
            for (int hour = 0; hour < 24; ++hour) {
                const UDate when = (946684800.0 + hour * 3600.0) * 1000.0; // 2000-01-01 in UTC
                icu::UnicodeString text;
                format.format(when, text);
                labels[hour] = QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
            }
        }
    }
    for (int hour = 0; hour < 24; ++hour)
        if (labels[hour].isEmpty()) labels[hour] = QString::asprintf("%02d:00", hour);
    return labels;
}

QString formatHour(int hour, const QString& localeName) {
    static QMutex mutex;
    static QHash<QString, QList<QString>> cache;
    const QMutexLocker lock(&mutex);
    auto it = cache.find(localeName);
    if (it == cache.end()) it = cache.insert(localeName, hourLabels(localeName));
    // Past either end of a day the clock goes round, as the formatter's does.
    return it->at(((hour % 24) + 24) % 24);
}

} // namespace

QString localizedHourLabel(const QString& hourKey, const QString& localeName) {
    bool ok = false;
    int hour = hourKey.section(QLatin1Char(':'), 0, 0).toInt(&ok);
    if (!ok) hour = 0;
    return formatHour(hour, localeName);
}

} // namespace quorvane
