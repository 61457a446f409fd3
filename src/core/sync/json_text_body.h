#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace quorvane {

// A compact JSON object of text members in the order given; QJsonObject
// would sort them, and these endpoints document their member order.
QByteArray jsonTextBody(const QList<QPair<QString, QString>>& members);

} // namespace quorvane
