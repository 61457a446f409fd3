/*
 * Turns messages from the server's sockets into delayed sync requests. refreshNow brings the
 * connection map in line with the business rows, and connectRealtime takes a new entry through a
 * token request, the socket handshake and the auth message. Failed attempts and lost sockets both
 * end in scheduleReconnect, whose timer leads back to connectRealtime. The coroutines can outlive
 * this object or their connection, so after a wait they check m_life before touching members, and
 * the disposed flag and the map before keeping a socket.
 */
#include "core/sync/sync_realtime.h"

#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/state/next_emission.h"
#include "core/sync/sync_server_url.h"
#include "core/utils/sync_codes.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <stdexcept>

namespace quorvane {

namespace {

// Freed from the event loop: the socket may be inside one of its own signals.
std::shared_ptr<QWebSocket> newSocket() {
    return std::shared_ptr<QWebSocket>(new QWebSocket, [](QWebSocket* socket) { socket->deleteLater(); });
}

// Decides from the text alone, with no name lookup: localhost in any case, or an IP literal in a
// loopback range. Other host names parse to a null address and give false.
bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// Shared between the map and a running connectRealtime, so an entry erased from the map stays
// valid until that coroutine ends.
struct SyncRealtime::Connection {
    QString businessId;
    // As stored when the connection was made; a new code replaces the connection.
    QString syncCode;
    // Null until the handshake has succeeded and again after a loss; signal handlers compare
    // against it to recognise their own socket.
    std::shared_ptr<QWebSocket> socket;
    TimerHandle reconnectTimer;
    TimerHandle pingTimer;
    // Reconnects scheduled since the last auth_ok; picks the next delay.
    int attempt = 0;
    bool connecting = false;
    // Set once and not cleared; a connect still in flight reads it to learn that its socket is no
    // longer wanted.
    bool disposed = false;
    bool awaitingPong = false;
};

SyncRealtime::SyncRealtime(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {}

SyncRealtime::~SyncRealtime() {
    closeAll();
}

// An https base becomes wss for any host. Any other scheme needs a loopback host and becomes ws,
// so http on localhost gives an address and http on another machine gives none.
std::optional<QUrl> SyncRealtime::socketUrl(const QString& baseUrl) {
    QUrl url(cloudSyncApiEndpoint(baseUrl, QStringLiteral("sync/socket")));
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() == QLatin1String("https")) {
        url.setScheme(QStringLiteral("wss"));
        return url;
    }
    // A token in clear never leaves this machine.
    if (!isLoopback(url.host())) return std::nullopt;
    url.setScheme(QStringLiteral("ws"));
    return url;
}

std::chrono::seconds SyncRealtime::reconnectDelay(int attempt) {
    // Attempt 0 gives 1 s, raised to 2; attempt 1 gives 2, attempt 2 gives 4, and attempt 5 and
    // later give 32. The clamp also keeps the shift count in range.
    const int n = std::clamp(attempt, 0, 5);
    return std::clamp(std::chrono::seconds(1LL << n), std::chrono::seconds(2), std::chrono::seconds(60));
}

QStringList SyncRealtime::connectedBusinesses() const {
    QStringList ids = m_connections.keys();
    // QHash keeps no order, so the ids are sorted to give a stable result.
    ids.sort();
    return ids;
}

QStringList SyncRealtime::openSockets() const {
    QStringList ids;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (it.value()->socket) ids << it.key();
    }
    ids.sort();
    return ids;
}

bool SyncRealtime::isCurrent(const std::shared_ptr<Connection>& connection) const {
    // Compares the pointer, not the id: a replaced connection has the same business id but is no
    // longer the one in the map. A missing id yields null, which matches no connection.
    return m_connections.value(connection->businessId) == connection;
}

void SyncRealtime::refresh() {
    // The coroutine runs on after its task handle is dropped. Nobody awaits it, so refreshNow
    // handles its own exceptions.
    auto refreshing = refreshNow();
}

QCoro::Task<void> SyncRealtime::refreshNow() {
    if (stopped() || m_refreshing) co_return;
    m_refreshing = true;
    // A weak reference in the coroutine frame, readable even when this object is gone. It must be
    // checked after each wait before any member is used.
    const std::weak_ptr<int> life = m_life;
    try {
        const QFuture<QList<BusinessesData>> reading = m_deps.database->async(&BusinessDao::all);
        const QList<BusinessesData> rows = co_await reading;
        if (life.expired()) co_return;
        // Points into rows, which therefore has to stay alive and unchanged until both loops are
        // done.
        QList<const BusinessesData*> wanted;
        for (const BusinessesData& row : rows) {
            if (row.syncEnabled && !isPlaceholderOrMissingSyncCode(row.syncCode)) wanted << &row;
        }
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // A changed pairing code counts as no match: the old connection is disposed and erased
            // here, which frees the id for the loop below to open a new one.
            const auto match = std::find_if(wanted.begin(), wanted.end(), [&](const BusinessesData* row) {
                return row->id == it.key() && row->syncCode == it.value()->syncCode;
            });
            if (match == wanted.end() || stopped()) {
                dispose(it.value());
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
        for (const BusinessesData* row : std::as_const(wanted)) {
            if (stopped() || m_connections.contains(row->id)) continue;
            auto connection = std::make_shared<Connection>();
            connection->businessId = row->id;
            connection->syncCode = row->syncCode;
            // Inserted before connecting, because connectRealtime can fail before its first wait
            // and scheduleReconnect ignores a connection that is not in the map.
            m_connections.insert(row->id, connection);
            auto connecting = connectRealtime(connection);
        }
    } catch (const std::exception& e) {
        if (life.expired()) co_return;
        log(QStringLiteral("Realtime connection refresh deferred: ") + QString::fromUtf8(e.what()));
    }
    m_refreshing = false;
}

QCoro::Task<void> SyncRealtime::connectRealtime(std::shared_ptr<Connection> connection) {
    // Lets a single attempt run per connection, and none while it holds a socket.
    if (stopped() || connection->disposed || connection->connecting || connection->socket) co_return;
    connection->connecting = true;
    const std::weak_ptr<int> life = m_life;
    QString failure;
    try {
        // Asked again on each attempt, and a missing address counts as a failed one, so a server
        // configured later is picked up by a retry.
        const std::optional<QString> base = m_deps.baseUrl ? m_deps.baseUrl() : std::nullopt;
        if (!base) throw std::runtime_error("No sync server is configured");
        const std::optional<QUrl> url = socketUrl(*base);
        if (!url) throw std::runtime_error("Refused an unencrypted socket to another machine");
        // Normalized only for the request; the connection keeps the stored form, which refreshNow
        // compares with the row.
        const QString code = normalizePairingCodeInput(connection->syncCode);
        SyncRequest request{.method = "POST",
                            .url = cloudSyncApiEndpoint(*base, QStringLiteral("sync_socket_token.php")),
                            .syncCode = code,
                            .json = QJsonObject{{QStringLiteral("sync_code"), code},
                                                {QStringLiteral("device_id"),
                                                 m_deps.deviceId ? m_deps.deviceId() : QString()},
                                                {QStringLiteral("app_type"), m_deps.appType}}};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        if (life.expired()) co_return;
        if (!response.isSuccess())
            throw std::runtime_error(
                QStringLiteral("socket token HTTP %1").arg(response.status).toStdString());
        // An answer that is not JSON, has no token or has one that is not text ends up as an empty
        // token and fails below.
        const QJsonValue tokenValue =
            QJsonDocument::fromJson(response.body).object().value(QLatin1String("token"));
        const QString token = tokenValue.isString() ? tokenValue.toString() : QString();
        if (token.isEmpty()) throw std::runtime_error("Socket token missing");

        const std::shared_ptr<QWebSocket> socket = newSocket();
        // Shared with the timer callback. Both a timeout and a refusal leave the socket
        // unconnected, and this flag tells them apart in the log.
        auto timedOut = std::make_shared<bool>(false);
        QWebSocket* raw = socket.get();
        TimerHandle timeout = m_deps.scheduler->singleShot(kConnectTimeout, raw, [raw, timedOut] {
            *timedOut = true;
            raw->abort();
        });
        raw->open(*url);
        // The state passes through intermediate steps, each with its own signal, so it is checked
        // again after each one. The abort on timeout also changes the state and so ends the wait.
        while (raw->state() != QAbstractSocket::ConnectedState &&
               raw->state() != QAbstractSocket::UnconnectedState)
            co_await nextEmission(raw, &QWebSocket::stateChanged);
        timeout.cancel();
        if (life.expired()) co_return;
        if (raw->state() != QAbstractSocket::ConnectedState) {
            throw std::runtime_error(*timedOut
                                         ? std::string("socket connect timed out")
                                         : ("socket connect failed: " + raw->errorString()).toStdString());
        }
        // The connection may have been disposed or replaced during the handshake. dispose could
        // not close this socket, as the connection did not hold it yet, so it is closed here.
        if (stopped() || connection->disposed || !isCurrent(connection)) {
            raw->close();
            connection->connecting = false;
            co_return;
        }

        // Nothing is awaited between the state check and the connects below, so no disconnect can
        // pass unheard.
        connection->socket = socket;
        connection->awaitingPong = false;
        // The ping timer belongs to the connection; a strong reference in its callback would keep
        // the connection alive in a cycle.
        const std::weak_ptr<Connection> weak = connection;
        const auto lost = [this, weak, raw] {
            const auto c = weak.lock();
            // One loss can raise both error and disconnected. The first clears the socket, so the
            // second no longer matches, nor does a late signal from an earlier socket.
            if (c && c->socket.get() == raw) handleDisconnected(c);
        };
        connect(raw, &QWebSocket::textMessageReceived, this, [this, weak](const QString& message) {
            if (const auto c = weak.lock()) handleMessage(c, message);
        });
        connect(raw, &QWebSocket::disconnected, this, lost);
        connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, lost);
        connect(raw, &QWebSocket::pong, this, [weak] {
            if (const auto c = weak.lock()) c->awaitingPong = false;
        });
        // A ping not answered by the next one counts as a lost socket.
        connection->pingTimer = m_deps.scheduler->periodic(kPingInterval, this, [weak] {
            const auto c = weak.lock();
            if (!c || !c->socket) return;
            if (c->awaitingPong) {
                c->socket->abort();
                return;
            }
            c->awaitingPong = true;
            c->socket->ping();
        });
        raw->sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("auth")},
                                                        {QStringLiteral("token"), token}})
                                  .toJson(QJsonDocument::Compact)));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (life.expired()) co_return;
    connection->connecting = false;
    if (!failure.isEmpty()) {
        log(QStringLiteral("Realtime connection deferred for %1: %2").arg(connection->businessId, failure));
        scheduleReconnect(connection);
    }
}

