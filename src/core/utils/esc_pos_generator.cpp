#include "core/utils/esc_pos_generator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvane {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;

// Dots left free at the right end of every cell so neighbours never touch.
constexpr int kCellGap = 5;
constexpr int kGridUnits = 12;
constexpr int kFontADotsPerChar = 12;

// Text goes out as Latin-1 with no control byte left in it: a byte below
// 0x20 or DEL in a name would be read as (part of) a command. White space
// controls print as a space, the others as "?".
QByteArray printableLatin1(const QString& text) {
    QByteArray bytes = text.toLatin1();
    for (char& byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code != 0x7F) continue;
        byte = (code == '\t' || code == '\n' || code == '\r' || code == '\v' || code == '\f') ? ' ' : '?';
    }
    return bytes;
}

void appendLowHigh(QByteArray& out, int value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

} // namespace

EscPosGenerator::EscPosGenerator(EscPosPaper paper)
    : m_dotsPerLine(paper == EscPosPaper::mm80 ? 576 : 384)
    , m_charsPerLine(paper == EscPosPaper::mm80 ? 48 : 32) {}

void EscPosGenerator::reset() {
    m_bytes += ESC;
    m_bytes += '@';
    m_current = PosStyles{};
    m_alignKnown = true;
}

double EscPosGenerator::columnPosition(int gridIndex) const {
    return gridIndex == 0 ? 0.0 : double(m_dotsPerLine) * gridIndex / kGridUnits - 1;
}

void EscPosGenerator::applyStyles(const PosStyles& styles) {
    if (!m_alignKnown || styles.align != m_current.align) {
        m_bytes += ESC;
        m_bytes += 'a';
        m_bytes += char(styles.align == PosAlign::left ? 0 : styles.align == PosAlign::center ? 1 : 2);
    }
    if (styles.bold != m_current.bold) {
        m_bytes += ESC;
        m_bytes += 'E';
        m_bytes += char(styles.bold ? 1 : 0);
    }
    if (styles.width != m_current.width || styles.height != m_current.height) {
        const int width = std::clamp(styles.width, 1, 8);
        const int height = std::clamp(styles.height, 1, 8);
        m_bytes += GS;
        m_bytes += '!';
        m_bytes += char((width - 1) * 16 + (height - 1));
    }
    m_current = styles;
    m_alignKnown = true;
    // Kanji mode off, so Latin-1 bytes above 0x7F print as single characters.
    m_bytes += FS;
    m_bytes += '.';
}

void EscPosGenerator::placeText(const QByteArray& latin1, const PosStyles& styles, int gridIndex,
                                int gridWidth) {
    double from = columnPosition(gridIndex);
    if (gridWidth != kGridUnits) {
        const double to = columnPosition(gridIndex + gridWidth) - kCellGap;
        const double textDots = double(latin1.size()) * kFontADotsPerChar * styles.width;
        if (styles.align == PosAlign::right)
            from = to - textDots;
        else if (styles.align == PosAlign::center)
            from = from + (to - from) / 2 - textDots / 2;
        from = std::max(from, 0.0);
    }
    m_bytes += ESC;
    m_bytes += '$';
    appendLowHigh(m_bytes, int(std::round(from)));
    applyStyles(styles);
    m_bytes += latin1;
}

void EscPosGenerator::text(const QString& text, const PosStyles& styles) {
    placeText(printableLatin1(text), styles, 0, kGridUnits);
    m_bytes += LF;
}

void EscPosGenerator::row(const std::vector<PosColumn>& columns) {
    Q_ASSERT(std::accumulate(columns.begin(), columns.end(), 0,
                             [](int sum, const PosColumn& c) { return sum + c.width; }) == kGridUnits);
    std::vector<QByteArray> pending;
    pending.reserve(columns.size());
    for (const PosColumn& column : columns)
        pending.push_back(printableLatin1(column.text));

    // Each pass prints what fits of every cell; what is left goes to the next.
    for (bool more = true; more;) {
        more = false;
        int gridIndex = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const PosColumn& column = columns[i];
            const double from = columnPosition(gridIndex);
            const double to = columnPosition(gridIndex + column.width) - kCellGap;
            const int fits =
                int(std::floor((to - from) / (kFontADotsPerChar * std::clamp(column.styles.width, 1, 8))));
            QByteArray now = pending[i];
            QByteArray later;
            if (fits > 0 && now.size() > fits) {
                later = now.mid(fits);
                now.truncate(fits);
                more = true;
            }
            placeText(now, column.styles, gridIndex, column.width);
            pending[i] = later;
            gridIndex += column.width;
        }
        m_bytes += LF;
    }
    // Printers take a justification only at the start of a line, so the
    // later cells' ESC a may or may not have stuck: send it again next time.
    m_alignKnown = false;
}

void EscPosGenerator::hr(char ch) {
    text(QString(m_charsPerLine, QChar::fromLatin1(ch)));
}

void EscPosGenerator::emptyLines(int count) {
    if (count > 0) m_bytes += QByteArray(count, LF);
}

void EscPosGenerator::image(const QImage& source, PosAlign align) {
    const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    const int widthBytes = (grey.width() + 7) / 8;
    const int height = grey.height();
    if (widthBytes == 0 || height == 0 || widthBytes > 0xFFFF || height > 0xFFFF) return;

    PosStyles styles;
    styles.align = align;
    applyStyles(styles);
    m_bytes += GS;
    m_bytes += 'v';
    m_bytes += '0';
    m_bytes += char(0);
    appendLowHigh(m_bytes, widthBytes);
    appendLowHigh(m_bytes, height);
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + qsizetype(widthBytes) * height, char(0));
    char* raster = m_bytes.data() + start;
    for (int y = 0; y < height; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] < 128) raster[qsizetype(y) * widthBytes + x / 8] |= char(0x80 >> (x % 8));
        }
    }
}

bool EscPosGenerator::isCode128SetBText(const QString& text) {
    // The selector takes two of the 255 bytes the length can count.
    if (text.isEmpty() || text.size() > 253) return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E && c != u'{'; });
}

bool EscPosGenerator::barcodeCode128(const QByteArray& data, PosAlign align) {
    // A selector and at least one character, within the one-byte length.
    if (data.size() < 3 || data.size() > 255 || data[0] != '{' || !QByteArray("ABC").contains(data[1]))
        return false;
    if (!std::all_of(data.begin(), data.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) return false;

    PosStyles styles;
    styles.align = align;
    applyStyles(styles);
    m_bytes += GS;
    m_bytes += 'H';
    m_bytes += char(2); // readable text below the bars
    m_bytes += GS;
    m_bytes += 'h';
    m_bytes += char(72);
    m_bytes += GS;
    m_bytes += 'k';
    m_bytes += char(73); // CODE128
    m_bytes += char(data.size());
    m_bytes += data;
    return true;
}

void EscPosGenerator::cut() {
    emptyLines(5);
    m_bytes += GS;
    m_bytes += 'V';
    m_bytes += '0';
}

} // namespace quorvane
