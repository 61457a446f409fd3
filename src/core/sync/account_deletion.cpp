/*
 * Sends one POST asking the server to delete a business's account and reduces the answer to a
 * bool. The address is checked before the request is built, then the status, the JSON syntax and
 * the ok field in that order. The first three raise SyncRequestError with a reason, while a
 * well-formed answer without confirmation gives false.
 */
#include "core/sync/account_deletion.h"

#include "core/sync/json_text_body.h"
#include "core/sync/sync_server_url.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorvane {

HttpLimits accountDeletionLimits() {
    using std::chrono::seconds;
    // The status line within 30 s of the start, the body within 30 s more.
    return {.connect = seconds(12), .response = seconds(18), .read = seconds(30)};
}

QCoro::Task<bool> deleteAccount(QString appType, QString businessId, QString baseUrl, QString syncCode,
                                Scheduler& scheduler, HttpLimits limits) {
    QString refusal;
    // Has to come before the request, whose body carries the sync code: a refused address is sent
    // nothing.
    const std::optional<QString> base = usableSyncBaseUrl(baseUrl, &refusal);
    if (!base) throw SyncRequestError(("account_delete refused: " + refusal).toStdString());
    const QString url = cloudSyncApiEndpoint(*base, QStringLiteral("account_delete.php"));
    SyncRequest request{.method = "POST",
                        .url = url,
                        .body = jsonTextBody({{QStringLiteral("business_id"), businessId},
                                              {QStringLiteral("sync_code"), syncCode},
                                              {QStringLiteral("app_type"), appType.trimmed()}}),
                        .contentType = "application/json; charset=utf-8"};
    // The request took a copy of url, so the status error below can still name it.
    const SyncResponse response = co_await sendSyncRequest(std::move(request), scheduler, limits);
    const QString body = response.text();
    if (!response.isSuccess())
        throw SyncRequestError(
            QStringLiteral("account_delete %1 %2").arg(response.status).arg(url).toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw SyncRequestError(("account_delete: " + error.errorString()).toStdString());
    // Valid JSON of another shape, such as an array, counts as unconfirmed.
    if (!document.isObject()) co_return false;
    const QJsonValue ok = document.object().value(QLatin1String("ok"));
    // Just a JSON true confirms; 1, "true" or a missing field gives false.
    co_return ok.isBool() && ok.toBool();
}

} // namespace quorvane
