/*
 * Plays a sync server for tests over local HTTP and WebSocket connections. A request is peeked
 * from its socket until complete, logged, and then answered from a queue, from the in-memory store
 * or with a default, depending on the mode. Pushes append numbered changes that pulls read back by
 * cursor, and open sockets are told that changes wait. With a state path set, POST requests in
 * store mode go to an append-only journal before the reply leaves; start-up loads the snapshot,
 * replays the journal over it and sometimes compacts the two.
 */
#include "support/fake_cloud_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane::test {

namespace {
const QByteArray kHeaderEnd = "\r\n\r\n";
constexpr qsizetype kKeptHealthReports = 100;

FakeCloudServer::Answer json(int status, const QJsonObject& body) {
    return {.status = status, .body = QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

FakeCloudServer::Answer failure(int status, const QString& error) {
    return json(status, {{"ok", false}, {"error", error}});
}

// Statuses without a case still get a phrase: 422 goes out as "Status", 503 as "Server Error".
QByteArray reasonFor(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    default:
        return status >= 500 ? "Server Error" : "Status";
    }
}

// JSON numbers are doubles, exact for whole numbers up to 2^53, about 9.0e15. A missing or
// non-numeric value reads as 0, which serves as the default for cursors and epochs.
qint64 whole(const QJsonValue& value) {
    return qint64(value.toDouble());
}

// Products and expenses carry the time of their last edit.
bool datesEdits(const QJsonObject& payload) {
    // An `updated_at` sent as a string does not count, so such a row takes the plain path in
    // `push`, where the later arrival wins.
    return payload.value("updated_at").isDouble();
}

// The endpoint path with a leading "/api" removed, so both layouts answer alike.
QString endpointPath(const QString& path) {
    // `mid(4)` drops "/api" and keeps the slash after it: "/api/sync_pull.php" becomes
    // "/sync_pull.php".
    return path.startsWith(QLatin1String("/api/")) ? path.mid(4) : path;
}
} // namespace

// Derives `path` and `query` from `fullPath`, which must be set first. The scheme and host are
// filler that lets QUrl parse the target. Both a live request and a replayed journal entry pass
// through here before they reach the store.
void FakeCloudServer::Request::locate() {
    const QUrl url(QStringLiteral("http://host") + fullPath);
    path = endpointPath(url.path());
    query = QUrlQuery(url);
}

QJsonObject FakeCloudServer::Request::json() const {
    return QJsonDocument::fromJson(body).object();
}

// One listener takes both kinds of traffic. `m_sockets` does not listen itself; it is handed the
// connections that ask for an upgrade. Port 0 lets the system pick a free port, which `baseUrl`
// then reports.
FakeCloudServer::FakeCloudServer(Mode mode, quint16 port, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
    , m_history(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_sockets(QStringLiteral("fake cloud"), QWebSocketServer::NonSecureMode) {
    m_server.listen(QHostAddress::LocalHost, port);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeCloudServer::accept);
    connect(&m_sockets, &QWebSocketServer::newConnection, this, &FakeCloudServer::acceptSocket);
}

FakeCloudServer::~FakeCloudServer() {
    closeJournal();
}

QString FakeCloudServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QStringList FakeCloudServer::requestedPaths() const {
    QStringList paths;
    for (const Request& request : m_requests)
        paths << request.fullPath;
    return paths;
}

QList<FakeCloudServer::Request> FakeCloudServer::requestsTo(const QString& path) const {
    QList<Request> found;
    for (const Request& request : m_requests) {
        if (request.path == path) found << request;
    }
    return found;
}

void FakeCloudServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The socket deletes itself on disconnect, and delayed answers have to allow for that. The
        // receiver is the socket, not the server, so the handover to the WebSocket server, which
        // cuts the connections to `this`, leaves this one in place.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeCloudServer::readFrom(QTcpSocket* socket) {
    // Peek until a whole request is there: an upgrade must reach the
    // WebSocket server unread.
    const QByteArray buffered = socket->peek(socket->bytesAvailable());
    const qsizetype headerEnd = buffered.indexOf(kHeaderEnd);
    // Runs again from the start of the buffer whenever more bytes arrive; returning here loses
    // nothing because nothing has been read.
    if (headerEnd < 0) return;
    const QList<QByteArray> lines = buffered.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.fullPath = QString::fromUtf8(requestLine.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    request.locate();

    if (request.headers.value("upgrade").toLower() == "websocket") {
        // Cut before the handover, or `readFrom` would keep firing on WebSocket frames and parse
        // them as HTTP.
        disconnect(socket, nullptr, this, nullptr);
        if (m_recording) m_requests << request;
        if (onRequest) onRequest(request);
        m_sockets.handleConnection(socket);
        return;
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // Headers ending at offset 120 with a Content-Length of 30 need 120 + 4 + 30 = 154 bytes
    // before anything is consumed. Without that header the length is 0 and the request counts as
    // complete.
    if (buffered.size() < headerEnd + kHeaderEnd.size() + length) return;
    socket->read(headerEnd + kHeaderEnd.size());
    request.body = socket->read(length);
    if (m_recording) m_requests << request;
    if (onRequest) onRequest(request);
    // The request is logged and reported by now, yet the connection stays open without a reply, so
    // the client is left waiting.
    if (m_silent) return;
    answer(socket, request);
}

// Picks one outcome in a fixed order: a drop set for this path in store mode, then the next queued
// answer, then the store or the default answer.
void FakeCloudServer::answer(QTcpSocket* socket, const Request& request) {
    if (m_mode == Mode::store && m_drops.contains(request.path)) {
        // As a server that goes down mid-request: the work done or not, no answer.
        if (m_drops.value(request.path)) {
            fromStore(request);
            journal(request);
        }
        socket->abort();
        return;
    }
    // A queued answer stands in for the handler: `fromStore` is not called here for that request.
    Answer next = !m_queued.isEmpty()     ? m_queued.takeFirst()
                  : m_mode == Mode::store ? fromStore(request)
                                          : m_default;
    // Stored before the answer leaves: what a terminal saw accepted survives a kill.
    if (m_mode == Mode::store && request.method == "POST") journal(request);
    if (next.delay.count() <= 0) {
        write(socket, next);
        return;
    }
    // The client may hang up during the delay, and its socket then deletes itself; the guarded
    // pointer turns null and the answer is dropped.
    QPointer<QTcpSocket> target(socket);
    QTimer::singleShot(next.delay, this, [this, target, next] {
        if (target) write(target, next);
    });
}

// Sends one answer and ends the connection, which is why "Connection: close" is announced. A
// `drop` answer aborts without a byte sent. For a `cut` one the length header names the full body
// but half is written: 4 of 9 bytes, for example.
void FakeCloudServer::write(QTcpSocket* socket, const Answer& answer) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonFor(answer.status) + "\r\n";
    if (answer.drop) {
        socket->abort();
        return;
    }
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    // A cut answer closes short of its Content-Length.
    socket->write(answer.cut ? answer.body.left(answer.body.size() / 2) : answer.body);
    socket->disconnectFromHost();
}

// Null for an unknown code. The pointer leads into the hash, so it must not be kept across a
// change to `m_stores`. `constFind` avoids creating the business that `operator[]` would add.
const FakeCloudServer::StoredBusiness* FakeCloudServer::business(const QString& syncCode) const {
    const auto it = m_stores.constFind(syncCode);
    return it == m_stores.cend() ? nullptr : &*it;
}

// One lookup is enough for a business that changed its code several times, because `rotateTo`
// redirects the older entries to the newest code.
QString FakeCloudServer::currentCode(const QString& code) const {
    return m_retiredCodes.value(code, code);
}

// Routes a request to its handler by normalised path, for live requests and for journal replay
// alike. The header is rewritten to the current pairing code in a copy; a code in the body is left
// as sent, so a handler that wants it mapped has to call `currentCode` itself.
FakeCloudServer::Answer FakeCloudServer::fromStore(const Request& given) {
    // A retired pairing code keeps working for the business that now has another.
    Request request = given;
    const QByteArray header = request.header("X-Quorvane-Sync-Code");
    if (!header.isEmpty()) request.headers.insert("x-quorvane-sync-code", currentCode(header).toUtf8());
    const QString& path = request.path;
    if (path == QLatin1String("/restaurant_menu.php")) return restaurantMenu(request);
    if (path.startsWith(QLatin1String("/menu/"))) return menuPage(request);
    if (path == QLatin1String("/store_config.php")) return json(200, {{"ok", true}});
    if (path == QLatin1String("/sync_push.php")) return push(request);
    if (path == QLatin1String("/upload_asset.php")) return uploadAsset(request);
    if (path == QLatin1String("/download_asset.php")) return downloadAsset(request);
    if (path == QLatin1String("/sync_pull.php")) return pull(request);
    if (path == QLatin1String("/sync_policy_status.php")) return policyStatus(request);
    if (path == QLatin1String("/set_sync_policy.php")) return setPolicy(request);
    if (path == QLatin1String("/sync_socket_token.php")) return socketToken(request);
    if (path == QLatin1String("/export_business.php")) return exportBusiness(request);
    if (path == QLatin1String("/recover_business.php")) return recoverBusiness(request);
    if (path == QLatin1String("/claim_device.php")) return claimDevice(request);
    if (std::optional<Answer> online = onlineServiceAnswer(request)) return *online;
    if (path == QLatin1String("/sync_health_report.php")) {
        const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
        if (!m_stores.contains(code)) return failure(404, "unknown sync code");
        // The latest ones: a terminal reports after every run.
        QList<QJsonObject>& reports = m_stores[code].healthReports;
        reports << request.json();
        if (reports.size() > kKeptHealthReports) reports.remove(0, reports.size() - kKeptHealthReports);
        return json(200, {{"ok", true}});
    }
    return failure(404, "unknown endpoint");
}

// Applies a batch in stages. The codes must agree first; then a new pairing code may take over an
// existing business, an unknown or deleted one may be turned away, and finally the records are
// handled in order. Each one applied gets the next cursor and a change entry, which is how `pull`
// hands it to the other terminals.
FakeCloudServer::Answer FakeCloudServer::push(const Request& request) {
    const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
    const QJsonObject body = request.json();
    // The header went through `currentCode` in `fromStore`, so the body's code is mapped the same
    // way before the two are compared; otherwise a terminal with a retired code would be refused.
    if (code.isEmpty() || currentCode(body.value("sync_code").toString()) != code)
        return failure(400, "sync code mismatch");
    const QJsonArray records = body.value("records").toArray();
    // One refused table fails the batch with its configured status, before rows, cursors or
    // pairing codes have moved.
    for (const QJsonValue& value : records) {
        const QString table = value.toObject().value("table").toString();
        if (m_refusedTables.contains(table)) return failure(m_refusedTables.value(table), "row refused");
    }
    const bool rotated = !m_stores.contains(code) && rotateTo(code, records);
    // A business comes to the server with its own row, the seed push; other
    // rows under a code it does not know find nothing to belong to, and a
    // deleted account takes nothing at all.
    if (m_deletedCodes.contains(code) && !m_plain) return failure(404, "unknown sync code");
    if (!m_stores.contains(code) && !m_plain) {
        const bool seeds = std::any_of(records.begin(), records.end(), [](const QJsonValue& value) {
            const QJsonObject record = value.toObject();
            return record.value("table").toString() == QLatin1String("businesses") &&
                   record.value("op").toString() != QLatin1String("delete");
        });
        if (!seeds) return failure(404, "unknown sync code");
    }
    StoredBusiness& store = m_stores[code];
    const QString device = body.value("device_id").toString();
    // A terminal that numbers with a device it made itself keeps its code
    // when it claims one later.
    const QString numbering =
        body.value("numbering_device").toObject().value("device_code").toString().trimmed().toUpper();
    if (!device.isEmpty() && !numbering.isEmpty() && !store.deviceCodes.contains(device))
        store.deviceCodes.insert(device, numbering);
    QJsonObject applied;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString table = record.value("table").toString();
        const QString rowId = record.value("row_id").toString();
        if (table.isEmpty() || rowId.isEmpty()) return failure(400, "record without table or row_id");
        const QString op = record.value("op").toString() == QLatin1String("delete") ? "delete" : "upsert";
        QJsonObject payload = record.value("payload").toObject();
        for (const QString& key : std::as_const(m_droppedKeys))
            payload.remove(key);
        const auto stored = store.rows.constFind({table, rowId});
        if (op == QLatin1String("delete")) {
            // A delete applies whatever its date, and its change entry stays behind so that other
            // terminals learn of it.
            store.rows.remove({table, rowId});
            store.changes << Change{++m_lastCursor, table, rowId, op, payload, device};
        } else if (!m_plain && stored != store.rows.cend() && datesEdits(*stored) && datesEdits(payload) &&
                   whole(payload.value("updated_at")) <= whole(stored->value("updated_at"))) {
            // Rows that date their edits keep the newest one. An older row is
            // accepted but not kept, and the kept row goes out again for every
            // device, the sender included, so it learns the row it lost to.
            // One of the same second wins, as the later arrival, and goes out
            // to every device too: a terminal that has since read the other
            // one of that second settles on the same row.
            const bool newest = whole(payload.value("updated_at")) == whole(stored->value("updated_at"));
            // Reached with an incoming time at or below the kept one. With 100 kept, an incoming
            // 90 is not stored and the row of 100 is sent out again, while another 100 replaces
            // it; 110 takes the ordinary branch below.
            if (newest) store.rows.insert({table, rowId}, payload);
            // The empty origin is what makes the sender receive it: `pull` can skip changes whose
            // origin equals the asking device.
            store.changes << Change{++m_lastCursor, table, rowId, op, newest ? payload : *stored, QString()};
        } else {
            store.rows.insert({table, rowId}, payload);
            // Links the store to its business id, by which rotation, policy lookups and recovery
            // find it.
            if (table == QLatin1String("businesses")) store.businessId = rowId;
            store.changes << Change{++m_lastCursor, table, rowId, op, payload, device};
        }
        QJsonArray ids = applied.value(table).toArray();
        ids.append(rowId);
        applied.insert(table, ids);
    }
    if (!records.isEmpty()) announceChanges(code, device);
    // `m_lastCursor` is one counter for all businesses. Cursors within one business therefore rise
    // but may have gaps, for example 11, 12, 15 when another business stored two rows in between.
    return json(200, withHistory({{"ok", true},
                                  {"accepted", records.size()},
                                  {"applied", applied},
                                  {"server_cursor", m_lastCursor},
                                  {"pairing_code_changed", rotated},
                                  {"auth_epoch", store.authEpoch}}));
}

// Recognises a changed pairing code: the batch holds a `businesses` row that names the new code,
// and its id belongs to a store kept under another. That store is moved to the new key with its
// rows and changes intact. The caller has checked that the new code has no store yet; `insert`
// would replace one. Returns false, with nothing touched, when no record fits.
bool FakeCloudServer::rotateTo(const QString& code, const QJsonArray& records) {
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        if (record.value("table").toString() != QLatin1String("businesses") ||
            record.value("payload").toObject().value("sync_code").toString() != code)
            continue;
        const QString businessId = record.value("row_id").toString();
        for (auto it = m_stores.cbegin(); it != m_stores.cend(); ++it) {
            if (it->businessId != businessId) continue;
            // Copied before `take` removes the entry the iterator points at. The iterator is not
            // used after that, as the function returns from inside the loop.
            const QString old = it.key();
            StoredBusiness moved = m_stores.take(old);
            // The raised epoch goes out with push, pull and export answers, so terminals can
            // notice the change.
            ++moved.authEpoch;
            m_stores.insert(code, std::move(moved));
            // Keeps redirects one step long. After A became B and B becomes C, the entry for A is
            // changed to C here and B to C is added below.
            for (QString& next : m_retiredCodes)
                if (next == old) next = code;
            m_retiredCodes.insert(old, code);
            // Tokens handed out but unused and sockets already open follow the business, or
            // announcements under the new code would miss them.
            for (SocketGrant& grant : m_tokens)
                if (grant.syncCode == old) grant.syncCode = code;
            for (SocketGrant& grant : m_authenticated)
                if (grant.syncCode == old) grant.syncCode = code;
            return true;
        }
    }
    return false;
}

