#pragma once

#include "l10n/app_localizations.h"

class QWidget;

namespace quorvane {

// The catalogue of the language a widget shows (its locale, which the root
// sets from the language preference), English when that language has none.
// Views call it again on QEvent::LocaleChange.
AppLocalizations textsFor(const QWidget* widget);

} // namespace quorvane
