#pragma once

#include "l10n/app_localizations.h"

#include <QString>

namespace quorvane {

// How a stored payment method name is shown: the three built-in words in the
// language of `texts`, any other name exactly as the user typed it.
QString localizedPaymentMethodName(const AppLocalizations& texts, const QString& storedName);

} // namespace quorvane
