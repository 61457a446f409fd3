#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebSocketServer>

#include <QPair>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;
class QWebSocket;

namespace quorvane::test {

// The one stand-in for the cloud server: HTTP/1.1 on 127.0.0.1 (a free port),
// endpoints at the root and again under "/api/", and "sync/socket" upgrades
// handed to a WebSocket server. Two modes:
// - scripted: every request takes the next queued answer (else the default
//   answer); answers can be late or cut off mid-body. For request tests.
// - store: the server keeps businesses by pairing code and answers the sync
//   endpoints from them. For engine tests, the benchmark and by hand.
// Every request is recorded in both modes.
class FakeCloudServer : public QObject {
    Q_OBJECT
public:
    enum class Mode { scripted, store };

    struct Answer {
        int status = 200;
        QByteArray body{};
        std::chrono::milliseconds delay{0};
        // Send the headers and half the body, then close the connection.
        bool cut = false;
        // Extra headers such as "Location".
        QList<QPair<QByteArray, QByteArray>> headers{};
        QByteArray contentType = "application/json; charset=utf-8";
        // Close the connection without any answer.
        bool drop = false;
    };

    struct Request {
        QByteArray method;
        QString path;     // without the "/api" prefix and the query
        QString fullPath; // as sent, query included
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QJsonObject json() const;
        // Sets path and query from fullPath.
        void locate();
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    // Store mode: one business's data on the server, found by its pairing code.
    struct Change {
        qint64 cursor = 0;
        QString table;
        QString rowId;
        QString op; // "upsert" or "delete"
        QJsonObject payload;
        QString originDevice;
    };
    // One part of a multipart form, as the server parsed it.
    struct FormPart {
        QString name;
        std::optional<QString> fileName;
        QByteArray contentType;
        QByteArray body;
    };
    struct StoredAsset {
        QList<FormPart> parts{}; // in the order sent
        QString table{};
        QString rowId{};
        QString column{};
        QString fileName{};
        QByteArray bytes{};
    };
    struct StoredBusiness {
        QString businessId;
        QHash<QString, StoredAsset> assets;              // by asset key
        QMap<QPair<QString, QString>, QJsonObject> rows; // by (table, row id)
        QList<Change> changes;
        qint64 authEpoch = 0;
        bool syncEnabledRemote = true;
        qint64 policyEpoch = 0;
        QList<QJsonObject> healthReports;
        // Claimed sale-numbering device codes by device id.
        QHash<QString, QString> deviceCodes;
    };

    // port 0: any free port.
    explicit FakeCloudServer(Mode mode = Mode::scripted, quint16 port = 0, QObject* parent = nullptr);
    ~FakeCloudServer() override;

    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;
    quint16 port() const { return m_server.serverPort(); }

    void setMode(Mode mode) { m_mode = mode; }
    // Store mode, on: the server does no more than keep what arrives, in
    // arrival order, and answer a pull with the changes after the cursor
    // other than the asker's own. It keeps no newest edit of a row, sends
    // nothing back to the sender, takes any push under any code (a deleted
    // account's too) and names no history. Off (the default): as above.
    void setPlain(bool plain) { m_plain = plain; }
    bool plain() const { return m_plain; }

    // Scripted mode.
    void queue(Answer answer) { m_queued << std::move(answer); }
    void setDefaultAnswer(Answer answer) { m_default = std::move(answer); }
    // Accept connections and never answer.
    void setSilent(bool silent) { m_silent = silent; }
    // Store mode: requests to `path` lose their connection without an answer,
    // after the server did its work or before, until restored.
    void loseAnswers(const QString& path, bool afterStoring) { m_drops.insert(path, afterStoring); }
    void restoreAnswers(const QString& path) { m_drops.remove(path); }
    // Store mode: a push that carries a row of `table` is refused whole with
    // `status` (a 5xx, or 413 for a row too large), nothing of it kept,
    // until accepted again.
    void refuseRowsOf(const QString& table, int status) { m_refusedTables.insert(table, status); }
    void acceptRowsOf(const QString& table) { m_refusedTables.remove(table); }
    // Keeps rows as a server that stores only the columns it knows would:
    // without this key.
    void dropFromRows(const QString& key) { m_droppedKeys.insert(key); }

    const QList<Request>& requests() const { return m_requests; }
    QStringList requestedPaths() const;
    QList<Request> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Off: requests are passed to onRequest but not kept, for a server that
    // runs long (the kept bodies would grow without end).
    void setRecording(bool on) { m_recording = on; }

