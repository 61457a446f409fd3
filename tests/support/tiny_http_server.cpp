/*
 * Answers HTTP requests on the test's own event loop. Bytes collect per socket until a blank line
 * ends the headers; then the path is recorded and the fixed reply sent, after which the connection
 * closes.
 */
#include "support/tiny_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace quorvane::test {

TinyHttpServer::TinyHttpServer(int status, QObject* parent)
    : QObject(parent)
    , m_status(status) {
    // Port 0 lets the system pick a free one, which baseUrl() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QString TinyHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void TinyHttpServer::serve(QTcpSocket* socket) {
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    // From "GET /a HTTP/1.1" this keeps "/a". It runs before the silent check, so unanswered
    // requests are recorded too.
    m_paths << QString::fromUtf8(requestLine.value(1));
    buffer.clear();
    if (m_silent) return;
    const QByteArray response = "HTTP/1.1 " + QByteArray::number(m_status) +
                                " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    socket->write(response);
    socket->disconnectFromHost();
}

} // namespace quorvane::test
