/*
 * Holds the parts of the table layer that need no template: reading stored values leniently,
 * turning stored seconds into local times, throwing the layer's errors and printing field values
 * as text. The templates in table.h call the readers for values that arrive as QVariant, and the
 * time conversion for typed reads too.
 */
#include "core/database/sql/table.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quorvane::detail {

namespace {

// Recent conversions of one thread, for the zone TZ named when they were made.
struct LocalTimeCache {
    static constexpr size_t kSize = 256;
    QByteArray zone;
    std::array<qint64, kSize> seconds{};
    std::array<QDateTime, kSize> times;
};

} // namespace

// Each conversion asks libc for the zone's offset. Rows repeat their times
// (a product created and never edited, a batch written at once), so a thread
// keeps its recent ones. Only while TZ names the zone: unset, libc re-reads
// the system zone on each call and a kept value could outlive a change.
QDateTime storedLocalTime(qint64 seconds) {
    const char* zone = std::getenv("TZ");
    if (!zone) return QDateTime::fromSecsSinceEpoch(seconds);
    // One cache per thread, so no lock is needed.
    thread_local LocalTimeCache cache;
    if (std::strcmp(cache.zone.constData(), zone) != 0 || cache.zone.isNull()) {
        cache.zone = QByteArray(zone);
        // The same seconds give another local time in a new zone, so every kept time is dropped.
        cache.times.fill(QDateTime());
    }
    // The top 8 bits of the product pick one of 256 slots, which spreads neighbouring times: 1
    // lands in slot 158, 2 in slot 60. A larger kSize would need a smaller shift to use its extra
    // slots.
    const size_t slot = size_t(quint64(seconds) * 0x9E3779B97F4A7C15ULL >> 56) % LocalTimeCache::kSize;
    QDateTime& held = cache.times[slot];
    // The seconds start as zeros, so without the validity test a lookup of 0 would match a slot
    // never filled.
    if (!held.isValid() || cache.seconds[slot] != seconds) {
        held = QDateTime::fromSecsSinceEpoch(seconds);
        cache.seconds[slot] = seconds;
    }
    return held;
}

// Never fails: NULL and text that is not a whole number read as 0. " 42 " gives 42, "4.2" gives 0.
qint64 readInteger(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double: {
        const double real = value.toDouble();
        // Cuts toward zero, so -2.7 becomes -2.
        return std::isfinite(real) ? qint64(std::trunc(real)) : 0;
    }
    default: {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    }
}

double readReal(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString) return value.toString().trimmed().toDouble();
    return value.toDouble();
}

void throwNullInNotNullColumn(const QString& table, const char* column) {
    throw InvalidDataException(QStringLiteral("Column %1 of %2 holds NULL but is not nullable")
                                   .arg(QString::fromLatin1(column), table));
}

void throwNonFiniteAmount(const char* fieldName) {
    throw InvalidArgumentException(QStringLiteral("Invalid amount for %1: it must be a finite number")
                                       .arg(QString::fromLatin1(fieldName)));
}

void throwAmountOutOfRange() {
    throw InvalidArgumentException(QStringLiteral("Amount is out of range"));
}

void throwMissingPrimaryKey(const QString& table) {
    throw InvalidArgumentException(QStringLiteral("A replace in %1 needs the row's primary key").arg(table));
}

QString integrityMessage(const QString& changeSetText, const IntegrityFailures& failures) {
    QString message =
        QStringLiteral("Sorry, ") + changeSetText + QStringLiteral(" cannot be used for that because: \n");
    for (const auto& [field, failure] : failures) {
        message += QStringLiteral("• ") + field + QStringLiteral(": ") + failure + QLatin1Char('\n');
    }
    return message;
}

QString valueText(const QString& value) {
    return value;
}
QString valueText(qint64 value) {
    return QString::number(value);
}
// NaN and infinity are handled first, or they would get the ".0" added below.
QString valueText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    // Writes the shortest digits that read back as the same double, so 0.1 stays "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // Keeps a whole number recognizable as a real: 3 prints as "3.0", while an exponent form such
    // as "1e+21" stays as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}
QString valueText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
// An invalid time prints like an empty optional.
QString valueText(const QDateTime& value) {
    return value.isValid() ? value.toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

} // namespace quorvane::detail
