/*
 * Draws barcodes into greyscale images that a test can hand to a reader. The frame function builds
 * on the plain one: it paints a background, has the code drawn upright, then turns it about the
 * middle of the frame.
 */
#include "support/drawn_barcodes.h"

#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace quorvane::test {

QImage drawnBarcode(ZXing::BarcodeFormat format, const QString& text, int module) {
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(0);
    const bool linear = format != ZXing::BarcodeFormat::QRCode;
    // The writer's own margin is off, so the matrix holds bare modules; a linear code is asked for
    // as a single row, which the loop below repeats 60 times.
    const ZXing::BitMatrix matrix = writer.encode(text.toStdWString(), 0, linear ? 1 : 0);
    const int quiet = linear ? 10 : 4;
    const int rows = linear ? 60 : matrix.height();
    // Quiet zones sit on both sides: a 21-module QR code at 6 pixels is (21 + 2 * 4) * 6 = 174
    // pixels square.
    QImage image((matrix.width() + 2 * quiet) * module, (rows + 2 * quiet) * module,
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, linear ? 0 : y))
                p.fillRect((quiet + x) * module, (quiet + y) * module, module, module, Qt::black);
        }
    }
    return image;
}

QImage drawnBarcodeFrame(ZXing::BarcodeFormat format, const QString& text, double degrees, QSize frame) {
    QImage image(frame, QImage::Format_Grayscale8);
    QPainter p(&image);
    // A soft gradient, as a counter under a lamp looks to a camera.
    QLinearGradient light(0, 0, frame.width(), frame.height());
    light.setColorAt(0, QColor(170, 170, 170));
    light.setColorAt(1, QColor(110, 110, 110));
    p.fillRect(image.rect(), light);
    const QImage code = drawnBarcode(format, text, format == ZXing::BarcodeFormat::QRCode ? 6 : 3);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating before rotating puts the origin mid-frame, so drawing at minus half the code's
    // size turns it about its own centre.
    p.translate(frame.width() / 2.0, frame.height() / 2.0);
    p.rotate(degrees);
    p.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    return image;
}

} // namespace quorvane::test