namespace {
// A multipart/form-data body split at its boundary; nothing when it does not parse.
std::optional<QList<FakeCloudServer::FormPart>> formParts(const QByteArray& contentType,
                                                          const QByteArray& body) {
    // The 9 used below is the length of "boundary=". The delimiter in the body is the boundary
    // with two dashes in front.
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || at < 0) return std::nullopt;
    const QByteArray delimiter = "--" + contentType.mid(at + 9).trimmed();
    QList<FakeCloudServer::FormPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos != 0) return std::nullopt;
    // At the top of the loop `pos` stands on a delimiter. Two dashes after it close the form, a
    // line break starts another part, and anything else, a body that ends early included, fails
    // the parse.
    for (;;) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--") return parts;
        if (body.mid(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, so searching for both keeps
        // it out of the part's bytes.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (headEnd < 0 || next < 0 || headEnd > next) return std::nullopt;
        FakeCloudServer::FormPart part;
        for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-type:")) part.contentType = header.mid(13).trimmed();
            if (!header.toLower().startsWith("content-disposition:")) continue;
            for (const QByteArray& param : header.mid(20).split(';')) {
                const QByteArray p = param.trimmed();
                // Reads one parameter such as `filename="logo.png"` as logo.png. The prefix test
                // keeps `name` from matching inside `filename`.
                const auto quoted = [&](const char* key) -> std::optional<QString> {
                    const QByteArray prefix = QByteArray(key) + "=\"";
                    if (!p.startsWith(prefix) || !p.endsWith('"')) return std::nullopt;
                    return QString::fromUtf8(p.mid(prefix.size(), p.size() - prefix.size() - 1));
                };
                if (auto name = quoted("name")) part.name = *name;
                if (auto file = quoted("filename")) part.fileName = *file;
            }
        }
        // Skips the four bytes of the blank line. With `headEnd` at 110 and `next` at 214 the part
        // has 214 - 110 - 4 = 100 bytes.
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        parts << part;
        pos = next + 2;
    }
}
} // namespace

