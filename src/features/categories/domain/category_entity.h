#pragma once

#include <QDateTime>
#include <QString>

namespace quorvane {

// One product category of a business. Immutable by convention.
struct CategoryEntity {
    QString id;
    QString businessId;
    QString name;
    QString iconName = QStringLiteral("restaurant"); // key of the category's icon
    QDateTime createdAt;
};

} // namespace quorvane
