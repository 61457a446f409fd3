#pragma once

#include "platform/camera_scanner.h"

#include <QImage>
#include <QObject>

namespace quorvane {

// Where camera pictures come from: the real camera, or a test's pictures.
class CameraFrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual TorchState torchState() const = 0;
    virtual void setTorchOn(bool on) = 0;
    virtual QString errorText() const = 0;

signals:
    void frameArrived(const QImage& frame);
    void stateChanged();
};

} // namespace quorvane