// The part named "file" supplies the bytes, the others become text fields. The raw parts are kept
// on the asset as well.
FakeCloudServer::Answer FakeCloudServer::uploadAsset(const Request& request) {
    const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
    const auto parts = formParts(request.header("Content-Type"), request.body);
    if (!parts) return failure(400, "not a multipart form");
    StoredAsset asset{.parts = *parts};
    QHash<QString, QString> fields;
    for (const FormPart& part : *parts) {
        if (part.name == QLatin1String("file")) {
            asset.bytes = part.body;
        } else {
            fields.insert(part.name, QString::fromUtf8(part.body));
        }
    }
    if (code.isEmpty() || currentCode(fields.value("sync_code")) != code)
        return failure(400, "sync code mismatch");
    if (!m_stores.contains(code)) return failure(404, "unknown sync code");
    if (asset.bytes.isEmpty()) return failure(400, "no file");
    asset.table = fields.value("table");
    asset.rowId = fields.value("row_id");
    asset.column = fields.value("column");
    asset.fileName = fields.value("filename");
    // The running number keeps two uploads of the same file name apart: "a7/logo.png" and
    // "a8/logo.png".
    const QString key = QStringLiteral("a%1/%2").arg(++m_lastAsset).arg(asset.fileName);
    m_stores[code].assets.insert(key, asset);
    return json(200, {{"ok", true}, {"asset_key", key}});
}

