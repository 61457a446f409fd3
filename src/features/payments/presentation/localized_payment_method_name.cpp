/*
 * Matches the name without regard to case or outer spaces, so " CASH " is translated, while "Cash
 * box" comes back unchanged.
 */
#include "features/payments/presentation/localized_payment_method_name.h"

namespace quorvane {

QString localizedPaymentMethodName(const AppLocalizations& texts, const QString& storedName) {
    const QString key = storedName.trimmed().toLower();
    if (key == QLatin1String("cash")) return texts.cash();
    if (key == QLatin1String("card")) return texts.card();
    if (key == QLatin1String("credit")) return texts.credit();
    return storedName;
}

} // namespace quorvane
