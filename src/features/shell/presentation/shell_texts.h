#pragma once

#include "l10n/app_localizations.h"

class QWidget;

namespace quorvane {

// The catalogue of the language a widget shows (its locale), English when
// that language has none.
AppLocalizations shellTexts(const QWidget* widget);

} // namespace quorvane
