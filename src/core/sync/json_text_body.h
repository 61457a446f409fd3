#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace quorvane {

// A compact JSON object of text members in the order given; QJsonObject
// would sort them, and these endpoints document their member order.
QByteArray jsonTextBody(const QList<QPair<QString, QString>>& members);

// A server's answer as an object when it is one with "ok": true.
std::optional<QJsonObject> okJsonAnswer(const QString& body);

} // namespace quorvane
