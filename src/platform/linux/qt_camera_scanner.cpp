/*
 * Runs the default camera and turns its frames into pictures, live view updates and decoded
 * barcodes. The frame source builds a camera, a capture session and a video sink on start, and
 * each valid frame from the sink becomes a QImage that goes out as a signal. The controller owns a
 * source, passes those pictures on to the view and the decode worker, and forwards state changes
 * and detections to its own listeners. Control calls run the other way, from controller to source.
 */
#include "platform/linux/qt_camera_scanner.h"

#include "platform/linux/barcode_frame_decoder.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace quorvane {

QtCameraFrameSource::QtCameraFrameSource(QObject* parent)
    : CameraFrameSource(parent) {}

QtCameraFrameSource::~QtCameraFrameSource() {
    stop();
}

// If a camera object already exists it is only started again, so the session, sink and connections
// are never built twice.
void QtCameraFrameSource::start() {
    if (m_camera) {
        m_camera->start();
        return;
    }
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        m_error = QStringLiteral("No camera found");
        emit stateChanged();
        return;
    }
    m_camera = new QCamera(device, this);
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    // Frames that are invalid or do not convert to an image are dropped here, so listeners only
    // receive non-null pictures.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid()) return;
        const QImage image = frame.toImage();
        if (!image.isNull()) emit frameArrived(image);
    });
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
        if (error == QCamera::NoError) return;
        m_error = text.isEmpty() ? QStringLiteral("The camera failed") : text;
        emit stateChanged();
    });
    connect(m_camera, &QCamera::activeChanged, this, &CameraFrameSource::stateChanged);
    connect(m_camera, &QCamera::torchModeChanged, this, &CameraFrameSource::stateChanged);
    // Clearing comes before start(), so an error raised while the camera starts is kept and the
    // old one is not shown.
    m_error.clear();
    m_camera->start();
    emit stateChanged();
}

// Camera, session and sink are created and deleted together, so testing m_camera covers all three.
// A second call does nothing and emits nothing, which matters because the controller's destructor
// and the source's own destructor both call this.
void QtCameraFrameSource::stop() {
    if (!m_camera) return;
    // Releasing the camera object lets another program (or page) open it.
    m_session->setCamera(nullptr);
    m_camera->stop();
    delete m_camera;
    m_camera = nullptr;
    delete m_session;
    m_session = nullptr;
    delete m_sink;
    m_sink = nullptr;
    emit stateChanged();
}

bool QtCameraFrameSource::isActive() const {
    return m_camera && m_camera->isActive();
}

// A camera that cannot switch its torch on counts as unavailable, the same as no camera, and
// setTorchOn() then ignores requests.
TorchState QtCameraFrameSource::torchState() const {
    if (!m_camera || !m_camera->isTorchModeSupported(QCamera::TorchOn)) return TorchState::unavailable;
    switch (m_camera->torchMode()) {
    case QCamera::TorchOn:
        return TorchState::on;
    case QCamera::TorchAuto:
        return TorchState::automatic;
    case QCamera::TorchOff:
        break;
    }
    return TorchState::off;
}

void QtCameraFrameSource::setTorchOn(bool on) {
    if (torchState() == TorchState::unavailable) return;
    m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
}

QtCameraScannerController::QtCameraScannerController(std::unique_ptr<CameraFrameSource> source,
                                                     QObject* parent)
    : CameraScannerController(parent)
    , m_source(std::move(source))
    , m_decoder(new FrameDecodeWorker(readBarcodes, this)) {
    connect(m_source.get(), &CameraFrameSource::frameArrived, this, [this](const QImage& frame) {
        emit frameReady(frame);
        m_decoder->offer(frame);
    });
    connect(m_source.get(), &CameraFrameSource::stateChanged, this, &CameraScannerController::stateChanged);
    connect(m_decoder, &FrameDecodeWorker::decoded, this, &CameraScannerController::detected);
}

// The decoder is a QObject child and is deleted after m_source, so frames are stopped first.
QtCameraScannerController::~QtCameraScannerController() {
    m_source->stop();
}

void QtCameraScannerController::start() {
    m_source->start();
}

void QtCameraScannerController::stop() {
    m_source->stop();
}

bool QtCameraScannerController::isRunning() const {
    return m_source->isActive();
}

TorchState QtCameraScannerController::torchState() const {
    return m_source->torchState();
}

void QtCameraScannerController::toggleTorch() {
    m_source->setTorchOn(!torchShowsOn(m_source->torchState()));
}

QString QtCameraScannerController::errorText() const {
    return m_source->errorText();
}

// The source gets no QObject parent because the controller's unique_ptr is its sole owner.
std::unique_ptr<CameraScannerController> QtCameraScanner::createController() {
    return std::make_unique<QtCameraScannerController>(std::make_unique<QtCameraFrameSource>());
}

} // namespace quorvane

#include "moc_qt_camera_scanner.cpp"
