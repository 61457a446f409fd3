/*
 * Stands in for a camera: a test switches it on and off, pushes pictures in by hand and counts the
 * switches, while state changes go out as signals.
 */
#pragma once

#include "platform/linux/camera_frame_source.h"

#include <functional>

namespace quorvane::test {

// Camera pictures the test hands in, while started.
class FakeFrameSource : public CameraFrameSource {
public:
    void start() override {
        // Has no guard, unlike `stop()`: a second start without a stop counts again and signals
        // again.
        active = true;
        ++starts;
        emit stateChanged();
    }
    void stop() override {
        if (!active) return;
        active = false;
        ++stops;
        // Runs with `active` already false but before the signal, so the hook sees a stopped
        // source ahead of the listeners.
        if (onStop) onStop();
        emit stateChanged();
    }
    bool isActive() const override { return active; }
    TorchState torchState() const override { return torch; }
    void setTorchOn(bool on) override {
        if (torch == TorchState::unavailable) return;
        torch = on ? TorchState::on : TorchState::off;
        emit stateChanged();
    }
    QString errorText() const override { return error; }

    void show(const QImage& frame) {
        if (active) emit frameArrived(frame);
    }

    bool active = false;
    int starts = 0;
    int stops = 0;
    TorchState torch = TorchState::unavailable;
    QString error;
    std::function<void()> onStop; // still heard once the source is gone
};

} // namespace quorvane::test
