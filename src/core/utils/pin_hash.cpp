/*
 * Binds the salt and the PIN into one digest, so the same PIN under another salt gives another
 * text.
 */
#include "core/utils/pin_hash.h"

#include <QCryptographicHash>

namespace quorvane {

QString hashPin(const QString& pin, const QString& salt) {
    const QByteArray input = (salt + QLatin1Char(':') + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

} // namespace quorvane
