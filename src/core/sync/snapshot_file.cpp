/*
 * Checks a JSON snapshot file byte by byte without holding it in memory, and notes where each
 * table's list lies so that its rows can be parsed later in pages. ByteStream supplies the bytes
 * and Scanner walks the grammar; open() runs them over the whole file, while Rows::next() runs a
 * fresh pair from a noted '['. Where a parsed value is needed, the stream captures the bytes the
 * scanner consumes and QJsonDocument parses just those. Both passes must accept the same grammar,
 * because next() takes any fault it meets as a sign that the file has changed since open().
 */
#include "core/sync/snapshot_file.h"

#include "core/sync/sync_http.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace quorvane {

namespace {

constexpr qsizetype kChunk = 1 << 20;
// As deep as QJsonDocument goes; deeper is not JSON it would read.
constexpr int kMaxDepth = 1024;

// The bytes that follow a UTF-8 lead byte, and the range of the first of
// them (no overlong forms, no surrogates, nothing past U+10FFFF); -1 for a
// byte that cannot lead.
struct Utf8Lead {
    int more = -1;
    int low = 0x80;
    int high = 0xBF;
};
// Bare continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and anything above 0xF4 match no branch and
// keep more at -1. As an example, 0xED gives two more bytes, the first within 0x80 to 0x9F, which
// shuts out the surrogates.
Utf8Lead utf8Lead(int lead) {
    Utf8Lead l;
    if (lead >= 0xC2 && lead <= 0xDF) {
        l.more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        l.more = 2;
        if (lead == 0xE0) l.low = 0xA0;
        if (lead == 0xED) l.high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        l.more = 3;
        if (lead == 0xF0) l.low = 0x90;
        if (lead == 0xF4) l.high = 0x8F;
    }
    return l;
}

// The file read through a buffer of its own, a byte at a time; a plain
// FILE so that a reader may move between threads.
class ByteStream {
public:
    explicit ByteStream(const QString& path)
        : m_file(std::fopen(QFile::encodeName(path).constData(), "rb")) {
        if (!m_file) throw std::runtime_error("The snapshot file cannot be read");
        m_buffer.resize(kChunk);
    }
    ~ByteStream() { std::fclose(m_file); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    void seek(qint64 offset) {
        if (std::fseek(m_file, long(offset), SEEK_SET) != 0)
            throw std::runtime_error("The snapshot file moved");
        m_base = offset;
        // Emptying the buffer makes the next peek() read from the new place; fill() then adds a
        // size of 0, so m_base stays at the offset just set.
        m_pos = m_size = 0;
    }
    int peek() {
        if (m_pos == m_size && !fill()) return -1;
        return uchar(m_buffer[m_pos]);
    }
    int get() {
        const int c = peek();
        if (c < 0) return c;
        ++m_pos;
        // Only consumed bytes are captured, so a capture begun after a peek() still includes the
        // byte that was peeked at.
        if (m_capture) m_capture->append(char(c));
        return c;
    }
    qint64 offset() const { return m_base + m_pos; }
    // Keeps a copy of every byte read until it is given null.
    void capture(QByteArray* into) { m_capture = into; }

private:
    bool fill() {
        // m_base moves past the old buffer before its size is overwritten. At the end of the file
        // the size becomes 0, so further calls add nothing and offset() stays at the file's
        // length.
        m_base += m_size;
        m_pos = 0;
        m_size = qsizetype(std::fread(m_buffer.data(), 1, size_t(kChunk), m_file));
        return m_size > 0;
    }

    std::FILE* m_file;
    QByteArray m_buffer;
    qint64 m_base = 0;
    qsizetype m_pos = 0;
    qsizetype m_size = 0;
    QByteArray* m_capture = nullptr;
};

// Walks JSON text and says whether it is well formed; strings are checked
// as strict UTF-8 too (elsewhere the grammar allows only ASCII).
class Scanner {
public:
    explicit Scanner(ByteStream& in)
        : m_in(in) {}

