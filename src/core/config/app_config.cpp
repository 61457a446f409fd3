/*
 * Builds the settings of the two editions and adapts shared texts and the logo to the edition.
 */
#include "core/config/app_config.h"

#include "core/config/build_config.h"

namespace quorvane {

namespace {
const QString kProductWord = QStringLiteral("Quorvane");
}

AppConfig AppConfig::retail() {
    // Filled by position in the field order of AppConfig; the fields after the flavor are all
    // QString, so swapping two still compiles.
    return {AppFlavor::retail, QStringLiteral("Quorvane"),    QStringLiteral("POS"),
            QString(),         QStringLiteral("quorvane.db"), QStringLiteral(QUORVANE_APPLICATION_ID_RETAIL)};
}

AppConfig AppConfig::restaurant() {
    return {AppFlavor::restaurant,
            QStringLiteral("Quorvane Restaurant"),
            QStringLiteral("Restaurant"),
            QStringLiteral("restaurant"),
            QStringLiteral("quorvane_restaurant.db"),
            QStringLiteral(QUORVANE_APPLICATION_ID_RESTAURANT)};
}

QString AppConfig::brandText(const QString& text) const {
    // The full name contains the product word, so replacing it in a text already branded would
    // give "Quorvane Restaurant Restaurant"; "Powered by Quorvane" becomes "Powered by Quorvane
    // Restaurant".
    if (flavor != AppFlavor::restaurant || text.contains(appName)) return text;
    QString result = text;
    return result.replace(kProductWord, appName);
}

QString AppConfig::logoAsset() const {
    return flavor == AppFlavor::restaurant ? QStringLiteral("assets/images/logo_restaurant.png")
                                           : QStringLiteral("assets/images/logo.png");
}

} // namespace quorvane
