#pragma once

#include <QString>

#include <optional>

namespace quorvane {

// The cloud server's base address: the environment variable
// QUORVANE_SYNC_SERVER_URL when set (empty means no server), else the
// build's default. Callers trim it; an empty address means there is no server.
QString readSyncServerUrl();

// The address of one endpoint ("sync_push.php", "export_business.php?app_type=x")
// under a base address. A base that names one endpoint itself (ends with
// ".php") has that last segment and its query replaced; any other base gets
// exactly one "/" before the endpoint. Blanks around the base are ignored.
QString cloudSyncApiEndpoint(const QString& baseUrl, const QString& endpoint);

// The trimmed base address when requests may go to it: https, or http to this
// machine only, so pairing codes never travel in clear over a network.
// Otherwise none, with the reason in *refusal (left empty for an empty base).
std::optional<QString> usableSyncBaseUrl(const QString& baseUrl, QString* refusal = nullptr);

} // namespace quorvane
