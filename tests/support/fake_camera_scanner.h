#pragma once

#include "platform/camera_scanner.h"

#include <QPointer>

#include <memory>

namespace quorvane::test {

// A camera a test drives by hand: it reports the codes the test hands it and
// keeps the torch where the test puts it.
class FakeCameraScannerController : public CameraScannerController {
public:
    explicit FakeCameraScannerController(TorchState torch)
        : m_torch(torch) {}

    void start() override {
        m_running = true;
        emit stateChanged();
    }
    void stop() override {
        m_running = false;
        emit stateChanged();
    }
    bool isRunning() const override { return m_running; }
    TorchState torchState() const override { return m_torch; }
    void toggleTorch() override {
        if (m_torch == TorchState::unavailable) return;
        m_torch = torchShowsOn(m_torch) ? TorchState::off : TorchState::on;
        emit stateChanged();
    }
    QString errorText() const override { return m_error; }

    void setError(const QString& text) {
        m_error = text;
        emit stateChanged();
    }
    void setTorch(TorchState torch) {
        m_torch = torch;
        emit stateChanged();
    }
    void detect(const QList<ScannedBarcode>& barcodes) { emit detected(BarcodeCapture{barcodes}); }
    // One code whose raw and display values are the same.
    void detectCode(const QString& code) { detect({ScannedBarcode{code, code}}); }

private:
    bool m_running = false;
    TorchState m_torch;
    QString m_error;
};

class FakeCameraScanner : public CameraScanner {
public:
    std::unique_ptr<CameraScannerController> createController() override {
        auto controller = std::make_unique<FakeCameraScannerController>(torch);
        last = controller.get();
        ++created;
        return controller;
    }

    TorchState torch = TorchState::off; // of the controllers made from now on
    QPointer<FakeCameraScannerController> last;
    int created = 0;
};

} // namespace quorvane::test