FakeCloudServer::Answer FakeCloudServer::downloadAsset(const Request& request) {
    const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
    const StoredBusiness* store = business(code);
    // Keys contain a slash that a client may percent-encode, so the value is decoded fully before
    // the lookup.
    const QString key = request.query.queryItemValue("asset_key", QUrl::FullyDecoded);
    // Looks in the asking business alone; a key of another one is unknown here, while `asset`
    // below searches them all.
    if (!store || !store->assets.contains(key)) return failure(404, "unknown asset");
    const StoredAsset& asset = store->assets[key];
    const QString suffix = QFileInfo(asset.fileName).suffix();
    Answer answer{.status = 200, .body = asset.bytes, .contentType = "application/octet-stream"};
    answer.headers << qMakePair(QByteArray("x-asset-ext"), suffix.toUtf8());
    answer.headers << qMakePair(QByteArray("x-content-hash"),
                                QCryptographicHash::hash(asset.bytes, QCryptographicHash::Sha256).toHex());
    return answer;
}

// Takes a key with or without a prefix: everything up to the first colon is cut, and with no colon
// `indexOf` gives -1 and the whole marker is used. Null when no business has it.
const FakeCloudServer::StoredAsset* FakeCloudServer::asset(const QString& marker) const {
    const QString key = marker.mid(marker.indexOf(':') + 1).trimmed();
    for (const StoredBusiness& store : m_stores) {
        const auto it = store.assets.constFind(key);
        if (it != store.assets.cend()) return &*it;
    }
    return nullptr;
}

// Serves one page of changes after the terminal's cursor and tells it where to continue. It reads
// the store and changes nothing, so a lost answer can be asked for again with the same cursor.
FakeCloudServer::Answer FakeCloudServer::pull(const Request& request) {
    const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
    const StoredBusiness* store = business(code);
    if (!store) return failure(404, "unknown sync code");
    const qint64 after = request.query.queryItemValue("after_cursor").toLongLong();
    // A missing or unreadable limit becomes 0 and is raised to 1; 5000 is lowered to 1000.
    const int limit = qBound(1, request.query.queryItemValue("limit").toInt(), 1000);
    const QString device = request.query.queryItemValue("device_id");
    const bool excludeOwn = request.query.queryItemValue("exclude_device_id") == QLatin1String("1");
    // A cursor from before this history, or one beyond anything stored here:
    // the terminal holds what this server lost, and is told to keep a cursor
    // lower than its own.
    const qint64 latest = store->changes.isEmpty() ? 0 : store->changes.last().cursor;
    // 0 marks a terminal that has read nothing and is served from the start. With a history
    // starting at 5000 and a last change at 6003, a cursor of 300 is answered with 0 and one of
    // 6010 with 6003, both without changes.
    const bool older = after > 0 && after < m_historyStart;
    const bool ahead = after > latest;
    qint64 cursor = older ? 0 : ahead ? latest : after;
    QJsonArray changes;
    // Changes are kept in cursor order: start at the first one past the cursor.
    const auto first =
        std::upper_bound(store->changes.cbegin(), store->changes.cend(), after,
                         [](qint64 cursor, const Change& change) { return cursor < change.cursor; });
    for (auto it = first; it != store->changes.cend(); ++it) {
        const Change& change = *it;
        if (older || ahead) break;
        // Checked before the cursor moves, so the first change that does not fit opens the next
        // page. With a limit of 2 and cursors 11, 12 and 15, the answer carries 11 and 12 and the
        // cursor 12.
        if (changes.size() >= limit) break;
        // Moves past the terminal's own changes too. Otherwise a stretch of them at the end would
        // be scanned again on each pull.
        cursor = change.cursor;
        if (excludeOwn && change.originDevice == device) continue;
        changes.append(QJsonObject{{"table", change.table},
                                   {"row_id", change.rowId},
                                   {"op", change.op},
                                   {"payload", change.payload}});
    }
    return json(200, withHistory({{"ok", true},
                                  {"reset_required", false},
                                  {"changes", changes},
                                  {"server_cursor", cursor},
                                  {"auth_epoch", store->authEpoch}}));
}

// Looks the business up by id rather than pairing code. An empty id is refused because a store
// that has not yet received its business row has an empty id as well.
FakeCloudServer::Answer FakeCloudServer::policyStatus(const Request& request) {
    const QString id = request.query.queryItemValue("business_id");
    for (const StoredBusiness& store : std::as_const(m_stores)) {
        if (!id.isEmpty() && store.businessId == id) {
            return json(200, {{"ok", true},
                              {"sync_enabled_remote", store.syncEnabledRemote},
                              {"sync_policy_epoch", store.policyEpoch}});
        }
    }
    return failure(404, "unknown business");
}

FakeCloudServer::Answer FakeCloudServer::setPolicy(const Request& request) {
    const QJsonObject body = request.json();
    const QString code = currentCode(body.value("sync_code").toString());
    if (!m_stores.contains(code)) return failure(404, "unknown sync code");
    StoredBusiness& store = m_stores[code];
    // A store without an id is linked by the first policy request; after that a different id is a
    // conflict.
    if (store.businessId.isEmpty()) store.businessId = body.value("business_id").toString();
    if (store.businessId != body.value("business_id").toString())
        return failure(409, "sync code already linked");
    store.syncEnabledRemote = body.value("sync_enabled").toBool();
    // Raised by each accepted request, even when the value stays the same.
    ++store.policyEpoch;
    return json(200, {{"ok", true}, {"sync_policy_epoch", store.policyEpoch}});
}

// Ties a fresh random token to the business and device. `socketMessage` consumes it when the
// socket signs in. Tokens live in memory and are not part of the saved state.
FakeCloudServer::Answer FakeCloudServer::socketToken(const Request& request) {
    const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
    if (!m_stores.contains(code)) return failure(404, "unknown sync code");
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_tokens.insert(token, {code, request.json().value("device_id").toString()});
    return json(200, {{"ok", true}, {"token", token}});
}

