/*
 * Builds a page from a tree of blocks, measures it once and paints the stored layout at any scale.
 * Widths go down the tree and heights come back: PdfDocument's constructor calls layout() on the
 * root column, and containers pass widths on to their children. Painting reuses the lines, widths
 * and heights kept in the elements, so layout() must run before paint(). As that state lives in
 * the element itself, one element placed at two spots keeps just its last layout.
 */
#include "core/pdf/pdf_document.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace quorvane::pdf {

namespace {

// Text is measured with outlines at this multiple of its size on a 72 dpi
// device, so small sizes are not rounded to whole pixels.
constexpr double kMeasureScale = 8;

// `pointFactor` turns the style's points into the point size the device
// needs; Qt scales absolute letter spacing with the device like the size.
QFont fontFor(const TextStyle& style, double pointFactor) {
    QFont font;
    font.setFamilies(documentFontFamilies());
    // Hinting would snap advances to device pixels, and widths measured at eight times the size
    // would no longer match the page.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    // A 9-point style is measured at 72 points. On a 720 dpi device the factor is 0.1, giving 0.9
    // points or 9 pixels, which a painter scale of 10 enlarges to 90 pixels, again 9 points.
    font.setPointSizeF(style.size * pointFactor);
    // Set even when zero: a property left unset is taken from the
    // application's screen font, whose spacing would be scaled to the page.
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * pointFactor);
    font.setWordSpacing(0);
    font.setItalic(false);
    return font;
}

