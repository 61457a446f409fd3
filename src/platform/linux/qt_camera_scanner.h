#pragma once

#include "platform/camera_scanner.h"
#include "platform/linux/camera_frame_source.h"

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace quorvane {

class FrameDecodeWorker;

// The system's default camera through Qt Multimedia. Linux asks for no
// permission: a camera the user may open is simply there.
class QtCameraFrameSource : public CameraFrameSource {
    Q_OBJECT
public:
    explicit QtCameraFrameSource(QObject* parent = nullptr);
    ~QtCameraFrameSource() override;

    void start() override;
    void stop() override;
    bool isActive() const override;
    TorchState torchState() const override;
    void setTorchOn(bool on) override;
    QString errorText() const override { return m_error; }

private:
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QVideoSink* m_sink = nullptr;
    QString m_error;
};

// Pictures from a source go to the live view and, one at a time, to the reader.
class QtCameraScannerController : public CameraScannerController {
    Q_OBJECT
public:
    explicit QtCameraScannerController(std::unique_ptr<CameraFrameSource> source, QObject* parent = nullptr);
    ~QtCameraScannerController() override;

    void start() override;
    void stop() override;
    bool isRunning() const override;
    TorchState torchState() const override;
    void toggleTorch() override;
    QString errorText() const override;

    CameraFrameSource& source() const { return *m_source; }

private:
    std::unique_ptr<CameraFrameSource> m_source;
    FrameDecodeWorker* m_decoder;
};

class QtCameraScanner : public CameraScanner {
public:
    std::unique_ptr<CameraScannerController> createController() override;
};

} // namespace quorvane
