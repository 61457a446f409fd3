#include "core/sync/sync_http.h"

#include "core/diagnostics/crash_logger.h"
#include "core/state/next_emission.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace quorvane {

namespace {
constexpr qsizetype kPreviewLength = 220;

bool isTransportError(QNetworkReply::NetworkError error) {
    // Codes from 200 up describe the HTTP status, which the caller judges;
    // below that, and the protocol range, no usable answer arrived.
    return error != QNetworkReply::NoError &&
           (error < QNetworkReply::ContentAccessDenied ||
            (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure));
}
} // namespace

void writeSyncLog(const QString& message) {
    const QString line = QStringLiteral("[SyncService] ") + message;
    qInfo().noquote() << line;
    // In the log file too: it is what a shop sends when sync has stopped.
    CrashLogger::note(line);
}

namespace {

constexpr qint64 kBodySlice = 256 * 1024;

// Writes an answer's body to a file a slice per turn of the event loop, so
// the window's thread never copies much at once and the reply holds little.
struct BodyDrain : std::enable_shared_from_this<BodyDrain> {
    explicit BodyDrain(const QString& path)
        : file(path) {
        // A new file, not a truncated one: ext4 writes a truncated file's
        // new contents back when it closes, hundreds of megabytes on the
        // window's thread.
        QFile::remove(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw std::runtime_error("Cannot write the answer to " + path.toStdString());
    }
    void slice() {
        if (!reply) return;
        const QByteArray got = reply->read(kBodySlice);
        if (file.write(got) != got.size()) {
            failed = true;
            reply->abort();
        }
    }
    // On each arrival; what is left goes at the next turn.
    void drain() {
        slice();
        if (queued || !reply || reply->bytesAvailable() == 0) return;
        queued = true;
        QMetaObject::invokeMethod(
            reply.data(),
            [self = shared_from_this()] {
                self->queued = false;
                self->drain();
            },
            Qt::QueuedConnection);
    }
    qint64 finish() {
        if (!file.flush() || failed)
            throw std::runtime_error("Cannot write the answer to " + file.fileName().toStdString());
        file.close();
        return file.size();
    }
    QByteArray readBack() { return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(); }

    QFile file;
    QPointer<QNetworkReply> reply;
    bool queued = false;
    bool failed = false;
};

} // namespace

QString SyncResponse::text() const {
    return decodeUtf8Strict(body);
}

QString decodeUtf8Strict(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw SyncRequestError("The server's answer is not valid UTF-8");
    return text;
}

QCoro::Task<SyncResponse> sendSyncRequest(SyncRequest request, Scheduler& scheduler, HttpLimits limits) {
    const QUrl url(request.url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) throw SyncRequestError("Not a server address");

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.syncCode.isEmpty() ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                           : QNetworkRequest::SameOriginRedirectPolicy);
    if (!request.syncCode.isEmpty()) networkRequest.setRawHeader(kSyncCodeHeader, request.syncCode.toUtf8());
    QByteArray body;
    if (request.json) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
        body = QJsonDocument(*request.json).toJson(QJsonDocument::Compact);
    } else if (!request.contentType.isEmpty()) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
        body = request.body;
    }

    // Freed from the event loop: the frame may end inside one of the reply's signals.
    const std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> manager(
        new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
    std::shared_ptr<BodyDrain> bodyFile;
    if (!request.bodyFile.isEmpty()) {
        // Else Qt receives a body of known length whole into one buffer.
        networkRequest.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, 0);
        bodyFile = std::make_shared<BodyDrain>(request.bodyFile);
    }
    QNetworkReply* reply = manager->sendCustomRequest(networkRequest, request.method, body);
    QPointer<QNetworkReply> guard(reply);
    if (bodyFile) {
        bodyFile->reply = guard;
        // The network's thread waits while the reply holds this much.
        reply->setReadBufferSize(4 * kBodySlice);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [bodyFile] { bodyFile->drain(); });
    }

    // One stage timer at a time; the stage that ran out names the error.
    auto stage = std::make_shared<QString>();
    auto timer = std::make_shared<TimerHandle>();
    auto arm = [&scheduler, guard, stage, timer](const char* name, std::chrono::milliseconds limit) {
        *timer = scheduler.singleShot(limit, guard.data(), [guard, stage, name, limit] {
            *stage = QStringLiteral("%1 (%2 ms)").arg(QLatin1String(name)).arg(limit.count());
            // Not from inside the reply's own signal chain.
            if (guard) QMetaObject::invokeMethod(guard.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        });
    };
    // Qt does not say when the connection is up, so connecting and waiting
    // share one limit until the status line arrives.
    arm("waiting for the answer", limits.connect + limits.response);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [arm, limits] { arm("reading the answer", limits.read); });

    if (!reply->isFinished()) co_await nextEmission(reply, &QNetworkReply::finished);
    timer->cancel();

    if (!stage->isEmpty()) throw SyncRequestError(("Timed out " + *stage).toStdString());
    if (reply->error() == QNetworkReply::InsecureRedirectError) {
        throw SyncRequestError("Refused a redirect to another server");
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(reply->error()) || !status.isValid()) {
        throw SyncRequestError(("No answer from the server: " + reply->errorString()).toStdString());
    }
    SyncResponse response{status.toInt(), {}};
    qint64 received = 0;
    if (bodyFile) {
        // What the slices have not written yet, a slice per turn of the loop.
        while (reply->bytesAvailable() > 0) {
            bodyFile->slice();
            QPromise<void> turned;
            turned.start();
            const QFuture<void> turn = turned.future();
            QMetaObject::invokeMethod(
                reply, [&turned] { turned.finish(); }, Qt::QueuedConnection);
            co_await turn;
        }
        received = bodyFile->finish();
        if (!response.isSuccess()) response.body = bodyFile->readBack();
    } else {
        response.body = reply->readAll();
        received = response.body.size();
    }
    // Qt now and then finishes an answer whose connection closed short of
    // its stated length as if it were whole. A compressed one is measured
    // after inflating, so only a plain one is checked.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (reply->rawHeader("Content-Encoding").isEmpty() && length.isValid() && received < length.toLongLong())
        throw SyncRequestError("No answer from the server: the answer ended short of its length");
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.insert(name.toLower(), value);
    // The manager takes the reply and its connection along when it goes.
    co_return response;
}

QString serverErrorMessage(const QString& body, const QString& fallback) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) return fallback;
    const QJsonValue error = document.object().value(QLatin1String("error"));
    if (!error.isString() || error.toString().trimmed().isEmpty()) return fallback;
    return error.toString();
}

bool responseSaysOk(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) return false;
    const QJsonValue ok = document.object().value(QLatin1String("ok"));
    return ok.isBool() && ok.toBool();
}

QString httpResponseLogLine(const QString& tag, qint64 bodyLength, int status) {
    return QStringLiteral("%1 status=%2 body_length=%3").arg(tag).arg(status).arg(bodyLength);
}

QString httpResponseLogLine(const QString& tag, const QString& body, int status) {
    QString line = httpResponseLogLine(tag, qint64(body.size()), status);
    if (status >= 200 && status <= 299) return line;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString preview = QString(body).replace(whiteSpace, QStringLiteral(" ")).trimmed();
    if (preview.size() > kPreviewLength) preview = preview.left(kPreviewLength) + QStringLiteral("...");
    return line + QStringLiteral(" body_preview=\"%1\"").arg(preview);
}

} // namespace quorvane