// Exists only to give metrics a resolution. 72 / 0.0254 rounds to 2835 dots per metre, which Qt
// reads back as 72 dpi, so one point is one pixel.
const QImage& measureDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = int(std::lround(72 / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Metrics of one text style; made once per style and thread, since building
// a font's metrics costs more than measuring a line with them.
const QFontMetricsF& metricsFor(const TextStyle& style) {
    // Colour and line height are not in the key because they do not change glyph widths; a new
    // style field that does must be added. Map nodes stay put on insertion, so returned references
    // remain valid within the thread.
    thread_local std::map<std::tuple<double, bool, double>, QFontMetricsF> cache;
    const auto key = std::tuple{style.size, style.bold, style.letterSpacing};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, QFontMetricsF(fontFor(style, kMeasureScale), &measureDevice())).first;
    return it->second;
}

// Converts the enlarged metrics back to points: an advance of 400 pixels is a width of 50. It
// refers to the calling thread's cache, so do not hand it to another thread.
class Measure {
public:
    explicit Measure(const TextStyle& style)
        : m_metrics(metricsFor(style)) {}
    double width(const QString& text) const { return m_metrics.horizontalAdvance(text) / kMeasureScale; }
    double ascent() const { return m_metrics.ascent() / kMeasureScale; }
    double descent() const { return m_metrics.descent() / kMeasureScale; }
    double lineSpacing() const { return m_metrics.height() / kMeasureScale; }

private:
    const QFontMetricsF& m_metrics;
};

// Stores each wrapped line with its width, so paint() can align lines without measuring again. An
// empty text still makes one blank line and takes its height.
class TextElement : public Element {
public:
    TextElement(QString text, TextStyle style, Align align)
        : m_text(std::move(text))
        , m_style(std::move(style))
        , m_align(align) {}

    double layout(double width) override {
        const Measure measure(m_style);
        m_width = width;
        m_lines.clear();
        // A table measures every cell for its column widths first; a cell that
        // fits is not measured again.
        if (m_singleWidth >= 0 && m_singleWidth <= width)
            m_lines.append({m_text, m_singleWidth});
        else
            for (const QString& paragraph : m_text.split(u'\n'))
                wrap(paragraph, width, measure);
        // A line height of 1.5 at size 10 gives boxes of 15 points, so three lines take 45.
        m_lineBox = m_style.lineHeight > 0 ? m_style.lineHeight * m_style.size : measure.lineSpacing();
        m_ascent = measure.ascent();
        m_descent = measure.descent();
        m_height = m_lineBox * m_lines.size();
        return m_height;
    }

    double naturalWidth() const override {
        if (m_naturalWidth < 0) {
            const Measure measure(m_style);
            double widest = 0;
            for (const QString& paragraph : m_text.split(u'\n'))
                widest = std::max(widest, measure.width(paragraph));
            if (!m_text.contains(u'\n')) m_singleWidth = widest;
            // Rounded up to a hundredth, 50.123 to 50.13, so that a cell given this width still
            // passes the fit test in layout().
            m_naturalWidth = std::ceil(widest * 100) / 100;
        }
        return m_naturalWidth;
    }

    void paint(QPainter& painter, double x, double y) const override {
        // The painter is scaled to points; fonts follow the device's dpi.
        painter.setFont(fontFor(m_style, 72.0 / painter.device()->logicalDpiY()));
        painter.setPen(m_style.color);
        double top = y;
        for (const auto& [line, lineWidth] : m_lines) {
            double left = x;
            if (m_align == Align::center) left = x + (m_width - lineWidth) / 2;
            if (m_align == Align::right) left = x + m_width - lineWidth;
            // Centres ascent plus descent in the line box. With a box of 15, ascent 9 and descent
            // 3 the baseline lies 1.5 + 9 = 10.5 below the top.
            const double baseline = top + (m_lineBox - (m_ascent + m_descent)) / 2 + m_ascent;
            painter.drawText(QPointF(left, baseline), line);
            top += m_lineBox;
        }
    }

private:
    // Fills lines greedily: a word joins the current line while it fits, else that line is stored
    // and the word starts the next. With room for ten equal characters, "abcd efgh ijkl" becomes
    // "abcd efgh" and "ijkl".
    void wrap(const QString& paragraph, double width, const Measure& measure) {
        // Most receipt lines fit whole: one measurement instead of one per word.
        if (const double whole = measure.width(paragraph); whole <= width) {
            m_lines.append({paragraph, whole});
            return;
        }
        const QStringList words = paragraph.split(u' ');
        QString current;
        for (const QString& word : words) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            // The first word is taken even if too wide, which avoids storing an empty line; the
            // loop below then cuts it.
            if (measure.width(candidate) <= width || current.isEmpty()) {
                current = candidate;
            } else {
                m_lines.append({current, measure.width(current)});
                current = word;
            }
            // A single word wider than the line is broken between characters.
            while (measure.width(current) > width && current.size() > 1) {
                // The whole piece is too wide, so the search starts one character short and goes
                // down to one at the least. With room for four, "abcdefghij" yields "abcd" and
                // "efgh", while "ij" stays current for the next word to join.
                qsizetype cut = current.size() - 1;
                while (cut > 1 && measure.width(current.left(cut)) > width)
                    --cut;
                // A surrogate pair must stay whole. If stepping back leaves nothing, the loop ends
                // and the character runs over the width instead of repeating for ever.
                if (current[cut - 1].isHighSurrogate()) --cut;
                if (cut < 1) break;
                m_lines.append({current.left(cut), measure.width(current.left(cut))});
                current = current.mid(cut);
            }
        }
        m_lines.append({current, measure.width(current)});
    }

    QString m_text;
    TextStyle m_style;
    Align m_align;
    double m_width = 0;
    mutable double m_naturalWidth = -1;
    mutable double m_singleWidth = -1; // the whole text on one line, once measured
    double m_lineBox = 0;
    double m_ascent = 0;
    double m_descent = 0;
    QList<std::pair<QString, double>> m_lines;
};

class GapElement : public Element {
public:
    explicit GapElement(double height) { m_height = height; }
    double layout(double) override { return m_height; }
    void paint(QPainter&, double, double) const override {}
};

// Spans whatever width layout() gives it. With a natural width of 0 it shows in a row only when
// its cell expands.
class DividerElement : public Element {
public:
    DividerElement(double thickness, QColor color)
        : m_color(color) {
        m_height = thickness;
    }
    double layout(double width) override {
        m_width = width;
        return m_height;
    }
    void paint(QPainter& painter, double x, double y) const override {
        painter.fillRect(QRectF(x, y, m_width, m_height), m_color);
    }

private:
    QColor m_color;
    double m_width = 0;
};

// Places a block of w by h in a slot of the given width. For a slot of 100 and a w of 40, centre
// starts 30 to the right of x and right starts 60.
QRectF placed(double x, double y, double width, double w, double h, Align align) {
    double left = x;
    if (align == Align::center) left = x + (width - w) / 2;
    if (align == Align::right) left = x + width - w;
    return QRectF(left, y, w, h);
}

