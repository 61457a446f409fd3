#include "core/sync/sync_server_url.h"

#include "core/config/build_config.h"

#include <QtGlobal>

namespace quorvane {

QString readSyncServerUrl() {
    static const char* const kVariable = "QUORVANE_SYNC_SERVER_URL";
    if (qEnvironmentVariableIsSet(kVariable)) return qEnvironmentVariable(kVariable);
    return QStringLiteral(QUORVANE_SYNC_SERVER_URL);
}

std::optional<QUrl> syncServerEndpoint(const QString& baseUrl, const QString& endpoint) {
    QString text = baseUrl.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (!text.endsWith(u'/')) text += u'/';
    const QUrl url(text + endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

} // namespace quorvane
