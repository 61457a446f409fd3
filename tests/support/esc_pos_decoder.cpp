/*
 * Turns an ESC/POS byte stream into a list of commands, and that list into text lines a test can
 * compare. Decoding runs from front to back through one cursor that throws when the bytes run out,
 * so a truncated command ends in an exception rather than a partial list. Rendering calls the
 * decoder first and then replays the commands against a small printer state: alignment, bold,
 * size, dot position and barcode settings. Text gathers in a pending line until a line feed moves
 * it to the result.
 */
#include "support/esc_pos_decoder.h"

#include <cmath>
#include <stdexcept>

namespace quorvane::test {

namespace {

using Kind = EscPosCommand::Kind;

// Cursor over the stream. It keeps a reference, not a copy, so the byte array must outlive it.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes) {}
    bool atEnd() const { return m_at >= m_bytes.size(); }
    int next() {
        if (atEnd()) throw std::runtime_error("ESC/POS stream ends inside a command");
        // Read as unsigned: 0xFF comes back as 255 rather than -1, which the comparisons and the
        // `* 256` sums rely on.
        return uchar(m_bytes[m_at++]);
    }
    QByteArray take(qsizetype count) {
        // `mid` would quietly return a shorter piece, so the length is checked first.
        if (m_at + count > m_bytes.size()) throw std::runtime_error("ESC/POS data runs past the end");
        const QByteArray part = m_bytes.mid(m_at, count);
        m_at += count;
        return part;
    }
    qsizetype offset() const { return m_at; }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

EscPosCommand command(Kind kind, int value = 0, QByteArray data = {}, int widthBytes = 0, int height = 0) {
    EscPosCommand c;
    c.kind = kind;
    c.value = value;
    c.data = std::move(data);
    c.widthBytes = widthBytes;
    c.height = height;
    return c;
}

// `offset` is the reader's position after the byte in question has been read, hence one past its
// zero-based index.
[[noreturn]] void unknown(const char* prefix, int byte, qsizetype offset) {
    throw std::runtime_error(std::string("Unknown ESC/POS command ") + prefix + " 0x" +
                             QByteArray::number(byte, 16).toStdString() + " at byte " +
                             std::to_string(offset));
}

} // namespace

std::vector<EscPosCommand> decodeEscPos(const QByteArray& bytes) {
    std::vector<EscPosCommand> commands;
    Reader in(bytes);
    while (!in.atEnd()) {
        const int byte = in.next();
        if (byte == 0x0A) {
            commands.push_back(command(Kind::lineFeed));
        } else if (byte == 0x1B) {
            const int op = in.next();
            if (op == '@')
                commands.push_back(command(Kind::initialize));
            else if (op == '$') {
                // The low byte gets its own statement because C++ leaves the order of the operands
                // of `+` open. 0x2C then 0x01 gives 44 + 1 * 256 = 300 dots.
                const int low = in.next();
                commands.push_back(command(Kind::position, low + in.next() * 256));
            } else if (op == 'a')
                commands.push_back(command(Kind::align, in.next()));
            else if (op == 'E')
                commands.push_back(command(Kind::bold, in.next()));
            else
                unknown("ESC", op, in.offset());
        } else if (byte == 0x1D) {
            const int op = in.next();
            if (op == '!')
                commands.push_back(command(Kind::size, in.next()));
            else if (op == 'H')
                commands.push_back(command(Kind::hriPosition, in.next()));
            else if (op == 'h')
                commands.push_back(command(Kind::barcodeHeight, in.next()));
            else if (op == 'V')
                commands.push_back(command(Kind::cut, in.next()));
            else if (op == 'k') {
                const int system = in.next();
                // Systems from 65 up carry a length byte before their data; the lower ones end
                // with a NUL instead and are refused.
                if (system < 65) throw std::runtime_error("Only length-prefixed barcodes are expected");
                const int length = in.next();
                commands.push_back(command(Kind::barcode, system, in.take(length)));
            } else if (op == 'v') {
                if (in.next() != '0') throw std::runtime_error("Only GS v 0 raster is expected");
                const int mode = in.next();
                const int widthBytes = in.next() + in.next() * 256;
                const int height = in.next() + in.next() * 256;
                commands.push_back(
                    {Kind::raster, mode, in.take(qsizetype(widthBytes) * height), widthBytes, height});
            } else
                unknown("GS", op, in.offset());
        } else if (byte == 0x1C) {
            const int op = in.next();
            if (op != '.') unknown("FS", op, in.offset());
            commands.push_back(command(Kind::kanjiOff));
        } else if (byte >= 0x20) {
            QByteArray text(1, char(byte));
            // Looks at the next byte without taking it, so a control byte ends the run and is left
            // for the outer loop. Bytes from 0x80 up join the text as well.
            while (!in.atEnd() && uchar(bytes[in.offset()]) >= 0x20)
                text += char(in.next());
            commands.push_back(command(Kind::text, 0, text));
        } else {
            unknown("control", byte, in.offset());
        }
    }
    return commands;
}

QStringList renderEscPos(const QByteArray& bytes) {
    QStringList lines;
    int align = 0, bold = 0, size = 0, position = 0;
    QString cells;     // the current line, laid out on a character grid
    QString lineStyle; // style of the first text on the line
    int hri = 0, barcodeHeight = 0;

    for (const EscPosCommand& c : decodeEscPos(bytes)) {
        switch (c.kind) {
        case Kind::initialize:
            // The pending line and the two barcode settings survive a reset.
            align = bold = size = position = 0;
            break;
        case Kind::position:
            position = c.value;
            break;
        case Kind::align:
            align = c.value;
            break;
        case Kind::bold:
            bold = c.value;
            break;
        case Kind::size:
            size = c.value;
            break;
        case Kind::kanjiOff:
            break;
        case Kind::text: {
            // An empty `lineStyle` doubles as the mark that the line has no text yet, so later
            // style changes on the same line leave it as it is. Size 0x11 gives 2x2: high nibble
            // width, low nibble height, one added to both.
            if (lineStyle.isEmpty()) {
                lineStyle = QStringLiteral("%1 %2 %3x%4")
                                .arg(QChar(align == 0   ? 'L'
                                           : align == 1 ? 'C'
                                                        : 'R'))
                                .arg(QChar(bold ? 'B' : '.'))
                                .arg((size >> 4) + 1)
                                .arg((size & 0x0F) + 1);
            }
            // 12 dots per character of the normal font on both papers.
            const int column = int(std::lround(position / 12.0));
            // Dot 240 is column 20: a shorter line is padded with spaces up to there, a longer one
            // loses what stood from that column on.
            if (cells.size() < column) cells += QString(column - cells.size(), u' ');
            cells = cells.left(column) + QString::fromLatin1(c.data);
            // Width scales the advance: five characters at double width move it 5 * 12 * 2 = 120
            // dots, ten columns.
            position += int(c.data.size()) * 12 * ((size >> 4) + 1);
            break;
        }
        case Kind::lineFeed:
            lines << (lineStyle.isEmpty() ? QString() : lineStyle + u'|' + cells);
            cells.clear();
            lineStyle.clear();
            position = 0;
            break;
        case Kind::raster:
            // Graphics go straight to the result, ahead of text still waiting for its line feed.
            lines << QStringLiteral("[raster %1x%2]").arg(c.widthBytes).arg(c.height);
            break;
        case Kind::hriPosition:
            hri = c.value;
            break;
        case Kind::barcodeHeight:
            barcodeHeight = c.value;
            break;
        case Kind::barcode:
            lines << QStringLiteral("[barcode %1 %2 hri=%3 h=%4]")
                         .arg(c.value)
                         .arg(QString::fromLatin1(c.data))
                         .arg(hri)
                         .arg(barcodeHeight);
            break;
        case Kind::cut:
            lines << QStringLiteral("[cut %1]").arg(c.value);
            break;
        }
    }
    return lines;
}

} // namespace quorvane::test
