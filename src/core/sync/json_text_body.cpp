/*
 * Builds a flat JSON object by letting Qt escape each text and joining the pieces by hand, and
 * admits a server's answer only when it reports success.
 */
#include "core/sync/json_text_body.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvane {

namespace {

QByteArray jsonString(const QString& text) {
    // ["…"] without its brackets: the escaped string alone.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray jsonTextBody(const QList<QPair<QString, QString>>& members) {
    QByteArray body = "{";
    for (const auto& [name, value] : members) {
        // A size of 1 means only the opening brace is there, so the first member gets no comma.
        if (body.size() > 1) body += ',';
        body += jsonString(name) + ':' + jsonString(value);
    }
    return body + '}';
}

std::optional<QJsonObject> okJsonAnswer(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue ok = object.value(QLatin1String("ok"));
    // Only a JSON true counts: 1, "true" or a missing member gives none.
    if (!ok.isBool() || !ok.toBool()) return std::nullopt;
    return object;
}

} // namespace quorvane
