#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace quorvane::test {

// An HTTP/1.1 server on 127.0.0.1 that answers every request with one fixed
// status and an empty body, and remembers the paths it was asked for.
class TinyHttpServer : public QObject {
public:
    explicit TinyHttpServer(int status = 200, QObject* parent = nullptr);

    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;
    void setStatus(int status) { m_status = status; }
    // Stop answering: connections are accepted and left silent.
    void setSilent(bool silent) { m_silent = silent; }
    const QStringList& requestedPaths() const { return m_paths; }

private:
    void serve(class QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QStringList m_paths;
    int m_status;
    bool m_silent = false;
};

} // namespace quorvane::test
