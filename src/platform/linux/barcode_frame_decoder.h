#pragma once

#include "platform/camera_scanner.h"

#include <QImage>
#include <QObject>

#include <functional>

class QThread;

namespace quorvane {

// The codes zxing finds in one picture, read as grey: matrix codes (QR and
// the like) first, then at most one linear code. Turned and slightly tilted
// codes are found too.
QList<ScannedBarcode> readBarcodes(const QImage& frame);

// Reads camera pictures on one worker thread, one at a time. A picture that
// arrives while another is read is dropped: a queue would only hand back
// codes the camera has long moved past.
class FrameDecodeWorker : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<QList<ScannedBarcode>(const QImage&)>;

    explicit FrameDecodeWorker(Reader reader = readBarcodes, QObject* parent = nullptr);
    ~FrameDecodeWorker() override;

    // Starts reading the picture; false when one is still being read.
    bool offer(const QImage& frame);
    bool isBusy() const { return m_busy; }

signals:
    // Only for pictures with at least one code.
    void decoded(const quorvane::BarcodeCapture& capture);

private:
    Reader m_reader;
    QThread* m_thread;
    QObject* m_worker;
    bool m_busy = false;
};

} // namespace quorvane