void SyncRealtime::handleMessage(const std::shared_ptr<Connection>& connection, const QString& message) {
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject()) return;
    const QString type = document.object().value(QLatin1String("type")).toString();
    if (type == QLatin1String("auth_ok")) {
        // Reset only once the server accepts the token, so a server that takes sockets and drops
        // them before that still meets growing delays.
        connection->attempt = 0;
    } else if (type != QLatin1String("sync_available")) {
        return;
    }
    // Reached for auth_ok too: changes announced while the socket was down were not heard, so a
    // sync is asked for after each login.
    if (!stopped() && m_deps.serverReached) m_deps.serverReached();
    requestRealtimeSync();
}

void SyncRealtime::handleDisconnected(const std::shared_ptr<Connection>& connection) {
    if (connection->socket) {
        // Handlers go first, so the dropped socket cannot report again. Its deleter defers the
        // deletion, as this may run inside one of its signals.
        disconnect(connection->socket.get(), nullptr, this, nullptr);
        connection->socket.reset();
    }
    connection->pingTimer.cancel();
    scheduleReconnect(connection);
}

void SyncRealtime::scheduleReconnect(const std::shared_ptr<Connection>& connection) {
    if (stopped() || connection->disposed || connection->reconnectTimer.isActive() || !isCurrent(connection))
        return;
    // The delay uses the count before it is raised: the first loss after auth_ok waits 2 s with
    // attempt 0 and leaves 1 for the next.
    const std::chrono::seconds delay = reconnectDelay(connection->attempt);
    ++connection->attempt;
    const std::weak_ptr<Connection> weak = connection;
    connection->reconnectTimer = m_deps.scheduler->singleShot(delay, this, [this, weak] {
        if (const auto c = weak.lock()) auto connecting = connectRealtime(c);
    });
}

void SyncRealtime::requestRealtimeSync() {
    // Messages during the delay join the waiting run without extending it: at 0, 100 and 200 ms
    // they give one sync at 250 ms.
    if (stopped() || m_syncTimer.isActive()) return;
    m_syncTimer = m_deps.scheduler->singleShot(kSyncDelay, this, [this] {
        // Cleared before the callback, so a message handled during requestSync can arm another
        // run.
        m_syncTimer.cancel();
        if (m_deps.requestSync) m_deps.requestSync();
    });
}

// Leaves the map alone; callers remove the entry. Signals are disconnected before close, so
// closing on purpose does not look like a loss.
void SyncRealtime::dispose(const std::shared_ptr<Connection>& connection) {
    connection->disposed = true;
    connection->reconnectTimer.cancel();
    connection->pingTimer.cancel();
    if (connection->socket) {
        disconnect(connection->socket.get(), nullptr, this, nullptr);
        connection->socket->close();
        connection->socket.reset();
    }
}

void SyncRealtime::closeAll() {
    for (const auto& connection : std::as_const(m_connections))
        dispose(connection);
    m_connections.clear();
    m_syncTimer.cancel();
}

} // namespace quorvane

#include "moc_sync_realtime.cpp"
