#include "core/utils/uuid.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace quorvane {

namespace {

using Bytes = std::array<quint8, 16>;

Bytes randomBytes() {
    Bytes bytes{};
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

QString uuidText(Bytes bytes) {
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80); // variant 10
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = QLatin1Char('-');
        *out++ = QChar(kDigits[bytes[i] >> 4]);
        *out++ = QChar(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

// Milliseconds in the upper bits, a 12-bit counter in the lower: strictly
// increasing within the process, even when the clock steps back or more than
// one id is made in a millisecond.
quint64 nextStamp() {
    static std::atomic<quint64> last{0};
    const quint64 now = quint64(std::max<qint64>(QDateTime::currentMSecsSinceEpoch(), 0)) << 12;
    quint64 previous = last.load(std::memory_order_relaxed);
    quint64 next = 0;
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return next;
}

} // namespace

// The first 60 bits are the milliseconds since the epoch and a counter, so
// ids made later sort later: new rows land at the end of every index on their
// id instead of on a random page of each. The other 74 bits are random, and
// the version and variant bits make it a version 4 UUID in form, as every
// terminal and the server expect.
QString generateUuid() {
    Bytes bytes = randomBytes();
    const quint64 stamp = nextStamp();
    const quint64 millis = stamp >> 12;
    for (int i = 0; i < 6; ++i)
        bytes[i] = quint8(millis >> (40 - 8 * i));
    // The counter's upper four bits share byte 6 with the version.
    bytes[6] = quint8((stamp >> 8) & 0x0F);
    bytes[7] = quint8(stamp);
    return uuidText(bytes);
}

} // namespace quorvane
