#pragma once

#include <QImage>
#include <QString>

#include <ZXing/BarcodeFormat.h>

namespace quorvane::test {

// A grey camera-sized picture with one code drawn by zxing's writer in its
// middle, turned by `degrees`, on a slightly uneven background.
QImage drawnBarcodeFrame(ZXing::BarcodeFormat format, const QString& text, double degrees = 0,
                         QSize frame = {1280, 720});
// The code alone as black modules on white with a quiet zone, `module` pixels each.
QImage drawnBarcode(ZXing::BarcodeFormat format, const QString& text, int module);

} // namespace quorvane::test
