#include "core/sync/server_reachability.h"

#include "core/state/next_emission.h"
#include "core/sync/sync_server_url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace quorvane {

namespace {
// Connecting and waiting for the answer each give up after a few seconds of
// silence; the whole probe never takes longer than the cap.
constexpr int kSilenceTimeoutMs = 4000;
constexpr int kProbeCapMs = 11000;
} // namespace

QCoro::Task<bool> serverReachable(QString baseUrl) {
    const auto base = usableSyncBaseUrl(baseUrl);
    if (!base) co_return false;
    const QUrl url(cloudSyncApiEndpoint(*base, QStringLiteral("store_config.php")));

    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setTransferTimeout(kSilenceTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager->get(request);
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, reply, &QNetworkReply::abort);
    cap.start(kProbeCapMs);
    if (!reply->isFinished()) co_await nextEmission(reply, &QNetworkReply::finished);
    cap.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool reachable = reply->error() == QNetworkReply::NoError && status.isValid() &&
                           status.toInt() >= 200 && status.toInt() <= 299;
    // The manager goes with this frame and takes the reply and its connection along.
    co_return reachable;
}

} // namespace quorvane