// Holds the payloads without their row ids, grouped by table, plus the cursor of the business's
// last change, from which a terminal can go on pulling.
QJsonObject FakeCloudServer::snapshotOf(const StoredBusiness& store) const {
    // One list per table, filled in place: copying a table's list out of the
    // object for every row made a large store's snapshot take minutes.
    QHash<QString, QJsonArray> lists;
    for (auto it = store.rows.cbegin(); it != store.rows.cend(); ++it)
        lists[it.key().first].append(it.value());
    QJsonObject tables;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        tables.insert(it.key(), it.value());
    const qint64 cursor = store.changes.isEmpty() ? 0 : store.changes.last().cursor;
    return withHistory(
        {{"ok", true}, {"tables", tables}, {"server_cursor", cursor}, {"auth_epoch", store.authEpoch}});
}

// Works on its own copy. The id lets a terminal see that the server began a new history; with
// naming switched off or in plain mode the answer goes back as it came.
QJsonObject FakeCloudServer::withHistory(QJsonObject answer) const {
    if (m_namesHistory && !m_plain) answer.insert("history_id", m_history);
    return answer;
}

// The "meta" mode reports ids, epochs and the cursor without rows; anything else gets the whole
// snapshot. `updated_at` there is the cursor as text, so it moves when a change is stored.
FakeCloudServer::Answer FakeCloudServer::exportBusiness(const Request& request) {
    const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
    const StoredBusiness* store = business(code);
    if (!store) return failure(404, "unknown sync code");
    if (request.query.queryItemValue("mode") == QLatin1String("meta")) {
        const qint64 cursor = store->changes.isEmpty() ? 0 : store->changes.last().cursor;
        return json(200, withHistory({{"ok", true},
                                      {"business_id", store->businessId},
                                      {"updated_at", QString::number(cursor)},
                                      {"auth_epoch", store->authEpoch},
                                      {"sync_enabled_remote", store->syncEnabledRemote},
                                      {"sync_policy_epoch", store->policyEpoch},
                                      {"snapshots_count", 0},
                                      {"snapshots_updated_at", QJsonValue::Null},
                                      {"server_cursor", cursor}}));
    }
    return json(200, snapshotOf(*store));
}

// Finds a business without its pairing code and returns the snapshot with that code added.
FakeCloudServer::Answer FakeCloudServer::recoverBusiness(const Request& request) {
    // The business row carries the digest of its normalised recovery code.
    QString typed = request.json().value("recovery_code").toString().toUpper();
    // "ab12-cd 34" becomes "AB12CD34", so case, dashes and spaces do not matter.
    typed.remove(QRegularExpression(QStringLiteral("[^A-Z0-9]")));
    const QString digest = QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256).toHex();
    for (auto it = m_stores.cbegin(); it != m_stores.cend(); ++it) {
        const QJsonObject row = it->rows.value({"businesses", it->businessId});
        if (!typed.isEmpty() && row.value("recovery_code_hash").toString() == digest) {
            QJsonObject snapshot = snapshotOf(*it);
            snapshot.insert("business", QJsonObject{{"id", it->businessId}, {"sync_code", it.key()}});
            return json(200, snapshot);
        }
    }
    return failure(404, "unknown recovery code");
}

// Gives a device its numbering code. A device already listed gets the code it has, so a repeated
// claim changes nothing.
FakeCloudServer::Answer FakeCloudServer::claimDevice(const Request& request) {
    const QJsonObject body = request.json();
    const QString code = currentCode(body.value("sync_code").toString());
    if (!m_stores.contains(code)) return failure(404, "unknown sync code");
    StoredBusiness& store = m_stores[code];
    const QString device = body.value("device_id").toString();
    if (!store.deviceCodes.contains(device)) {
        // A code no terminal of the business numbers with: neither one given
        // out before nor one a terminal made itself and sent as its device.
        QSet<QString> taken(store.deviceCodes.cbegin(), store.deviceCodes.cend());
        for (auto it = store.rows.cbegin(); it != store.rows.cend(); ++it) {
            if (it.key().first == QLatin1String("business_devices"))
                taken.insert(it->value("device_code").toString().trimmed().toUpper());
        }
        // Takes the lowest free number: with T1 and T3 in use the new device becomes T2.
        int next = 1;
        while (taken.contains(QStringLiteral("T%1").arg(next)))
            ++next;
        store.deviceCodes.insert(device, QStringLiteral("T%1").arg(next));
    }
    return json(200, {{"ok", true}, {"device_code", store.deviceCodes.value(device)}});
}

void FakeCloudServer::acceptSocket() {
    while (QWebSocket* socket = m_sockets.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& message) { socketMessage(socket, message); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // Removed before the deletion, so the send loops do not meet a pointer to a dead
            // socket.
            m_authenticated.remove(socket);
            socket->deleteLater();
        });
    }
}

// Handles the sign-in message; once a socket is listed, further messages are ignored. `take`
// returns an empty grant for an unknown or used token, and the socket is closed with a policy
// violation.
void FakeCloudServer::socketMessage(QWebSocket* socket, const QString& message) {
    if (m_authenticated.contains(socket)) return;
    const QJsonObject auth = QJsonDocument::fromJson(message.toUtf8()).object();
    // A token is good for one socket.
    const auto grant = m_tokens.take(auth.value("token").toString());
    if (auth.value("type").toString() != QLatin1String("auth") || grant.syncCode.isEmpty()) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("bad token"));
        return;
    }
    m_authenticated.insert(socket, grant);
    socket->sendTextMessage(QStringLiteral(R"({"type":"auth_ok"})"));
}

void FakeCloudServer::sendToSockets(const QString& syncCode, const QString& text) {
    for (auto it = m_authenticated.cbegin(); it != m_authenticated.cend(); ++it) {
        if (it->syncCode == syncCode) it.key()->sendTextMessage(text);
    }
}

// The list is copied and the map emptied first, because closing a socket can run the disconnect
// handler, which removes from the same map and would upset an iteration over it.
void FakeCloudServer::closeSockets() {
    const QList<QWebSocket*> sockets = m_authenticated.keys();
    m_authenticated.clear();
    for (QWebSocket* socket : sockets)
        socket->close();
}

