#include "features/reports/presentation/report_hour_label.h"

#include <QHash>
#include <QMutex>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace quorvane {

namespace {

// Formatters are dear to make; the hour labels of one locale are made once.
QString formatHour(int hour, const QString& localeName) {
    static QMutex mutex;
    static QHash<QString, QHash<int, QString>> cache;
    const QMutexLocker lock(&mutex);
    QHash<int, QString>& labels = cache[localeName];
    if (const auto it = labels.constFind(hour); it != labels.constEnd()) return *it;

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    QString label;
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"jm"), status);
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_SUCCESS(status)) {
            // A fixed zone and a fixed day: only the hour is shown.
            format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
            const UDate when = (946684800.0 + hour * 3600.0) * 1000.0; // 2000-01-01 in UTC
            icu::UnicodeString text;
            format.format(when, text);
            label = QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
        }
    }
    if (label.isEmpty()) label = QString::asprintf("%02d:00", hour);
    labels.insert(hour, label);
    return label;
}

} // namespace

QString localizedHourLabel(const QString& hourKey, const QString& localeName) {
    bool ok = false;
    int hour = hourKey.section(QLatin1Char(':'), 0, 0).toInt(&ok);
    if (!ok) hour = 0;
    return formatHour(hour, localeName);
}

} // namespace quorvane
