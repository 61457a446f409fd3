#pragma once

#include "core/pdf/pdf_document.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>

namespace quorvane::pdf {

// Reports and exports: A4 pages (595 x 842: the PDF writer keeps page sizes in
// whole points) that the content flows over, grid tables
// that break between rows (the header row repeated on every page), and the
// summary box of totals. Sizes are in points.

enum class PageOrientation { portrait, landscape };

// A block that can be cut between its pieces (a table's rows) across pages.
class SplittableElement : public Element {
public:
    virtual int pieceCount() const = 0;
    virtual double pieceHeight(int index) const = 0;
    // Painted above the first piece on every page (a header row).
    virtual double repeatedHeight() const = 0;
    // Pieces [first, last) with the repeated part on top; gives the height used.
    virtual double paintPieces(QPainter& painter, double x, double y, int first, int last) const = 0;
};

struct TableStyle {
    double borderWidth = 1;
    QColor borderColor = Qt::black;
    QMarginsF cellPadding{6, 4, 6, 4};
    TextStyle headerText{9, true, Qt::white};
    QColor headerBackground{69, 90, 100};
    Align headerAlign = Align::center;
    VAlign headerVAlign = VAlign::center;
    TextStyle bodyText{8};
    Align bodyAlign = Align::left;
    VAlign bodyVAlign = VAlign::top;
};

// A table over the full width. Columns get the width their widest cell
// wants; when that is too much, wide columns give up width and wrap, though
// none below its widest figure or its header's longest word (the header's
// type gets smaller where those would not fit). Rows shorter than the header
// are padded with empty cells.
std::shared_ptr<SplittableElement> table(const QStringList& header, const QList<QStringList>& rows,
                                         const TableStyle& style = {});

// `child` never ends a page: it moves to the next page unless what follows
// it starts on the same page too (a table's header row and first row, so a
// section heading stays with its table). Chains of such elements move
// together; one too tall for any page flows as usual.
ElementPtr keepWithNext(ElementPtr child);

// `child` laid out at a fixed width (at most the width it gets), placed by `align`.
ElementPtr fixedWidth(ElementPtr child, double width, Align align);

struct SummaryItem {
    enum class Kind { line, divider, space };
    Kind kind = Kind::line;
    QString label;
    QString value;
    TextStyle labelStyle;
    TextStyle valueStyle;
    double space = 0;

    static SummaryItem line(QString label, QString value, TextStyle labelStyle, TextStyle valueStyle) {
        return {Kind::line, std::move(label), std::move(value), labelStyle, valueStyle, 0};
    }
    static SummaryItem line(QString label, QString value, TextStyle style) {
        return line(std::move(label), std::move(value), style, style);
    }
    static SummaryItem divider() { return {Kind::divider, {}, {}, {}, {}, 0}; }
    static SummaryItem gap(double height) { return {Kind::space, {}, {}, {}, {}, height}; }
};

struct SummaryBoxStyle {
    double width = 280;
    double padding = 10;
    QColor borderColor{189, 189, 189};
    double radius = 4;
    QColor dividerColor{158, 158, 158};
    double dividerHeight = 14; // the room a divider takes; its line is centred in it
};

// Totals box at the right edge: label at the left, value at the right of each line.
ElementPtr summaryBox(const QList<SummaryItem>& items, const SummaryBoxStyle& style = {});

// The title line and the grey "Generated …" line every report starts with.
QList<ElementPtr> reportHeading(const QString& title, const QString& subtitle);

// Currency signs that reports write as their code: "₦" → "NGN ", "€" → "EUR ",
// "£" → "GBP ", "¥" → "JPY ". Everything else is left as it is.
QString safePdfText(QString text);

class PagedDocument {
public:
    PagedDocument(PageOrientation orientation, QMarginsF margins, QList<ElementPtr> elements,
                  QString title = {});

    double pageWidth() const { return m_pageSize.width(); }
    double pageHeight() const { return m_pageSize.height(); }
    int pageCount() const { return int(m_pages.size()); }

    QByteArray toPdf() const;
    // Every page onto a printer or a writer, on A4 in the document's orientation.
    void paintOn(QPagedPaintDevice& device) const;

private:
    struct Placement {
        Element* element;
        double y;
        int first = -1; // pieces of a splittable element; -1: the whole element
        int last = -1;
    };

    QSizeF m_pageSize;
    QMarginsF m_margins;
    QList<ElementPtr> m_elements;
    QString m_title;
    QList<QList<Placement>> m_pages;
    PageOrientation m_orientation;
};

} // namespace quorvane::pdf