    void blanks() {
        for (;;) {
            const int c = m_in.peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            m_in.get();
        }
    }
    bool take(char expected) {
        // At the end of the file peek() gives -1, which equals no byte, so nothing is consumed.
        if (m_in.peek() != uchar(expected)) return false;
        m_in.get();
        return true;
    }
    // The bytes between the quotes into raw when given.
    bool string(QByteArray* raw = nullptr) {
        if (!take('"')) return false;
        for (;;) {
            const int c = m_in.get();
            // Control characters pass, as QJsonDocument lets them.
            if (c < 0) return false;
            if (c == '"') return true;
            // Escapes are kept as written, backslash included; keyText() resolves them later.
            if (raw) raw->append(char(c));
            if (c == '\\') {
                const int e = m_in.get();
                if (raw) raw->append(char(e));
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        const int h = m_in.get();
                        if (!std::isxdigit(h)) return false;
                        if (raw) raw->append(char(h));
                    }
                } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
                    return false;
                }
            } else if (c >= 0x80 && !utf8Sequence(c, raw)) {
                return false;
            }
        }
    }
    // Expects the position at the value's first byte, since blanks are left to the caller, and
    // stops right after its last one. The depth limit also bounds the recursion through object()
    // and array().
    bool value(int depth) {
        if (depth > kMaxDepth) return false;
        switch (m_in.peek()) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }
    // Units of text a QString would count beyond one per byte read.
    qint64 textLengthBelowBytes() const { return m_shorter; }

private:
    bool object(int depth) {
        m_in.get();
        blanks();
        if (take('}')) return true;
        for (;;) {
            blanks();
            if (!string()) return false;
            blanks();
            if (!take(':')) return false;
            blanks();
            if (!value(depth + 1)) return false;
            blanks();
            if (take(',')) continue;
            return take('}');
        }
    }
    bool array(int depth) {
        m_in.get();
        blanks();
        if (take(']')) return true;
        for (;;) {
            blanks();
            // After a comma another value must follow, so "[1,]" fails here: ']' starts no value.
            if (!value(depth + 1)) return false;
            blanks();
            if (take(',')) continue;
            return take(']');
        }
    }
    bool word(const char* text) {
        for (; *text; ++text) {
            if (m_in.get() != uchar(*text)) return false;
        }
        return true;
    }
    bool digits() {
        if (!std::isdigit(m_in.peek())) return false;
        while (std::isdigit(m_in.peek()))
            m_in.get();
        return true;
    }
    // Accepts what JSON allows and no more: "-0.5e+3" passes, while "01", "1." and "+1" fail. It
    // is also where a byte that starts no value ends up, and digits() then refuses it.
    bool number() {
        take('-');
        if (take('0')) {
            if (std::isdigit(m_in.peek())) return false;
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (m_in.peek() == 'e' || m_in.peek() == 'E') {
            m_in.get();
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return true;
    }
    bool utf8Sequence(int lead, QByteArray* raw) {
        const Utf8Lead l = utf8Lead(lead);
        if (l.more < 0) return false;
        for (int i = 0; i < l.more; ++i) {
            const int c = m_in.get();
            if (c < (i == 0 ? l.low : 0x80) || c > (i == 0 ? l.high : 0xBF)) return false;
            if (raw) raw->append(char(c));
        }
        // Four bytes make two UTF-16 units, the others one.
        m_shorter += l.more == 3 ? 2 : l.more;
        return true;
    }

    ByteStream& m_in;
    // Bytes read minus this gives the UTF-16 length. A two-byte character adds 1 (2 bytes, 1
    // unit), while three-byte and four-byte ones add 2 each (3 bytes, 1 unit; 4 bytes, 2 units).
    qint64 m_shorter = 0;
};

// The array around the text lets a lone string, number or literal be parsed as a document; its
// first element is the value.
QJsonValue parsedValue(const QByteArray& text) {
    return QJsonDocument::fromJson('[' + text + ']').array().at(0);
}

QString keyText(const QByteArray& raw) {
    if (!raw.contains('\\')) return QString::fromUtf8(raw);
    return parsedValue('"' + raw + '"').toString();
}

// The whole file's length as text when it is UTF-8, as a body read whole
// is checked; the scan stops at the first fault of its grammar, so it
// cannot tell.
std::optional<qint64> utf8TextLength(const QString& path) {
    ByteStream in(path);
    qint64 shorter = 0;
    for (;;) {
        const int lead = in.get();
        // For "aé" the offset is 3 and shorter is 1, which gives a length of 2.
        if (lead < 0) return in.offset() - shorter;
        if (lead < 0x80) continue;
        const Utf8Lead l = utf8Lead(lead);
        if (l.more < 0) return std::nullopt;
        shorter += l.more == 3 ? 2 : l.more;
        for (int i = 0; i < l.more; ++i) {
            const int c = in.get();
            if (c < (i == 0 ? l.low : 0x80) || c > (i == 0 ? l.high : 0xBF)) return std::nullopt;
        }
    }
}

} // namespace