class ImageElement : public Element {
public:
    ImageElement(QImage image, double boxWidth, double boxHeight, double radius, Align align)
        : m_image(std::move(image))
        , m_radius(radius)
        , m_align(align) {
        // The smaller ratio fits both sides: 200 x 100 in a box of 60 x 60 gives min(0.3, 0.6), so
        // 60 x 30, and the element is 30 high, not 60. Smaller images are enlarged.
        const double ratio = std::min(boxWidth / m_image.width(), boxHeight / m_image.height());
        m_size = QSizeF(m_image.width() * ratio, m_image.height() * ratio);
        m_height = m_size.height();
    }
    double layout(double width) override {
        m_width = width;
        return m_height;
    }
    double naturalWidth() const override { return m_size.width(); }
    void paint(QPainter& painter, double x, double y) const override {
        const QRectF target = placed(x, y, m_width, m_size.width(), m_size.height(), m_align);
        painter.save();
        if (m_radius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(target, m_radius, m_radius);
            painter.setClipPath(clip);
        }
        painter.drawImage(target, m_image);
        painter.restore();
    }

private:
    QImage m_image;
    double m_radius;
    Align m_align;
    QSizeF m_size;
    double m_width = 0;
};

class BarcodeElement : public Element {
public:
    BarcodeElement(const QString& data, double width, double height, Align align)
        : m_barWidth(width)
        , m_align(align) {
        m_height = height;
        // Encoding throws on text it cannot represent. The bars then stay empty and paint() draws
        // nothing, but the element keeps its place in the layout.
        try {
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
            // No quiet zone is encoded, so the blank space scanners need beside the bars must come
            // from the surrounding layout.
            writer.setMargin(0);
            // Width 0 asks for the smallest size, one column per module; one row is enough, as the
            // bars are the same all the way down.
            const ZXing::BitMatrix matrix = writer.encode(data.toStdWString(), 0, 1);
            m_modules = matrix.width();
            for (int x = 0; x < matrix.width(); ++x)
                m_bars.push_back(matrix.get(x, 0));
        } catch (...) {
            m_bars.clear();
        }
    }
    double layout(double width) override {
        m_width = width;
        return m_height;
    }
    double naturalWidth() const override { return m_barWidth; }
    void paint(QPainter& painter, double x, double y) const override {
        if (m_bars.empty()) return;
        const QRectF area = placed(x, y, m_width, m_barWidth, m_height, m_align);
        const double module = area.width() / m_modules;
        for (int i = 0; i < int(m_bars.size());) {
            if (!m_bars[i]) {
                ++i;
                continue;
            }
            // Neighbouring dark modules become one rectangle, as separate ones could show
            // antialiased seams. With modules 2 points wide, dark dark light dark gives a bar of 4
            // at offset 0 and one of 2 at offset 6.
            int run = i;
            while (run < int(m_bars.size()) && m_bars[run])
                ++run;
            painter.fillRect(QRectF(area.left() + i * module, area.top(), (run - i) * module, area.height()),
                             Qt::black);
            i = run;
        }
    }

private:
    double m_barWidth;
    Align m_align;
    int m_modules = 0;
    std::vector<bool> m_bars;
    double m_width = 0;
};

// Gives every child the full width and stacks them by the heights they returned. Children must not
// be null, since they are used unchecked.
class ColumnElement : public Element {
public:
    explicit ColumnElement(QList<ElementPtr> children)
        : m_children(std::move(children)) {}
    double layout(double width) override {
        m_height = 0;
        for (const ElementPtr& child : m_children)
            m_height += child->layout(width);
        return m_height;
    }
    double naturalWidth() const override {
        double widest = 0;
        for (const ElementPtr& child : m_children)
            widest = std::max(widest, child->naturalWidth());
        return widest;
    }
    void paint(QPainter& painter, double x, double y) const override {
        for (const ElementPtr& child : m_children) {
            child->paint(painter, x, y);
            y += child->height();
        }
    }

private:
    QList<ElementPtr> m_children;
};

