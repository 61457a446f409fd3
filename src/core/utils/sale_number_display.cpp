#include "core/utils/sale_number_display.h"

#include <QRegularExpression>

namespace quorvane {

QString formatSaleIdForDisplay(const QString& id) {
    // Anchored on the whole text: "$" alone would accept a final line feed.
    static const QRegularExpression saleNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("QV-[A-Z0-9]+-[0-9]+")));
    const QString upper = id.toUpper();
    if (saleNumber.match(upper).hasMatch() || id == testPrintSaleNumber()) return upper;

    QString kept;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) kept += c;
    }
    if (kept.isEmpty()) return id;
    return kept.right(8).toUpper();
}

} // namespace quorvane
