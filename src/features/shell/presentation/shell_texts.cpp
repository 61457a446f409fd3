#include "features/shell/presentation/shell_texts.h"

#include <QWidget>

namespace quorvane {

AppLocalizations shellTexts(const QWidget* widget) {
    const QLocale locale = widget ? widget->locale() : QLocale();
    try {
        return lookupAppLocalizations(locale);
    } catch (const UnsupportedLocaleError&) {
        return AppLocalizations(AppLanguage::en);
    }
}

} // namespace quorvane