// Draws its frame first and the child over it. The border is not counted in the layout, so padding
// has to cover its width to keep content clear of it.
class BoxElement : public Element {
public:
    BoxElement(BoxStyle style, ElementPtr child)
        : m_style(std::move(style))
        , m_child(std::move(child)) {}
    double layout(double width) override {
        m_width = width;
        const QMarginsF& p = m_style.padding;
        m_height = m_child->layout(std::max(0.0, width - p.left() - p.right())) + p.top() + p.bottom();
        return m_height;
    }
    double naturalWidth() const override {
        return m_child->naturalWidth() + m_style.padding.left() + m_style.padding.right();
    }
    void paint(QPainter& painter, double x, double y) const override {
        const QRectF frame(x, y, m_width, m_height);
        painter.save();
        painter.setBrush(m_style.background);
        if (m_style.borderWidth > 0) {
            QPen pen(m_style.borderColor, m_style.borderWidth);
            painter.setPen(pen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        // A pen is centred on the outline, so the shape shrinks by half the border. A border of 2
        // on a width of 100 runs from 1 to 99 and covers 0 to 100.
        const double inset = m_style.borderWidth / 2;
        const QRectF shape = frame.adjusted(inset, inset, -inset, -inset);
        if (m_style.background.alpha() > 0 || m_style.borderWidth > 0) {
            if (m_style.radius > 0)
                painter.drawRoundedRect(shape, m_style.radius, m_style.radius);
            else
                painter.drawRect(m_style.borderWidth > 0 ? shape : frame);
        }
        painter.restore();
        m_child->paint(painter, x + m_style.padding.left(), y + m_style.padding.top());
    }

private:
    BoxStyle m_style;
    ElementPtr m_child;
    double m_width = 0;
};

class RowElement : public Element {
public:
    RowElement(QList<RowCell> cells, double spacing, VAlign valign)
        : m_cells(std::move(cells))
        , m_spacing(spacing)
        , m_valign(valign) {}
    // Fixed cells take their natural widths, then expanding ones share the rest. At width 200 with
    // spacing 10, one fixed cell of 50 and two expanding, the fixed part is 70 and each share 65.
    // Heights need a second pass, as they depend on the final widths.
    double layout(double width) override {
        m_widths.clear();
        double fixed = m_spacing * std::max<qsizetype>(0, m_cells.size() - 1);
        int expanding = 0;
        for (const RowCell& cell : m_cells) {
            if (cell.expand) {
                ++expanding;
                m_widths << 0;
            } else {
                const double w = std::min(cell.element->naturalWidth(), width);
                m_widths << w;
                fixed += w;
            }
        }
        const double share = expanding ? std::max(0.0, width - fixed) / expanding : 0;
        m_height = 0;
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].expand) m_widths[i] = share;
            m_height = std::max(m_height, m_cells[i].element->layout(m_widths[i]));
        }
        // With no expanding cell the fixed ones spread over the row.
        m_extra =
            expanding == 0 && m_cells.size() > 1 ? std::max(0.0, width - fixed) / (m_cells.size() - 1) : 0;
        return m_height;
    }
    void paint(QPainter& painter, double x, double y) const override {
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            const ElementPtr& element = m_cells[i].element;
            const double top = m_valign == VAlign::center ? y + (m_height - element->height()) / 2 : y;
            element->paint(painter, x, top);
            x += m_widths[i] + m_spacing + m_extra;
        }
    }

private:
    QList<RowCell> m_cells;
    double m_spacing;
    VAlign m_valign;
    QList<double> m_widths;
    // Added to the spacing when no cell expands. Cells of 50 and 40 in a row of 200 without
    // spacing leave 110, so the second starts at 160 and ends at the right edge.
    double m_extra = 0;
};

} // namespace

// The first call loads the files while other threads wait; later calls only return the names.
// Files that do not exist are skipped. The application object must exist by then, as Qt's font
// database depends on it.
QStringList documentFontFamilies() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf"}) {
            if (QFile::exists(QString::fromLatin1(path)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        }
    });
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Naskh Arabic")};
}

ElementPtr text(const QString& text, const TextStyle& style, Align align) {
    return std::make_shared<TextElement>(text, style, align);
}
namespace {

// Splits at line breaks and single spaces just as wrapping does, so it measures the same words.
// Returns 0 when keep accepts none.
template <typename Keep>
double widestWidthOf(const QString& text, const TextStyle& style, Keep keep) {
    const Measure measure(style);
    double widest = 0;
    for (const QString& paragraph : text.split(u'\n'))
        for (const QString& word : paragraph.split(u' '))
            if (keep(word)) widest = std::max(widest, measure.width(word));
    // Rounded up like a natural width, so the word fits the width it asks for.
    return std::ceil(widest * 100) / 100;
}

} // namespace

