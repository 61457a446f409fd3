#pragma once

#include "core/state/scheduler.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quorvane {

// Where the sync engine's lines go: the developer log by default, a list in tests.
using SyncLogger = std::function<void(const QString& message)>;
// Writes "[SyncService] " and the message to the debug output.
void writeSyncLog(const QString& message);

// How long a request may wait before it fails with a time-out: the status
// line within connect + response, then the whole body within read.
struct HttpLimits {
    std::chrono::milliseconds connect{12000};
    std::chrono::milliseconds response{30000};
    std::chrono::milliseconds read{30000};
};

// The header that carries a business's pairing code.
inline constexpr char kSyncCodeHeader[] = "X-Quorvane-Sync-Code";

struct SyncRequest {
    QByteArray method = "GET";
    QString url{};
    // Sent in the pairing-code header when not empty; such a request never
    // follows a redirect to another origin.
    QString syncCode{};
    // Sent as "application/json; charset=utf-8" when set.
    std::optional<QJsonObject> json{};
    // Sent as they are with their content type when json is unset: JSON whose
    // key order matters, or a multipart form.
    QByteArray body{};
    QByteArray contentType{};
    // When set, the answer's body is written to this file as it arrives and
    // only a body outside 2xx is read back: for an answer too large to hold.
    QString bodyFile{};
};

struct SyncResponse {
    int status = 0;
    QByteArray body;
    // Header names in lower case.
    QHash<QByteArray, QByteArray> headers{};

    bool isSuccess() const { return status >= 200 && status <= 299; }
    // The body as UTF-8; malformed bytes throw SyncRequestError.
    QString text() const;
};

// No usable answer: no connection, a time-out, a cut answer, a refused
// redirect or a body that is not text. Never carries the pairing code.
class SyncRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sends one request on a client of its own, closed when the answer is read or
// the request failed. Certificate errors are never ignored. A status outside
// 2xx is an answer, not an error.
QCoro::Task<SyncResponse> sendSyncRequest(SyncRequest request, Scheduler& scheduler, HttpLimits limits = {});

// Strict UTF-8: malformed bytes throw SyncRequestError.
QString decodeUtf8Strict(const QByteArray& bytes);

// The server's "error" text when the body is a JSON object whose "error" is a
// string with more than blanks (returned as sent), else the fallback.
QString serverErrorMessage(const QString& body, const QString& fallback);

// True only when the body is a JSON object whose "ok" is the boolean true.
bool responseSaysOk(const QString& body);

// "{tag} status={status} body_length={n}", with a one-line preview of at most
// 220 characters for a status outside 2xx.
QString httpResponseLogLine(const QString& tag, const QString& body, int status);
// The same for a 2xx body not held as text, by its length.
QString httpResponseLogLine(const QString& tag, qint64 bodyLength, int status);

} // namespace quorvane
