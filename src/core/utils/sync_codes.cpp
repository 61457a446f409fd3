/*
 * Makes pairing and recovery codes and brings typed ones into a comparable form. Both generators
 * draw characters through randomCodeCharacter(); a recovery code is normalised before
 * recoveryCodeSha256Hex(), since a dash more or less gives another digest.
 */
#include "core/utils/sync_codes.h"

#include "core/database/tables/businesses.h"
#include "core/utils/uuid.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace quorvane {

namespace {

constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kCodeAlphabetSize = 32;
// The literal's closing null is not counted: 24 letters and 8 digits make 32.
static_assert(sizeof(kCodeAlphabet) - 1 == kCodeAlphabetSize);

QChar randomCodeCharacter() {
    // The system generator is cryptographically secure; bounded() is unbiased.
    return QLatin1Char(kCodeAlphabet[QRandomGenerator::system()->bounded(kCodeAlphabetSize)]);
}

} // namespace

QString generateSyncCode() {
    QString code;
    code.reserve(10);
    for (int i = 0; i < 10; ++i)
        code.append(randomCodeCharacter());
    return code;
}

QString normalizePairingCodeInput(const QString& text) {
    // Only the ends are trimmed; a blank or dash inside the code stays.
    return text.trimmed().toUpper();
}

bool isPlaceholderOrMissingSyncCode(const std::optional<QString>& code) {
    const QString normalized = normalizePairingCodeInput(code.value_or(QString()));
    return normalized.isEmpty() || normalized == QLatin1String(kPlaceholderSyncCode);
}

QString generateRecoveryCode() {
    const QString uuidDigits = generateUuid().remove(QLatin1Char('-')).toUpper();
    QString code;
    code.reserve(52);
    for (int i = 0; i < 16; ++i) {
        // Dashes come before characters 4, 8 and 12, which makes 19 characters; one more dash and
        // the 32 digits give 52.
        if (i > 0 && i % 4 == 0) code.append(QLatin1Char('-'));
        code.append(randomCodeCharacter());
    }
    return code + QLatin1Char('-') + uuidDigits;
}

QString normalizeRecoveryCodeInput(const QString& text) {
    const QString upper = text.toUpper();
    QString result;
    result.reserve(upper.size());
    for (const QChar c : upper) {
        const char16_t u = c.unicode();
        // 0 and 1 must pass although the code alphabet lacks them, because the UUID digits can
        // hold them.
        if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) result.append(c);
    }
    return result;
}

QString recoveryCodeSha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace quorvane