// Tells the other devices of the business that something waits, without the rows themselves; those
// come through `pull`. The pushing device is left out.
void FakeCloudServer::announceChanges(const QString& syncCode, const QString& originDevice) {
    for (auto it = m_authenticated.cbegin(); it != m_authenticated.cend(); ++it) {
        if (it->syncCode == syncCode && it->deviceId != originDevice)
            it.key()->sendTextMessage(QStringLiteral(R"({"type":"sync_available"})"));
    }
}

// The small online clients: the request log is what tests read, the store
// only forgets a deleted account.
std::optional<FakeCloudServer::Answer> FakeCloudServer::onlineServiceAnswer(const Request& request) {
    const QString& path = request.path;
    if (path == QLatin1String("/account_delete.php")) {
        const QJsonObject body = request.json();
        const QString code = body.value("sync_code").toString();
        const auto it = m_stores.find(code);
        // A business that never synced has nothing here to delete.
        if (it == m_stores.end()) return json(200, {{"ok", true}});
        if (it->businessId != body.value("business_id").toString()) return failure(403, "business mismatch");
        m_stores.erase(it);
        // From here `push` answers 404 for this code even when the batch carries a business row,
        // except in plain mode.
        m_deletedCodes.insert(code);
        return json(200, {{"ok", true}});
    }
    if (path == QLatin1String("/usage_heartbeat.php")) {
        if (request.json().value("installation_id").toString().isEmpty())
            return failure(400, "installation_id required");
        return json(200, {{"ok", true}});
    }
    if (path == QLatin1String("/submit_feedback.php")) {
        if (request.json().value("message").toString().trimmed().isEmpty())
            return failure(422, "message required");
        return json(200, {{"ok", true}});
    }
    return std::nullopt;
}

// Public menu pages. A business must have synced before it can publish.
const FakeCloudServer::StoredMenu* FakeCloudServer::publicMenu(const QString& syncCode) const {
    const auto it = m_menus.constFind(syncCode);
    return it == m_menus.cend() ? nullptr : &*it;
}

namespace {
QJsonObject menuJson(const FakeCloudServer::StoredMenu& menu) {
    return {{"url", menu.url}, {"slug", menu.slug}, {"theme", menu.theme}, {"published", menu.published}};
}

// "Blue Cafe!" with serial 3 becomes "blue-cafe-3": runs of other characters turn into one dash.
// The cut to 40 comes before the dashes are trimmed, as it can leave one at the end. A name with
// nothing usable gives "menu-3".
QString slugFor(const QString& name, int serial) {
    QString slug = name.toLower();
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    slug = slug.mid(0, 40);
    while (slug.startsWith('-'))
        slug.remove(0, 1);
    while (slug.endsWith('-'))
        slug.chop(1);
    return (slug.isEmpty() ? QStringLiteral("menu") : slug) + QStringLiteral("-%1").arg(serial);
}
} // namespace

// Reads, publishes or withdraws the menu of one business. A GET works for an unknown code as well;
// changes need a business that has synced.
FakeCloudServer::Answer FakeCloudServer::restaurantMenu(const Request& request) {
    const QString code = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
    if (code.isEmpty()) return failure(400, "missing sync code");
    if (request.method == "GET") {
        // A business that never published (or never synced) has no page yet.
        const StoredMenu* menu = publicMenu(code);
        return menu ? json(200, {{"ok", true}, {"menu", menuJson(*menu)}}) : json(200, {{"ok", true}});
    }
    if (!m_stores.contains(code)) return failure(404, "unknown sync code");
    if (request.method != "POST") return failure(405, "method not allowed");
    const QJsonObject body = request.json();
    const QString action = body.value("action").toString();
    if (action == QLatin1String("unpublish")) {
        if (!m_menus.contains(code)) return failure(404, "no public menu");
        m_menus[code].published = false;
        return json(200, {{"ok", true}, {"menu", menuJson(m_menus[code])}});
    }
    if (action != QLatin1String("publish")) return failure(400, "unknown action");
    const QJsonObject menuBody = body.value("menu").toObject();
    if (menuBody.value("products").toArray().isEmpty()) return failure(422, "menu has no products");
    // Created after the checks, so a refused first publish leaves no entry. `operator[]` has added
    // the entry by the time `m_menus.size()` is read, so the first menu gets serial 1.
    StoredMenu& menu = m_menus[code];
    // Set on the first publish: a later one keeps the address even if the business name has
    // changed.
    if (menu.slug.isEmpty()) {
        menu.slug =
            slugFor(menuBody.value("business").toObject().value("name").toString(), int(m_menus.size()));
        menu.url = baseUrl() + QStringLiteral("/menu/") + menu.slug;
    }
    menu.theme = body.value("theme").toString(QStringLiteral("harvest"));
    menu.published = true;
    menu.menu = menuBody;
    ++menu.publishes;
    return json(200, {{"ok", true}, {"menu", menuJson(menu)}});
}

FakeCloudServer::Answer FakeCloudServer::menuPage(const Request& request) const {
    // 6 is the length of "/menu/". An unknown slug and a withdrawn menu end in the same 404.
    const QString slug = request.path.mid(6);
    for (const StoredMenu& menu : m_menus) {
        if (menu.slug != slug) continue;
        if (!menu.published) break;
        const QJsonObject business = menu.menu.value("business").toObject();
        QString html = QStringLiteral("<!doctype html><meta charset=utf-8><title>%1</title><h1>%1</h1><ul>")
                           .arg(business.value("name").toString().toHtmlEscaped());
        for (const QJsonValue& product : menu.menu.value("products").toArray()) {
            const QJsonObject item = product.toObject();
            html += QStringLiteral("<li>%1 &middot; %2 %3</li>")
                        .arg(item.value("name").toString().toHtmlEscaped())
                        .arg(item.value("price").toDouble(), 0, 'f', 2)
                        .arg(business.value("currency").toString().toHtmlEscaped());
        }
        html += QStringLiteral("</ul>");
        return {.status = 200, .body = html.toUtf8(), .contentType = "text/html; charset=utf-8"};
    }
    return {.status = 404, .body = "Menu offline", .contentType = "text/plain; charset=utf-8"};
}

