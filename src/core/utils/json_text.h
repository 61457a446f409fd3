#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane {

// Appends `text` as a quoted JSON string. Bodies are written by hand where a
// server reads keys in a fixed order, which QJsonObject does not keep.
void appendJsonString(QByteArray& out, const QString& text);

} // namespace quorvane
