/*
 * Chooses the server's base address, decides whether requests may go to it, and builds endpoint
 * addresses from it. The functions share no state, and building an endpoint does not repeat the
 * check of the scheme, so usableSyncBaseUrl has to pass the base first.
 */
#include "core/sync/sync_server_url.h"

#include "core/config/build_config.h"

#include <QHostAddress>
#include <QUrl>
#include <QtGlobal>

namespace quorvane {

QString readSyncServerUrl() {
    static const char* const kVariable = "QUORVANE_SYNC_SERVER_URL";
    if (qEnvironmentVariableIsSet(kVariable)) return qEnvironmentVariable(kVariable);
    return QStringLiteral(QUORVANE_SYNC_SERVER_URL);
}

QString cloudSyncApiEndpoint(const QString& baseUrl, const QString& endpoint) {
    const QString base = baseUrl.trimmed();
    if (!base.endsWith(QLatin1String(".php"))) {
        return base.endsWith(u'/') ? base + endpoint : base + u'/' + endpoint;
    }
    QUrl url(base);
    // The query is split off because setPath would encode its "?" as part of the path.
    const qsizetype queryAt = endpoint.indexOf(u'?');
    const QString file = queryAt < 0 ? endpoint : endpoint.left(queryAt);
    QStringList segments = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    // With a base path of /api/sync_push.php, the endpoint export_business.php?app_type=x gives
    // /api/export_business.php?app_type=x.
    if (!segments.isEmpty()) segments.removeLast();
    segments << file;
    url.setPath(u'/' + segments.join(u'/'), QUrl::TolerantMode);
    if (queryAt < 0) {
        // A null string removes the query together with its "?".
        url.setQuery(QString());
    } else {
        url.setQuery(endpoint.mid(queryAt + 1), QUrl::TolerantMode);
    }
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> usableSyncBaseUrl(const QString& baseUrl, QString* refusal) {
    const QString base = baseUrl.trimmed();
    auto refuse = [&](const QString& why) -> std::optional<QString> {
        if (refusal) *refusal = why;
        return std::nullopt;
    };
    if (base.isEmpty()) return refuse(QString());
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return refuse(QStringLiteral("not an absolute address"));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return base;
    if (scheme != QLatin1String("http")) return refuse(QStringLiteral("scheme %1 is not https").arg(scheme));
    const QString host = url.host();
    const QHostAddress address(host);
    const bool loopback =
        host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || address.isLoopback();
    if (!loopback) return refuse(QStringLiteral("plain http is only allowed to this machine"));
    return base;
}

} // namespace quorvane
