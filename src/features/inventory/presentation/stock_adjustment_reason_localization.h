#pragma once

#include "l10n/app_localizations.h"

#include <QString>

namespace quorvane {

// The label of a stock reason code in the texts' language; a code we do not
// write (another case, blanks around it, anything else) shows as stored.
QString localizedStockAdjustmentReason(const AppLocalizations& texts, const QString& code);

} // namespace quorvane