void FakeCloudServer::startNewHistory() {
    // A thousand cursors per millisecond since the epoch: later than any
    // earlier run's, and the gap keeps a start-up pull's step back inside.
    m_historyStart = std::max(m_lastCursor, QDateTime::currentMSecsSinceEpoch() * 1000);
    // With the clock at 2,000,000 ms the history starts at 2,000,000,000 and the first change gets
    // 2,000,001,001. Cursors above 0 but below the start are what `pull` treats as older.
    // `std::max` keeps the start from falling behind cursors already given out when the clock is
    // behind.
    m_lastCursor = m_historyStart + 1000;
    m_history = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {
QJsonArray jsonList(const QList<QJsonObject>& objects) {
    QJsonArray list;
    for (const QJsonObject& object : objects)
        list.append(object);
    return list;
}

QJsonObject stringMap(const QHash<QString, QString>& map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QHash<QString, QString> stringMap(const QJsonObject& object) {
    QHash<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

// Cursors are whole numbers well inside a double's exact range.
} // namespace

// Collects what a restart brings back: businesses, menus, retired and deleted codes, and the
// counters. Socket tokens, queued answers and the request log are left out. `loadState` reads the
// same keys, so a field added to one needs its counterpart in the other.
QJsonObject FakeCloudServer::stateJson() const {
    QJsonObject businesses;
    for (auto it = m_stores.cbegin(); it != m_stores.cend(); ++it) {
        const StoredBusiness& store = *it;
        QJsonArray rows;
        for (auto row = store.rows.cbegin(); row != store.rows.cend(); ++row)
            rows.append(
                QJsonObject{{"table", row.key().first}, {"row_id", row.key().second}, {"payload", *row}});
        QJsonArray changes;
        for (const Change& change : store.changes) {
            QJsonObject saved{{"cursor", double(change.cursor)},
                              {"table", change.table},
                              {"row_id", change.rowId},
                              {"op", change.op},
                              {"origin", change.originDevice}};
            // Most changes carry the row as it still is: kept once, the
            // snapshot of a large store is half the size to write and read.
            const auto row = store.rows.constFind({change.table, change.rowId});
            // A change saved without a payload equals the current row. One for a deleted or since
            // edited row keeps its own copy, because the row can no longer supply it.
            if (row == store.rows.cend() || *row != change.payload) saved.insert("payload", change.payload);
            changes.append(saved);
        }
        QJsonObject assets;
        for (auto asset = store.assets.cbegin(); asset != store.assets.cend(); ++asset) {
            // JSON strings cannot hold arbitrary bytes, hence base64. The form parts of the upload
            // are not saved, so a loaded asset has an empty `parts`.
            assets.insert(asset.key(), QJsonObject{{"table", asset->table},
                                                   {"row_id", asset->rowId},
                                                   {"column", asset->column},
                                                   {"file_name", asset->fileName},
                                                   {"bytes", QString::fromLatin1(asset->bytes.toBase64())}});
        }
        businesses.insert(it.key(), QJsonObject{{"business_id", store.businessId},
                                                {"rows", rows},
                                                {"changes", changes},
                                                {"assets", assets},
                                                {"auth_epoch", double(store.authEpoch)},
                                                {"sync_enabled_remote", store.syncEnabledRemote},
                                                {"policy_epoch", double(store.policyEpoch)},
                                                {"health_reports", jsonList(store.healthReports)},
                                                {"device_codes", stringMap(store.deviceCodes)}});
    }
    QJsonObject menus;
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        menus.insert(it.key(), QJsonObject{{"slug", it->slug},
                                           {"url", it->url},
                                           {"theme", it->theme},
                                           {"published", it->published},
                                           {"menu", it->menu},
                                           {"publishes", it->publishes}});
    }
    return {{"generation", double(m_generation)},
            {"last_cursor", double(m_lastCursor)},
            {"last_asset", double(m_lastAsset)},
            {"history_start", double(m_historyStart)},
            {"history_id", m_history},
            {"retired_codes", stringMap(m_retiredCodes)},
            {"deleted_codes",
             QJsonArray::fromStringList(QStringList(m_deletedCodes.begin(), m_deletedCodes.end()))},
            {"businesses", businesses},
            {"menus", menus}};
}

// Builds businesses and menus aside and swaps them in at the end, so a refusal leaves the server
// as it was. A missing `businesses` object is the sole reason to refuse; other missing keys fall
// back to defaults.
bool FakeCloudServer::loadState(const QJsonObject& state) {
    if (!state.value("businesses").isObject()) return false;
    QHash<QString, StoredBusiness> stores;
    const QJsonObject businesses = state.value("businesses").toObject();
    for (auto it = businesses.begin(); it != businesses.end(); ++it) {
        const QJsonObject saved = it.value().toObject();
        StoredBusiness store;
        store.businessId = saved.value("business_id").toString();
        // Rows come before changes, since a change saved without its payload is filled in from
        // them.
        for (const QJsonValue& value : saved.value("rows").toArray()) {
            const QJsonObject row = value.toObject();
            store.rows.insert({row.value("table").toString(), row.value("row_id").toString()},
                              row.value("payload").toObject());
        }
        for (const QJsonValue& value : saved.value("changes").toArray()) {
            const QJsonObject change = value.toObject();
            const QString table = change.value("table").toString();
            const QString rowId = change.value("row_id").toString();
            const QJsonValue payload = change.value("payload");
            store.changes << Change{whole(change.value("cursor")),
                                    table,
                                    rowId,
                                    change.value("op").toString(),
                                    payload.isObject() ? payload.toObject()
                                                       : store.rows.value({table, rowId}),
                                    change.value("origin").toString()};
        }
        const QJsonObject assets = saved.value("assets").toObject();
        for (auto asset = assets.begin(); asset != assets.end(); ++asset) {
            const QJsonObject a = asset.value().toObject();
            store.assets.insert(asset.key(), StoredAsset{.table = a.value("table").toString(),
                                                         .rowId = a.value("row_id").toString(),
                                                         .column = a.value("column").toString(),
                                                         .fileName = a.value("file_name").toString(),
                                                         .bytes = QByteArray::fromBase64(
                                                             a.value("bytes").toString().toLatin1())});
        }
        store.authEpoch = whole(saved.value("auth_epoch"));
        store.syncEnabledRemote = saved.value("sync_enabled_remote").toBool(true);
        store.policyEpoch = whole(saved.value("policy_epoch"));
        for (const QJsonValue& report : saved.value("health_reports").toArray())
            store.healthReports << report.toObject();
        store.deviceCodes = stringMap(saved.value("device_codes").toObject());
        stores.insert(it.key(), std::move(store));
    }
    QHash<QString, StoredMenu> menus;
    const QJsonObject savedMenus = state.value("menus").toObject();
    for (auto it = savedMenus.begin(); it != savedMenus.end(); ++it) {
        const QJsonObject m = it.value().toObject();
        menus.insert(it.key(), StoredMenu{.slug = m.value("slug").toString(),
                                          .url = m.value("url").toString(),
                                          .theme = m.value("theme").toString(),
                                          .published = m.value("published").toBool(),
                                          .menu = m.value("menu").toObject(),
                                          .publishes = m.value("publishes").toInt()});
    }
    m_stores = std::move(stores);
    m_menus = std::move(menus);
    m_retiredCodes = stringMap(state.value("retired_codes").toObject());
    m_deletedCodes.clear();
    for (const QJsonValue& code : state.value("deleted_codes").toArray())
        m_deletedCodes.insert(code.toString());
    m_lastCursor = whole(state.value("last_cursor"));
    m_lastAsset = whole(state.value("last_asset"));
    m_historyStart = whole(state.value("history_start"));
    // A state saved before histories had names: one that stays the same at
    // every start, so the terminals do not take each restart for a loss.
    m_history = state.value("history_id").toString(QStringLiteral("start-%1").arg(m_historyStart));
    m_generation = whole(state.value("generation"));
    return true;
}

// Loads the snapshot, then replays the journal over it, and leaves the journal open for new
// requests. The order matters: the generation in the snapshot decides which journal lines still
// count. A snapshot that cannot be read or parsed returns false with the journal closed, whereas a
// journal that cannot be opened for writing ends the process.
bool FakeCloudServer::keepStateIn(const QString& path, QString* error) {
    m_statePath = path;
    closeJournal();
    QFile file(path);
    // No snapshot is a first start, not an error; a journal may still exist and is replayed.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = file.errorString();
            return false;
        }
        QJsonParseError parse{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
        if (parse.error != QJsonParseError::NoError || !document.isObject() ||
            !loadState(document.object())) {
            if (error) *error = QStringLiteral("not a saved server state: ") + parse.errorString();
            return false;
        }
    }
    const qint64 kept = replayJournal();
    const QByteArray journalName = QFile::encodeName(m_statePath + QStringLiteral(".log"));
    // Compacted when the journal has grown or there is no snapshot yet: the
    // requests replayed go into the snapshot under a new generation, so a
    // kill before the journal is emptied does not replay them twice. A
    // snapshot of a large store takes seconds to write, too long for every
    // start of a server that is killed again and again.
    if (!file.exists() || kept > kCompactJournalBytes) {
        // Lines are journalled with the generation plus one. At generation 4 they carry 5; once
        // the snapshot says 5, `replayJournal` skips them as already contained. The raise
        // therefore has to come before the snapshot is written.
        ++m_generation;
        writeSnapshot();
        // Emptied after the snapshot is in place; the other way round a kill in between would lose
        // the requests.
        m_journal =
            ::open(journalName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    } else {
        m_journal = ::open(journalName.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // A line cut by a kill goes, so the next one starts a line of its own.
        if (m_journal >= 0 && ::ftruncate(m_journal, kept) != 0)
            qFatal("Could not cut the server journal %s", journalName.constData());
    }
    if (m_journal < 0) qFatal("Could not open the server journal %s", journalName.constData());
    ::fsync(m_journal);
    return true;
}

// Feeds the journalled requests through `fromStore` in their old order and drops the answers.
// Returns the length of the whole lines, skipped ones included, which the caller uses to cut a
// torn end and to decide on compacting.
qint64 FakeCloudServer::replayJournal() {
    QFile file(m_statePath + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    m_replaying = true;
    qint64 kept = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A line cut by a kill was never answered: it is not part of the state.
        if (!line.endsWith('\n')) break;
        kept += line.size();
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (whole(entry.value("g")) <= m_generation) continue;
        Request request;
        request.method = entry.value("m").toString().toUtf8();
        request.fullPath = entry.value("u").toString();
        const QJsonObject headers = entry.value("h").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            request.headers.insert(it.key().toUtf8(), it.value().toString().toUtf8());
        request.body = QByteArray::fromBase64(entry.value("b").toString().toLatin1());
        request.locate();
        fromStore(request);
    }
    m_replaying = false;
    return kept;
}

// Does nothing without a state path, during replay or with the journal closed. The request is
// saved rather than its effect, so replay depends on `fromStore` giving the same rows for the same
// sequence.
void FakeCloudServer::journal(const Request& request) {
    if (m_statePath.isEmpty() || m_replaying || m_journal < 0) return;
    QJsonObject headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers.insert(QString::fromUtf8(it.key()), QString::fromUtf8(it.value()));
    // Compact JSON has no raw line breaks, so the one appended here ends the entry and
    // `replayJournal` can read line by line.
    const QByteArray line = QJsonDocument(QJsonObject{{"g", double(m_generation + 1)},
                                                      {"m", QString::fromUtf8(request.method)},
                                                      {"u", request.fullPath},
                                                      {"h", headers},
                                                      {"b", QString::fromLatin1(request.body.toBase64())}})
                                .toJson(QJsonDocument::Compact) +
                            '\n';
    // One write per request on an append-only file, synced before the answer.
    for (qsizetype done = 0; done < line.size();) {
        // `write` may take part of the bytes or be interrupted by a signal, so it goes on from
        // `done` until the line is complete.
        const ssize_t n = ::write(m_journal, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) qFatal("Could not append to the server journal");
        done += n;
    }
    // The process ends rather than answer a request that is not known to be on disk.
    if (::fdatasync(m_journal) != 0) qFatal("Could not sync the server journal");
}

// The -1 makes a second call a no-op and switches `journal` off.
void FakeCloudServer::closeJournal() {
    if (m_journal >= 0) ::close(m_journal);
    m_journal = -1;
}

// Writes the state to a temporary file beside the real one, syncs it, and renames it into place.
// The sync comes first because the rename could otherwise reach the disk before the contents.
void FakeCloudServer::writeSnapshot() {
    // A kill at any moment leaves the old file or the new one, whole.
    const QByteArray bytes = QJsonDocument(stateJson()).toJson(QJsonDocument::Compact);
    const QString temporary = m_statePath + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    written = written && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!written || ::rename(temporaryName.constData(), QFile::encodeName(m_statePath).constData()) != 0)
        qFatal("Could not write the server state to %s", qPrintable(m_statePath));
    // The rename itself must reach the disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_statePath).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace quorvane::test