// One pass over one table. scan refers to in, so in must stay declared first. Copies of a Rows
// share this object and with it the place in the file.
struct SnapshotFile::Rows::Reader {
    explicit Reader(const QString& path)
        : in(path)
        , scan(in) {}
    ByteStream in;
    Scanner scan;
    qint64 begin = 0;
    bool started = false;
};

SnapshotFile SnapshotFile::open(const QString& path) {
    SnapshotFile file;
    file.m_path = path;
    ByteStream in(path);
    Scanner scan(in);

    // Reads a member's name and colon and leaves the position at the value's first byte, which the
    // peeks below depend on.
    const auto key = [&](QString* name) {
        QByteArray raw;
        if (!scan.string(&raw)) return false;
        *name = keyText(raw);
        scan.blanks();
        if (!scan.take(':')) return false;
        scan.blanks();
        return true;
    };
    // Each member of a list, calling row for an object; false when malformed.
    const auto members = [&](char open, char close, const auto& each) {
        if (!scan.take(open)) return false;
        scan.blanks();
        if (scan.take(close)) return true;
        for (;;) {
            scan.blanks();
            if (!each()) return false;
            scan.blanks();
            if (scan.take(',')) continue;
            return scan.take(close);
        }
    };
    const auto row = [&](const QString& table) {
        return members('{', '}', [&] {
            QString name;
            if (!key(&name)) return false;
            // The first byte tells the kind: a quote is text and 'n' can only begin null. Only the
            // first offending table is kept, and a row without an id does not count as one.
            if (name == QLatin1String("id") && !file.m_invalidIdTable) {
                const int c = in.peek();
                if (c != '"' && c != 'n') file.m_invalidIdTable = table;
            }
            // Depths count from the outermost object: its members are at 1, the lists at 2, the
            // rows at 3 and their members at 4, as if Scanner had walked down by itself.
            return scan.value(4);
        });
    };
    const auto tables = [&] {
        file.m_hasTables = true;
        // When "tables" appears more than once, a later object replaces what an earlier one
        // recorded.
        file.m_order.clear();
        file.m_spans.clear();
        return members('{', '}', [&] {
            QString table;
            if (!key(&table)) return false;
            // A table that is not a list is still checked but gets no span, so rows() finds
            // nothing for it.
            if (in.peek() != '[') return scan.value(2);
            Span span{.begin = in.offset()};
            const bool read =
                members('[', ']', [&] { return in.peek() == '{' ? row(table) : scan.value(3); });
            span.end = in.offset();
            // A list whose name repeats moves to the place of its last appearance, and its span is
            // replaced: a, b, a ends as b, a.
            file.m_order.removeAll(table);
            file.m_order << table;
            file.m_spans.insert(table, span);
            return read;
        });
    };
    scan.blanks();
    const bool whole = members('{', '}',
                               [&] {
                                   QString name;
                                   if (!key(&name)) return false;
                                   if (name == QLatin1String("tables")) {
                                       // Cleared first, so that a repeated "tables" that is not an
                                       // object does not keep the earlier answer.
                                       file.m_hasTables = false;
                                       if (in.peek() == '{') return tables();
                                       return scan.value(1);
                                   }
                                   QByteArray text;
                                   // The position is at the value's first byte, so the capture
                                   // holds exactly the value's text. It must be taken off again
                                   // before text goes out of scope.
                                   in.capture(&text);
                                   const bool read = scan.value(1);
                                   in.capture(nullptr);
                                   if (read) file.m_head.insert(name, parsedValue(text));
                                   return read;
                               }) &&
                       (scan.blanks(), in.peek() < 0);
    // Two outcomes are told apart here: bytes that are not UTF-8 throw, while valid text that is
    // not one JSON object gives a result holding only its length. The fresh object keeps
    // half-gathered tables and members from the caller.
    if (!whole) {
        const std::optional<qint64> length = utf8TextLength(path);
        if (!length) throw SyncRequestError("The server's answer is not valid UTF-8");
        SnapshotFile malformed;
        malformed.m_textLength = *length;
        return malformed;
    }
    file.m_isObject = true;
    file.m_textLength = in.offset() - scan.textLengthBelowBytes();
    return file;
}

