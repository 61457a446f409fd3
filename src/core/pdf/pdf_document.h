#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <memory>

class QPainter;
class QPagedPaintDevice;

namespace quorvane::pdf {

// Sizes are in points (1/72 inch) throughout.

struct TextStyle {
    double size = 9;
    bool bold = false;
    QColor color = Qt::black;
    double letterSpacing = 0;
    double lineHeight = 0; // times the size; 0: the font's own line height

    TextStyle withSize(double s) const {
        TextStyle c = *this;
        c.size = s;
        return c;
    }
    TextStyle withBold() const {
        TextStyle c = *this;
        c.bold = true;
        return c;
    }
    TextStyle withColor(QColor v) const {
        TextStyle c = *this;
        c.color = v;
        return c;
    }
    TextStyle withSpacing(double v) const {
        TextStyle c = *this;
        c.letterSpacing = v;
        return c;
    }
};

enum class Align { left, center, right };

// One block of a page. layout() is called with the width it gets and gives
// the height it takes; paint() draws it at that width.
class Element {
public:
    virtual ~Element() = default;
    virtual double layout(double width) = 0;
    virtual void paint(QPainter& painter, double x, double y) const = 0;
    // Width wanted when not stretched (a row's fixed cell).
    virtual double naturalWidth() const { return 0; }
    double height() const { return m_height; }

protected:
    double m_height = 0;
};
using ElementPtr = std::shared_ptr<Element>;

struct BoxStyle {
    QColor background = Qt::transparent;
    double borderWidth = 0;
    QColor borderColor = Qt::transparent;
    double radius = 0;
    QMarginsF padding;
};

struct RowCell {
    ElementPtr element;
    bool expand = false; // takes the width the fixed cells leave
};

enum class VAlign { top, center };

// Wrapped text; words longer than the width are broken.
ElementPtr text(const QString& text, const TextStyle& style, Align align = Align::left);
// The width of the widest figure in `text`: a word with a digit in it (a
// count, an amount, a date), which must not be broken to fit a narrow line.
double widestFigureWidth(const QString& text, const TextStyle& style);
// The width of the widest word in `text`, the least a line can take without
// breaking one.
double widestWordWidth(const QString& text, const TextStyle& style);
ElementPtr gap(double height);
ElementPtr divider(double thickness, const QColor& color);
// Fitted into a box of `boxWidth` x `boxHeight`, aspect kept, placed by `align`.
ElementPtr image(const QImage& image, double boxWidth, double boxHeight, double radius = 0,
                 Align align = Align::center);
// CODE128 as vector bars without human-readable text; nothing when the
// text cannot be encoded.
ElementPtr barcode128(const QString& data, double width, double height, Align align = Align::center);
// Children stacked and stretched to the full width.
ElementPtr column(QList<ElementPtr> children);
ElementPtr box(const BoxStyle& style, ElementPtr child);
ElementPtr row(QList<RowCell> cells, double spacing = 0, VAlign valign = VAlign::center);

// One page exactly as tall as its content, on a roll of the given width.
// Layout happens once, at construction; the same layout is painted on a PDF
// writer or on a printer.
class PdfDocument {
public:
    PdfDocument(double pageWidth, QMarginsF margins, QList<ElementPtr> elements, QString title = {});

    double pageWidth() const { return m_pageWidth; }
    double pageHeight() const { return m_pageHeight; }

    QByteArray toPdf() const;
    // Sets the device's page to this document's size and paints one page.
    void paintOn(QPagedPaintDevice& device) const;
    // Painter already on a device, `scale` device units per point.
    void paint(QPainter& painter, double scale) const;

private:
    double m_pageWidth;
    double m_pageHeight = 0;
    QMarginsF m_margins;
    ElementPtr m_root;
    QString m_title;
};

// The font families every document uses: DejaVu Sans, with Noto for
// Arabic. Registered once per process.
QStringList documentFontFamilies();

} // namespace quorvane::pdf
