#include "platform/linux/barcode_frame_decoder.h"

#include <QPointer>
#include <QThread>

#include <ZXing/ReadBarcode.h>

namespace quorvane {

QList<ScannedBarcode> readBarcodes(const QImage& frame) {
    QList<ScannedBarcode> found;
    if (frame.isNull()) return found;
    const QImage grey = frame.format() == QImage::Format_Grayscale8
                            ? frame
                            : frame.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    // Two passes: Debian's zxing 1.4 keeps its assertions, and one fires when
    // it merges the scan lines of a linear code while looking for several
    // symbols. Matrix codes may come several to a frame; a linear one is
    // taken once.
    ZXing::DecodeHints matrix;
    matrix.setFormats(ZXing::BarcodeFormat::MatrixCodes);
    ZXing::DecodeHints linear;
    linear.setFormats(ZXing::BarcodeFormat::LinearCodes);
    linear.setMaxNumberOfSymbols(1);
    for (const ZXing::DecodeHints& hints : {matrix, linear}) {
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (!result.isValid()) continue;
            const QString text = QString::fromStdWString(result.text());
            // zxing gives one text: it is both what was encoded and what is shown.
            found << ScannedBarcode{text, text};
        }
    }
    return found;
}

FrameDecodeWorker::FrameDecodeWorker(Reader reader, QObject* parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_thread(new QThread(this))
    , m_worker(new QObject) {
    qRegisterMetaType<BarcodeCapture>();
    m_thread->setObjectName(QStringLiteral("barcodeDecoder"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

FrameDecodeWorker::~FrameDecodeWorker() {
    m_thread->quit();
    m_thread->wait();
}

bool FrameDecodeWorker::offer(const QImage& frame) {
    if (m_busy) return false;
    m_busy = true;
    QPointer<FrameDecodeWorker> self(this);
    const Reader reader = m_reader;
    QMetaObject::invokeMethod(m_worker, [self, reader, frame] {
        BarcodeCapture capture{reader(frame)};
        // Back on the owner's thread; dropped when the owner went meanwhile.
        QMetaObject::invokeMethod(
            self.data(),
            [self, capture = std::move(capture)] {
                if (!self) return;
                self->m_busy = false;
                if (!capture.barcodes.isEmpty()) emit self->decoded(capture);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace quorvane

#include "moc_barcode_frame_decoder.cpp"
