/*
 * Turns a widget's locale into its texts; a null widget takes the default locale, and an
 * unsupported language ends in English instead of an exception.
 */
#include "l10n/widget_texts.h"

#include <QWidget>

namespace quorvane {

AppLocalizations textsFor(const QWidget* widget) {
    const QLocale locale = widget ? widget->locale() : QLocale();
    try {
        return lookupAppLocalizations(locale);
    } catch (const UnsupportedLocaleError&) {
        return AppLocalizations(AppLanguage::en);
    }
}

} // namespace quorvane
