/*
 * Hands the widget to textsFor() and returns the catalogue it gives.
 */
#include "features/shell/presentation/shell_texts.h"

#include "l10n/widget_texts.h"

namespace quorvane {

AppLocalizations shellTexts(const QWidget* widget) {
    return textsFor(widget);
}

} // namespace quorvane