    // Store mode.
    const StoredBusiness* business(const QString& syncCode) const;
    StoredBusiness& businessFor(const QString& syncCode) { return m_stores[syncCode]; }
    // The asset a marker ("sync_asset:" and the key) names, in any business.
    const StoredAsset* asset(const QString& marker) const;
    // Takes over another server's stored businesses and cursor, as the same
    // server would after a restart.
    void adoptStoreOf(const FakeCloudServer& other) {
        m_stores = other.m_stores;
        m_retiredCodes = other.m_retiredCodes;
        m_deletedCodes = other.m_deletedCodes;
        m_lastCursor = other.m_lastCursor;
        m_lastAsset = other.m_lastAsset;
        m_historyStart = other.m_historyStart;
        m_history = other.m_history;
    }
    // As a server that starts without its data: cursors from now on lie above
    // any an earlier run can have given out (they follow the wall clock), and
    // a terminal that pulls with such an older cursor is told to start again
    // from 0. Without it, a terminal ahead of the server learns so from a
    // cursor lower than its own.
    void startNewHistory();
    qint64 lastCursor() const { return m_lastCursor; }
    // The name of this server's history: made anew whenever it starts without
    // its data, kept with its state. Off: answers leave it out, as an older
    // server's do.
    QString history() const { return m_history; }
    void setNamesHistory(bool on) { m_namesHistory = on; }
    // Keeps the store in `path` across restarts: a snapshot in `path` and an
    // append-only journal of the requests since, in `path` + ".log", each
    // synced before its answer leaves. Loading replays the journal over the
    // snapshot, and compacts both into a new snapshot once the journal is
    // large. False, with the reason, when the snapshot cannot be read.
    bool keepStateIn(const QString& path, QString* error = nullptr);
    // Sockets that passed their token check.
    int authenticatedSockets() const { return int(m_authenticated.size()); }
    // Sends a text frame to every authenticated socket of the code.
    void sendToSockets(const QString& syncCode, const QString& text);
    // Closes every socket from the server's side.
    void closeSockets();

    // Called with every request after it was recorded (for logs).
    std::function<void(const Request&)> onRequest;

    // Store mode: public menu pages by pairing code ("restaurant_menu.php"),
    // each also served as a small HTML page under "/menu/<slug>".
    struct StoredMenu {
        QString slug;
        QString url;
        QString theme;
        bool published = false;
        QJsonObject menu; // the last menu body published
        int publishes = 0;
    };
    const StoredMenu* publicMenu(const QString& syncCode) const;

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    void write(QTcpSocket* socket, const Answer& answer);
    Answer fromStore(const Request& request);
    Answer push(const Request& request);
    // A push under an unknown code that carries a business row with that code
    // moves the business to it, as regenerating the pairing code does on the
    // server: its epoch goes up and the old code keeps answering for it.
    bool rotateTo(const QString& code, const QJsonArray& records);
    QString currentCode(const QString& code) const;
    Answer uploadAsset(const Request& request);
    Answer downloadAsset(const Request& request);
    Answer pull(const Request& request);
    Answer policyStatus(const Request& request);
    Answer setPolicy(const Request& request);
    Answer socketToken(const Request& request);
    Answer exportBusiness(const Request& request);
    Answer recoverBusiness(const Request& request);
    Answer claimDevice(const Request& request);
    // Account deletion, usage heartbeat and support feedback.
    std::optional<Answer> onlineServiceAnswer(const Request& request);
    QJsonObject snapshotOf(const StoredBusiness& store) const;
    // The answer with the history's name added, when the server names it.
    QJsonObject withHistory(QJsonObject answer) const;
    Answer restaurantMenu(const Request& request);
    Answer menuPage(const Request& request) const;
    void acceptSocket();
    void socketMessage(QWebSocket* socket, const QString& message);
    void announceChanges(const QString& syncCode, const QString& originDevice);

    void journal(const Request& request);
    // Gives the length of the journal's whole lines.
    qint64 replayJournal();
    static constexpr qint64 kCompactJournalBytes = 32 * 1024 * 1024;
    void closeJournal();
    void writeSnapshot();
    QJsonObject stateJson() const;
    bool loadState(const QJsonObject& state);

    Mode m_mode;
    QString m_statePath;
    // Journal lines of a generation up to this one are in the snapshot.
    qint64 m_generation = 0;
    int m_journal = -1;
    bool m_replaying = false;
    // The first cursor value of this run's history; older ones name data it lost.
    qint64 m_historyStart = 0;
    QString m_history;
    bool m_namesHistory = true;
    bool m_plain = false;
    QTcpServer m_server;
    QWebSocketServer m_sockets;
    QList<Answer> m_queued;
    Answer m_default;
    bool m_silent = false;
    QHash<QString, bool> m_drops;
    QHash<QString, int> m_refusedTables;
    QSet<QString> m_droppedKeys;
    qint64 m_lastAsset = 0;
    QList<Request> m_requests;
    bool m_recording = true;

    QHash<QString, StoredBusiness> m_stores;
    QHash<QString, QString> m_retiredCodes; // old pairing code -> current
    // Codes of deleted accounts: unknown from then on, and never opened again.
    QSet<QString> m_deletedCodes;
    qint64 m_lastCursor = 0;
    struct SocketGrant {
        QString syncCode;
        QString deviceId;
    };
    QHash<QString, SocketGrant> m_tokens;
    QHash<QWebSocket*, SocketGrant> m_authenticated;

    QHash<QString, StoredMenu> m_menus; // by pairing code
};

// A pairing code of the form the server hands out.
inline const QString kSyncCode = QStringLiteral("K7Q2M9AB2C");

} // namespace quorvane::test
