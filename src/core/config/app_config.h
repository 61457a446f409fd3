#pragma once

#include <QString>

namespace quorvane {

enum class AppFlavor { retail, restaurant };

// The edition's constant configuration, fixed for the whole run.
struct AppConfig {
    AppFlavor flavor = AppFlavor::retail;
    QString appName;
    QString shortName;
    QString appType;
    QString databaseName;
    QString applicationId;

    static AppConfig retail();
    static AppConfig restaurant();

    // Puts the edition's name in place of the bare product word, so shared
    // texts such as the receipt's powered-by line name the restaurant edition.
    QString brandText(const QString& text) const;
    QString logoAsset() const;

    bool operator==(const AppConfig&) const = default;
};

} // namespace quorvane