double widestFigureWidth(const QString& text, const TextStyle& style) {
    return widestWidthOf(text, style, [](const QString& word) {
        // In "Paid 12.50 of 100" only "12.50" and "100" are measured. isDigit() accepts decimal
        // digits of other scripts too, such as Arabic ones.
        return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    });
}

double widestWordWidth(const QString& text, const TextStyle& style) {
    return widestWidthOf(text, style, [](const QString&) { return true; });
}
ElementPtr gap(double height) {
    return std::make_shared<GapElement>(height);
}
ElementPtr divider(double thickness, const QColor& color) {
    return std::make_shared<DividerElement>(thickness, color);
}
ElementPtr image(const QImage& image, double boxWidth, double boxHeight, double radius, Align align) {
    // ImageElement divides by the image's sides, so an empty image is replaced by a gap of no
    // height.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return gap(0);
    return std::make_shared<ImageElement>(image, boxWidth, boxHeight, radius, align);
}
ElementPtr barcode128(const QString& data, double width, double height, Align align) {
    return std::make_shared<BarcodeElement>(data, width, height, align);
}
ElementPtr column(QList<ElementPtr> children) {
    return std::make_shared<ColumnElement>(std::move(children));
}
ElementPtr box(const BoxStyle& style, ElementPtr child) {
    return std::make_shared<BoxElement>(style, std::move(child));
}
ElementPtr row(QList<RowCell> cells, double spacing, VAlign valign) {
    return std::make_shared<RowElement>(std::move(cells), spacing, valign);
}

PdfDocument::PdfDocument(double pageWidth, QMarginsF margins, QList<ElementPtr> elements, QString title)
    : m_pageWidth(pageWidth)
    , m_margins(margins)
    , m_root(column(std::move(elements)))
    , m_title(std::move(title)) {
    // On a roll 226 wide with margins of 10 the content gets 206; content 300 high makes a page of
    // 320.
    const double content = m_root->layout(std::max(0.0, pageWidth - margins.left() - margins.right()));
    m_pageHeight = content + margins.top() + margins.bottom();
}

void PdfDocument::paint(QPainter& painter, double scale) const {
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    m_root->paint(painter, m_margins.left(), m_margins.top());
    painter.restore();
}

void PdfDocument::paintOn(QPagedPaintDevice& device) const {
    // The page must be set before the painter opens it. ExactMatch stops Qt from swapping in a
    // standard size close to this one, and device margins are zero because the layout already
    // contains the document's own.
    device.setPageSize(
        QPageSize(QSizeF(m_pageWidth, m_pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter painter(&device);
    paint(painter, device.logicalDpiX() / 72.0);
}

QByteArray PdfDocument::toPdf() const {
    QByteArray bytes;
    {
        // The scope destroys the writer before the buffer, so the PDF is complete when its bytes
        // are searched below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(720);
        writer.setCreator(QStringLiteral("Quorvane"));
        if (!m_title.isEmpty()) writer.setTitle(m_title);
        paintOn(writer);
    }
    // Qt writes the page box in whole points; a roll is 161.5748 or 226.7717
    // points wide. The box is set to the exact size, padded to the same
    // length so the file's byte offsets stay right.
    const qsizetype box = bytes.indexOf("/MediaBox [0 0 ");
    const qsizetype end = box >= 0 ? bytes.indexOf(']', box) : -1;
    if (end > box) {
        QByteArray exact = QStringLiteral("/MediaBox [0 0 %1 %2")
                               .arg(m_pageWidth, 0, 'f', 4)
                               .arg(m_pageHeight, 0, 'f', 4)
                               .toLatin1();
        // For 226.7717 by 320.0000 the text is 32 bytes, so a span of 36 gets four spaces before
        // the bracket. If the text is longer than the span, Qt's own box stays.
        if (exact.size() <= end - box) {
            exact.append(QByteArray(end - box - exact.size(), ' '));
            bytes.replace(box, end - box, exact);
        }
    }
    return bytes;
}

} // namespace quorvane::pdf
