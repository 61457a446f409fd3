#include "support/fake_cloud_server.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace quorvane::test {

namespace {
const QByteArray kHeaderEnd = "\r\n\r\n";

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

// The endpoint path with a leading "/api" removed, so both layouts answer alike.
QString endpointPath(const QString& path) {
    return path.startsWith(QLatin1String("/api/")) ? path.mid(4) : path;
}
} // namespace

QJsonObject FakeCloudServer::Request::json() const {
    return QJsonDocument::fromJson(body).object();
}

FakeCloudServer::FakeCloudServer(Mode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
    , m_sockets(QStringLiteral("fake cloud"), QWebSocketServer::NonSecureMode) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeCloudServer::accept);
}

FakeCloudServer::~FakeCloudServer() = default;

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
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeCloudServer::readFrom(QTcpSocket* socket) {
    // Peek until a whole request is there: an upgrade must reach the
    // WebSocket server unread.
    const QByteArray buffered = socket->peek(socket->bytesAvailable());
    const qsizetype headerEnd = buffered.indexOf(kHeaderEnd);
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
    const QUrl url(QStringLiteral("http://host") + request.fullPath);
    request.path = endpointPath(url.path());
    request.query = QUrlQuery(url);

    if (request.headers.value("upgrade").toLower() == "websocket") {
        disconnect(socket, nullptr, this, nullptr);
        m_requests << request;
        if (onRequest) onRequest(request);
        m_sockets.handleConnection(socket);
        return;
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (buffered.size() < headerEnd + kHeaderEnd.size() + length) return;
    socket->read(headerEnd + kHeaderEnd.size());
    request.body = socket->read(length);
    m_requests << request;
    if (onRequest) onRequest(request);
    if (m_silent) return;
    answer(socket, request);
}

void FakeCloudServer::answer(QTcpSocket* socket, const Request&) {
    Answer next = m_queued.isEmpty() ? m_default : m_queued.takeFirst();
    if (next.delay.count() <= 0) {
        write(socket, next);
        return;
    }
    QPointer<QTcpSocket> target(socket);
    QTimer::singleShot(next.delay, this, [this, target, next] {
        if (target) write(target, next);
    });
}

void FakeCloudServer::write(QTcpSocket* socket, const Answer& answer) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonFor(answer.status) + "\r\n";
    head += "Content-Type: application/json; charset=utf-8\r\n";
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

} // namespace quorvane::test
