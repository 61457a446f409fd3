/*
 * Sends a support message as a JSON POST and turns the answer into a result. HttpSupportClient
 * fetches the server address and passes it to submitSupportFeedback, which checks the address,
 * builds the body, awaits the request and reads the reply. Success needs both a success status and
 * an "ok" of true; the other paths give a reason, either a fixed code from SupportClient or a text
 * from the server, the address check, the JSON parser or an exception.
 */
#include "features/support/data/support_feedback_client.h"

#include "core/sync/json_text_body.h"
#include "core/sync/sync_http.h"
#include "core/sync/sync_server_url.h"
#include "platform/preference_store.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorvane {

namespace {

const QString kEndpoint = QStringLiteral("submit_feedback.php");
const QString kAppVersion = QStringLiteral("1.0.5+14");
// The platform this build runs on, as support sees it.
const QString kPlatform = QStringLiteral("linux");
const QString kDeviceIdKey = QStringLiteral("quorvane_sync_device_id");

HttpLimits feedbackLimits() {
    using std::chrono::seconds;
    return {.connect = seconds(12), .response = seconds(30), .read = seconds(30)};
}

// Members in the order support's tools read them; blank optional ones left out.
QByteArray feedbackBody(const SupportFeedbackRequest& request, const QString& deviceId) {
    // A list of pairs keeps the order written here, whereas a QJsonObject would sort its keys.
    QList<QPair<QString, QString>> members{
        {QStringLiteral("message"), request.message},
        {QStringLiteral("category"), supportCategoryWireName(request.category)},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("app_version"), kAppVersion},
        {QStringLiteral("app_variant"),
         request.flavor == AppFlavor::restaurant ? QStringLiteral("restaurant") : QStringLiteral("retail")},
        {QStringLiteral("platform"), kPlatform},
    };
    // An address of spaces alone counts as blank, and a real one goes out without its outer
    // spaces; the sync code below is treated alike.
    if (request.contactEmail && !request.contactEmail->trimmed().isEmpty())
        members.append({QStringLiteral("contact_email"), request.contactEmail->trimmed()});
    if (request.syncCode && !request.syncCode->trimmed().isEmpty())
        members.append({QStringLiteral("sync_code"), request.syncCode->trimmed()});
    return jsonTextBody(members);
}

} // namespace

// The request and address are taken by value, so they stay valid while the coroutine is suspended.
// The scheduler is a reference and must outlive the request.
QCoro::Task<SupportFeedbackResult> submitSupportFeedback(SupportFeedbackRequest request, QString baseUrl,
                                                         PreferenceStore& preferences, Scheduler& scheduler) {
    if (baseUrl.trimmed().isEmpty()) co_return SupportFeedbackResult{false, SupportClient::kNoServerUrl};
    try {
        // The message may carry the business's pairing code: never in clear over a network.
        QString refusal;
        const std::optional<QString> base = usableSyncBaseUrl(baseUrl, &refusal);
        if (!base) co_return SupportFeedbackResult{false, refusal};
        // Without a stored id the device_id member is still sent, as an empty string.
        const QString deviceId = preferences.getString(kDeviceIdKey).value_or(QString());
        SyncRequest post{.method = "POST",
                         .url = cloudSyncApiEndpoint(*base, kEndpoint),
                         .body = feedbackBody(request, deviceId),
                         .contentType = "application/json; charset=utf-8"};
        const HttpLimits limits = feedbackLimits();
        const SyncResponse response = co_await sendSyncRequest(std::move(post), scheduler, limits);
        const QString body = response.text();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
        const bool isJson = error.error == QJsonParseError::NoError;
        if (!response.isSuccess()) {
            // object() is empty for anything but a JSON object, so this lookup is harmless before
            // the checks. A 503 with an HTML page gives "http_503", while one with an "error"
            // string gives that string.
            const QJsonValue message = document.object().value(QLatin1String("error"));
            if (isJson && document.isObject() && message.isString())
                co_return SupportFeedbackResult{false, message.toString()};
            co_return SupportFeedbackResult{false,
                                            SupportClient::kStatusPrefix + QString::number(response.status)};
        }
        // A success status with a body that does not parse reports the parser's own message, not
        // kInvalidResponse.
        if (!isJson) co_return SupportFeedbackResult{false, error.errorString()};
        // Only a real boolean counts: {"ok":true} succeeds, while {"ok":1}, {"ok":"true"} and []
        // all give kInvalidResponse.
        const QJsonValue ok = document.object().value(QLatin1String("ok"));
        if (document.isObject() && ok.isBool() && ok.toBool())
            co_return SupportFeedbackResult{true, std::nullopt};
        co_return SupportFeedbackResult{false, SupportClient::kInvalidResponse};
    } catch (const SyncRequestError&) {
        // Qt's wording of a socket or lookup failure means nothing to a shop.
        co_return SupportFeedbackResult{false, SupportClient::kNetworkFailure};
    } catch (const std::exception& e) {
        // Other standard exceptions, also those rethrown by the co_await above, become a result
        // with their own text, so the caller needs no handler for them.
        co_return SupportFeedbackResult{false, QString::fromUtf8(e.what())};
    }
}

// The store and the scheduler are kept as references and not owned; they must outlive the client
// and a submit still under way.
HttpSupportClient::HttpSupportClient(PreferenceStore& preferences, Scheduler& scheduler,
                                     std::function<QString()> serverUrl)
    : m_preferences(preferences)
    , m_scheduler(scheduler)
    , m_serverUrl(std::move(serverUrl)) {}

QCoro::Task<SupportFeedbackResult> HttpSupportClient::submit(SupportFeedbackRequest request) {
    const QString base = m_serverUrl();
    QCoro::Task<SupportFeedbackResult> sending =
        submitSupportFeedback(std::move(request), base, m_preferences, m_scheduler);
    co_return co_await std::move(sending);
}

} // namespace quorvane
