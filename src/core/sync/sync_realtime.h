#pragma once

#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace quorvane {

class AppDatabase;

// One socket per business with online sync on and a real pairing code; the
// server says "sync_available" there when another terminal changed
// something, and the engine runs a quarter of a second later. Lost sockets
// come back after 2, 2, 4 ... 32 seconds.
class SyncRealtime : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSyncDelay{250};
    static constexpr std::chrono::seconds kConnectTimeout{12};
    static constexpr std::chrono::seconds kPingInterval{25};

    struct Dependencies {
        AppDatabase* database = nullptr;
        Scheduler* scheduler = nullptr;
        QString appType{};
        HttpLimits limits{};
        SyncLogger log{};
        // The usable server address, none when there is none.
        std::function<std::optional<QString>()> baseUrl{};
        std::function<QString()> deviceId{};
        std::function<bool()> isStopped{};
        std::function<void()> requestSync{};
        // Called at once for "auth_ok" and "sync_available": the server is back.
        std::function<void()> serverReached{};
    };

    explicit SyncRealtime(Dependencies dependencies, QObject* parent = nullptr);
    ~SyncRealtime() override;

    // Opens sockets for the businesses that want one and closes or replaces
    // the others (sync off, code changed).
    void refresh();
    // Closes every socket for good and cancels reconnects.
    void closeAll();

    // The socket address for a server: wss for https; ws only to this machine.
    static std::optional<QUrl> socketUrl(const QString& baseUrl);
    // The delay before reconnect attempt n (0-based): 2^n s within 2 to 60, n at most 5.
    static std::chrono::seconds reconnectDelay(int attempt);

    // For tests: the businesses with a connection, and those with an open socket.
    QStringList connectedBusinesses() const;
    QStringList openSockets() const;

private:
    struct Connection;
    QCoro::Task<void> refreshNow();
    QCoro::Task<void> connectRealtime(std::shared_ptr<Connection> connection);
    void handleMessage(const std::shared_ptr<Connection>& connection, const QString& message);
    void handleDisconnected(const std::shared_ptr<Connection>& connection);
    void scheduleReconnect(const std::shared_ptr<Connection>& connection);
    void requestRealtimeSync();
    void dispose(const std::shared_ptr<Connection>& connection);
    bool isCurrent(const std::shared_ptr<Connection>& connection) const;
    bool stopped() const { return m_deps.isStopped && m_deps.isStopped(); }
    void log(const QString& line) const {
        if (m_deps.log) m_deps.log(line);
    }

    Dependencies m_deps;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    QHash<QString, std::shared_ptr<Connection>> m_connections;
    bool m_refreshing = false;
    TimerHandle m_syncTimer;
};

} // namespace quorvane
