#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace quorvane {

enum class PosAlign { left, center, right };

struct PosStyles {
    PosAlign align = PosAlign::left;
    bool bold = false;
    int width = 1;  // character magnification, 1..8
    int height = 1; // 1..8

    bool operator==(const PosStyles&) const = default;
};

// One cell of a row. Widths are on a grid of 12 across the paper.
struct PosColumn {
    QString text;
    int width = 12;
    PosStyles styles;
};

enum class EscPosPaper { mm58, mm80 };

// Writes the few ESC/POS commands a receipt needs and nothing else: style
// changes are sent only where they differ from what the printer already
// has, text goes out as Latin-1 with every control byte replaced (so no text
// can carry a command), and every operation appends to one buffer.
class EscPosGenerator {
public:
    explicit EscPosGenerator(EscPosPaper paper);

    int charsPerLine() const { return m_charsPerLine; }
    int dotsPerLine() const { return m_dotsPerLine; }
    const QByteArray& bytes() const { return m_bytes; }

    // ESC @; the printer forgets every style.
    void reset();
    // One full-width line.
    void text(const QString& text, const PosStyles& styles = {});
    // Cells placed by absolute position; a cell whose text does not fit
    // continues on further rows below.
    void row(const std::vector<PosColumn>& columns);
    // One full line of `ch`.
    void hr(char ch = '-');
    void emptyLines(int count);
    // GS v 0 raster, a dot black where the grey level is below 128.
    void image(const QImage& image, PosAlign align = PosAlign::center);
    // CODE128 with the readable text below, 72 dots high. `data` must start
    // with a code-set selector ("{B"); data the command cannot carry is
    // refused (false) and nothing is written.
    bool barcodeCode128(const QByteArray& data, PosAlign align = PosAlign::center);
    // Feeds the paper clear of the cutter, then a full cut.
    void cut();

    // Whether `text` can be sent in code set B (printable ASCII, no brace,
    // short enough for the one-byte length together with its selector).
    static bool isCode128SetBText(const QString& text);

private:
    double columnPosition(int gridIndex) const;
    void applyStyles(const PosStyles& styles);
    void placeText(const QByteArray& latin1, const PosStyles& styles, int gridIndex, int gridWidth);

    int m_dotsPerLine;
    int m_charsPerLine;
    PosStyles m_current;
    bool m_alignKnown = true;
    QByteArray m_bytes;
};

} // namespace quorvane