SnapshotFile::Rows SnapshotFile::rows(const QString& table) const {
    Rows rows;
    const auto span = m_spans.constFind(table);
    if (span == m_spans.cend()) {
        // No reader is made for an unknown table, so atEnd() holds at once and the file is not
        // opened.
        rows.m_done = true;
        return rows;
    }
    rows.m_reader = std::make_shared<Rows::Reader>(m_path);
    rows.m_reader->begin = span->begin;
    return rows;
}

QList<QJsonObject> SnapshotFile::allRows(const QString& table) const {
    Rows reading = rows(table);
    QList<QJsonObject> all;
    while (!reading.atEnd())
        all << reading.next(kChunk);
    return all;
}

// The end is noticed only when the ']' is read. A table of two rows read with next(2) gives both
// while atEnd() is still false; the following call returns an empty page and sets it.
QList<QJsonObject> SnapshotFile::Rows::next(qsizetype count) {
    QList<QJsonObject> page;
    const auto changed = [] { return std::runtime_error("The snapshot file changed while it was read"); };
    while (!m_done && page.size() < count) {
        Reader& r = *m_reader;
        // The first call goes to the list's '['. Later ones carry on right after the last member
        // read, where only a comma or the ']' may follow.
        if (!r.started) {
            r.in.seek(r.begin);
            if (!r.scan.take('[')) throw changed();
            r.started = true;
            r.scan.blanks();
            if (r.scan.take(']')) {
                m_done = true;
                break;
            }
        } else {
            r.scan.blanks();
            if (r.scan.take(']')) {
                m_done = true;
                break;
            }
            if (!r.scan.take(',')) throw changed();
        }
        r.scan.blanks();
        // Members that are not objects are read past without counting towards the page.
        if (r.in.peek() != '{') {
            if (!r.scan.value(3)) throw changed();
            continue;
        }
        QByteArray text;
        r.in.capture(&text);
        const bool read = r.scan.value(3);
        r.in.capture(nullptr);
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // open() has already accepted these bytes, so a failure now means that the file no longer
        // holds the same text.
        if (!read || !document.isObject()) throw changed();
        page << document.object();
    }
    // Letting go of the reader closes the file, unless a copy of this Rows still holds it.
    if (m_done) m_reader.reset();
    return page;
}

} // namespace quorvane
