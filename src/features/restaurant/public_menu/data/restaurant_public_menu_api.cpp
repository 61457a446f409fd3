/*
 * Talks to the sync server's restaurant_menu.php to read, publish or withdraw a menu page. The
 * three public calls only shape the body; request() resolves the address, sends, and turns the
 * answer into a JSON object or an exception. fetchStatus() and publish() then read the answer's
 * "menu" through RestaurantPublicMenuStatus::fromJson().
 */
#include "features/restaurant/public_menu/data/restaurant_public_menu_api.h"

#include "core/sync/sync_server_url.h"
#include "features/restaurant/public_menu/domain/public_menu_body.h"

#include <QJsonDocument>

namespace quorvane {

namespace {

// The two-argument arg() fills both places in one pass, so a "%2" inside the server's message is
// left as it is.
QString describe(const QString& message, const QString& url) {
    return message.isEmpty() ? url : QStringLiteral("%1 (%2)").arg(message, url);
}

} // namespace

// The base class is built first, so describe() reads both texts before they are moved into the
// members.
PublicMenuHttpError::PublicMenuHttpError(QString message, QString url)
    : std::runtime_error(describe(message, url).toStdString())
    , m_message(std::move(message))
    , m_url(std::move(url)) {}

RestaurantPublicMenuApi::RestaurantPublicMenuApi(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {
    // request() uses both without a check, so an unset one gets its default here.
    if (!m_deps.scheduler) m_deps.scheduler = &Scheduler::system();
    if (!m_deps.serverUrl) m_deps.serverUrl = readSyncServerUrl;
}

// The parameters are values, so the coroutine keeps its own copies while it is suspended.
QCoro::Task<QJsonObject> RestaurantPublicMenuApi::request(QString syncCode, QByteArray method,
                                                          QByteArray body) {
    // The pairing code never travels in clear over a network.
    QString refusal;
    const std::optional<QString> base = usableSyncBaseUrl(m_deps.serverUrl(), &refusal);
    if (!base)
        throw SyncRequestError(refusal.isEmpty()
                                   ? "No sync server is configured"
                                   : ("The sync server cannot be used: " + refusal).toStdString());
    SyncRequest request{.method = method,
                        .url = cloudSyncApiEndpoint(*base, QStringLiteral("restaurant_menu.php")),
                        .syncCode = syncCode.trimmed()};
    // Null, not empty, means no body: fetchStatus() passes QByteArray() and gets no content type
    // either.
    if (!body.isNull()) {
        request.body = std::move(body);
        request.contentType = "application/json; charset=utf-8";
    }
    // Copied before the request is moved away, because the error below still names it.
    const QString url = request.url;
    QCoro::Task<SyncResponse> sending = sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
    const SyncResponse response = co_await sending;
    const QString text = response.text();
    // Parsed before the status is checked, since a refusal may carry its reason in "error". Text
    // that is not JSON gives a null document, so a 502 with an HTML page ends as "Request failed
    // (502)".
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!response.isSuccess()) {
        const QJsonValue error =
            document.isObject() ? document.object().value(QLatin1String("error")) : QJsonValue();
        throw PublicMenuHttpError(
            error.isString() ? error.toString() : QStringLiteral("Request failed (%1)").arg(response.status),
            url);
    }
    if (!document.isObject()) throw PublicMenuFormatError("Invalid public menu response");
    co_return document.object();
}

QCoro::Task<std::optional<RestaurantPublicMenuStatus>>
RestaurantPublicMenuApi::fetchStatus(QString syncCode) {
    QCoro::Task<QJsonObject> asking = request(std::move(syncCode), "GET", QByteArray());
    const QJsonObject answer = co_await asking;
    co_return RestaurantPublicMenuStatus::fromJson(answer.value(QLatin1String("menu")));
}

// The menu is pasted in unquoted and must already be valid JSON; only the theme is quoted here.
QCoro::Task<RestaurantPublicMenuStatus> RestaurantPublicMenuApi::publish(QByteArray menu, QString syncCode,
                                                                         QString theme) {
    // Written by hand: the server reads the keys in this order.
    QByteArray body = "{\"action\":\"publish\",\"theme\":" + jsonText(theme) + ",\"menu\":" + menu + '}';
    QCoro::Task<QJsonObject> sending = request(std::move(syncCode), "POST", std::move(body));
    const QJsonObject answer = co_await sending;
    const std::optional<RestaurantPublicMenuStatus> status =
        RestaurantPublicMenuStatus::fromJson(answer.value(QLatin1String("menu")));
    if (!status) throw PublicMenuFormatError("Menu URL missing");
    co_return *status;
}

QCoro::Task<void> RestaurantPublicMenuApi::unpublish(QString syncCode) {
    QCoro::Task<QJsonObject> sending = request(std::move(syncCode), "POST", "{\"action\":\"unpublish\"}");
    co_await sending; // any object is a success
}

} // namespace quorvane
