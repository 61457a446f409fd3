#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvane {

// The cloud server's base address: the environment variable
// QUORVANE_SYNC_SERVER_URL when set (empty means no server), else the
// build's default. Callers trim it; an empty address means there is no server.
QString readSyncServerUrl();

// The address of one endpoint under a base address: exactly one "/" between
// them. None when the result is not an absolute http(s) address.
std::optional<QUrl> syncServerEndpoint(const QString& baseUrl, const QString& endpoint);

} // namespace quorvane
