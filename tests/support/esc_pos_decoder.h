#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace quorvane::test {

// One ESC/POS command read back from a byte stream.
struct EscPosCommand {
    enum class Kind {
        initialize,    // ESC @
        position,      // ESC $ nL nH
        align,         // ESC a n
        bold,          // ESC E n
        size,          // GS ! n
        kanjiOff,      // FS .
        text,          // printable bytes
        lineFeed,      // LF
        raster,        // GS v 0 m xL xH yL yH d...
        hriPosition,   // GS H n
        barcodeHeight, // GS h n
        barcode,       // GS k m n d...
        cut,           // GS V m
    };
    Kind kind = Kind::text;
    int value = 0;      // position, align, bold, size, HRI, height, barcode system, cut mode
    QByteArray data;    // text bytes, barcode data, raster bits
    int widthBytes = 0; // raster
    int height = 0;     // raster
};

// Throws std::runtime_error on a byte it does not know or a truncated command,
// so a stray byte fails the test instead of hiding in the text.
std::vector<EscPosCommand> decodeEscPos(const QByteArray& bytes);

// What a printer would put on paper, one entry per line feed or graphic:
//   "C B 2x2|ACME"                  centred, bold, double width and height
//   "L . 1x1|2 x USD 1.99     USD 3.98"   cells laid out at their dot positions
//   "[raster 30x40]", "[barcode 73 {BQV-T1-00025 hri=2 h=72]", "[cut 48]"
// Empty line feeds render as "". A line's style is that of its first text.
QStringList renderEscPos(const QByteArray& bytes);

} // namespace quorvane::test
