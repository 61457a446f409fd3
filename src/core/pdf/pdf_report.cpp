/*
 * Turns a list of elements into placed pages and paints them. The measuring is done once, in the
 * PagedDocument constructor: it lays out each element at the width between the margins, then
 * records which element, or which range of a splittable element's pieces, sits at what y on which
 * page. toPdf and paintOn only replay those placements, so painting depends on the heights and
 * column widths that layout left inside the elements. An element must therefore be laid out before
 * it is painted, and a second layout at another width would put the recorded pages out of step.
 */
#include "core/pdf/pdf_report.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <numeric>
#include <optional>

using namespace Qt::StringLiterals;

namespace quorvane::pdf {

namespace {

// Shared by the constructor, which measures the page, and paintOn, which sets up the device, so
// both work on the same sheet. The layout's own margins are zero because the document adds its
// margins itself as offsets when it paints.
QPageLayout a4Layout(PageOrientation orientation) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       orientation == PageOrientation::landscape ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Cells lie in one flat list, row after row: row r, column c is m_body[r * m_columns + c]. The
// body cells are built once, while the header cells may be rebuilt in smaller type by layout. Row
// heights and column widths exist only after layout, so the piece methods and painting depend on
// it having run.
class TableElement : public SplittableElement {
public:
    TableElement(const QStringList& header, const QList<QStringList>& rows, const TableStyle& style)
        : m_style(style)
        , m_columns(int(header.size()))
        , m_headerTexts(header) {
        // Reads m_columns and m_headerTexts, which the initialiser list has already set.
        setHeaderText(m_style.headerText);
        m_body.reserve(rows.size() * m_columns);
        m_figureWidths.fill(0, m_columns);
        for (const QStringList& row : rows) {
            for (int c = 0; c < m_columns; ++c) {
                // Cells beyond the header's count are dropped, so a five-cell row under three
                // headers loses its last two. With short rows padded as well, m_body always holds
                // whole rows, which the index arithmetic relies on.
                const QString cell = c < row.size() ? row[c] : QString();
                m_body << text(cell, m_style.bodyText, m_style.bodyAlign);
                // Measured here once, since the body type never changes after construction; only
                // the header's does.
                m_figureWidths[c] = std::max(m_figureWidths[c], widestFigureWidth(cell, m_style.bodyText));
            }
        }
    }

    // Works in a fixed order: find what each column wants and the least it can take, shrink the
    // header type if needed, settle the column widths, and only then lay out the cells for their
    // row heights.
    double layout(double width) override {
        m_width = width;
        const double padX = m_style.cellPadding.left() + m_style.cellPadding.right();
        const double padY = m_style.cellPadding.top() + m_style.cellPadding.bottom();
        // A table without header cells has no columns, so this also avoids dividing by zero.
        const int rowCount = m_columns ? int(m_body.size() / m_columns) : 0;

        // Kept outside the loop below because the natural widths of the body cells do not depend
        // on the header's size.
        QList<double> bodyWanted(m_columns, 0);
        for (int c = 0; c < m_columns; ++c)
            for (int r = 0; r < rowCount; ++r)
                bodyWanted[c] = std::max(bodyWanted[c], m_body[r * m_columns + c]->naturalWidth());
        QList<double> wanted(m_columns, 0);
        QList<double> least(m_columns, 0);
        // A header word broken over two lines reads as two ("Closi" above
        // "ng"): a column is never narrower than its header's longest word.
        // When the words and the figures together are wider than the table,
        // the header's type gets smaller until they fit.
        for (TextStyle header = m_style.headerText;; header.size -= kHeaderShrinkStep) {
            // The first pass normally finds the header already built at this size. After an
            // earlier layout that shrank it, the same test rebuilds it at full size, so a wider
            // second layout does not inherit the small type.
            if (header.size != m_headerStyle.size) setHeaderText(header);
            for (int c = 0; c < m_columns; ++c) {
                wanted[c] = std::max(m_header[c]->naturalWidth(), bodyWanted[c]) + padX;
                least[c] = std::max(m_figureWidths[c], widestWordWidth(m_headerTexts[c], header)) + padX;
            }
            // Stops before the size would drop below the limit: from 9 the steps run 8.75, 8.5 and
            // so on, and 4 is the last one tried. A style that starts below 4 is tried once, as it
            // is.
            if (std::accumulate(least.begin(), least.end(), 0.0) <= width ||
                header.size - kHeaderShrinkStep < kSmallestHeaderSize)
                break;
        }
        // Figures come first: where the header words cannot stay whole too,
        // only the figures are kept whole.
        QList<double> figures(m_columns, 0);
        // A column without figures keeps a least width of 0, padding not counted, so all its width
        // can be given up to columns that hold figures.
        for (int c = 0; c < m_columns; ++c)
            if (m_figureWidths[c] > 0) figures[c] = m_figureWidths[c] + padX;
        const QList<double> fitted = fitColumns(wanted, width);
        // Three choices in falling order: header words and figures whole, figures whole, or the
        // plain fit. keptWhole works on its own copy, so a failed try leaves fitted untouched.
        m_columnWidths = keptWhole(fitted, least).value_or(keptWhole(fitted, figures).value_or(fitted));

        // Needs the final m_columnWidths, because rowHeight lays the cells out at those widths and
        // painting then draws them as they were last laid out.
        m_headerHeight = rowHeight(m_header.data(), padY);
        m_rowHeights.resize(rowCount);
        for (int r = 0; r < rowCount; ++r)
            m_rowHeights[r] = rowHeight(m_body.data() + qsizetype(r) * m_columns, padY);
        // The header's height is the starting value of the sum, so the total covers header and
        // rows.
        m_height = std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), m_headerHeight);
        return m_height;
    }

    void paint(QPainter& painter, double x, double y) const override {
        paintPieces(painter, x, y, 0, pieceCount());
    }

    int pieceCount() const override { return int(m_rowHeights.size()); }
    double pieceHeight(int index) const override { return m_rowHeights[index]; }
    double repeatedHeight() const override { return m_headerHeight; }

    // `lines` gathers the y of each horizontal rule: the top, below the header, and below each row
    // painted. With first equal to last only the header is drawn. The height returned must match
    // what PagedDocument added up from repeatedHeight and pieceHeight.
    double paintPieces(QPainter& painter, double x, double y, int first, int last) const override {
        const double top = y;
        painter.fillRect(QRectF(x, y, m_width, m_headerHeight), m_style.headerBackground);
        paintRow(painter, m_header.data(), x, y, m_headerHeight, m_style.headerVAlign);
        QList<double> lines{y};
        y += m_headerHeight;
        lines << y;
        for (int r = first; r < last; ++r) {
            paintRow(painter, m_body.data() + qsizetype(r) * m_columns, x, y, m_rowHeights[r],
                     m_style.bodyVAlign);
            y += m_rowHeights[r];
            lines << y;
        }
        paintGrid(painter, x, lines);
        return y - top;
    }

private:
    // Every column gets what it wants when that fits; otherwise columns that
    // want no more than an even share keep it, and the rest share what is left
    // in proportion to their wants. Any width left over is spread the same way.
    static QList<double> fitColumns(const QList<double>& wanted, double width) {
        const qsizetype n = wanted.size();
        if (n == 0) return {};
        const double total = std::accumulate(wanted.begin(), wanted.end(), 0.0);
        QList<double> widths = wanted;
        // When no column wants anything there are no proportions to go by, so the width is split
        // evenly instead of dividing by a zero total.
        if (total <= 0) {
            widths.fill(width / n);
            return widths;
        }
        if (total <= width) {
            // Wants of 20 and 60 in a width of 100 leave 20 over: the first grows by 20 * 20 / 80
            // = 5 to 25, the second by 15 to 75.
            for (double& w : widths)
                w += (width - total) * w / total;
            return widths;
        }
        QList<bool> fixed(n, false);
        double remaining = width;
        qsizetype open = n;
        bool changed = true;
        // Each fixed column takes no more than the share, so the share of those still open can
        // only grow, and another pass may fix more. Wants of 50, 110 and 300 in 300: the share is
        // 100 and fixes 50; then 250 / 2 = 125 fixes 110; the last column gets the remaining 140.
        while (changed && open > 0) {
            changed = false;
            const double share = remaining / open;
            for (qsizetype i = 0; i < n; ++i) {
                if (!fixed[i] && wanted[i] <= share) {
                    fixed[i] = true;
                    remaining -= wanted[i];
                    --open;
                    changed = true;
                }
            }
        }
        double openWanted = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (!fixed[i]) openWanted += wanted[i];
        for (qsizetype i = 0; i < n; ++i)
            if (!fixed[i]) widths[i] = std::max(0.0, remaining) * wanted[i] / openWanted;
        return widths;
    }

    // In the unit of TextStyle::size. A quarter is exact in binary, so repeated subtraction from a
    // size such as 9 reaches 4 without rounding drift.
    static constexpr double kHeaderShrinkStep = 0.25;
    static constexpr double kSmallestHeaderSize = 4;

    // Records the style together with the new cells, because layout compares m_headerStyle.size to
    // decide whether to rebuild. The new cells have no layout until rowHeight gives them one.
    void setHeaderText(const TextStyle& style) {
        m_headerStyle = style;
        m_header.clear();
        m_header.reserve(m_columns);
        for (const QString& cell : m_headerTexts)
            m_header << text(cell, style, m_style.headerAlign);
    }

    // A figure broken over two lines reads as two numbers ("-5" as "-" above
    // "5"): a column narrower than its widest figure or header word takes
    // that width from the columns with more than they need, in proportion to
    // what each can spare. None when they are wider together than the table.
    static std::optional<QList<double>> keptWhole(QList<double> widths, const QList<double>& least) {
        // Widths 30, 70, 100 with least widths 40, 50, 20: 10 is missing and 20 + 80 = 100 can be
        // spared, so each giver loses a tenth of its spare and the result is 40, 68, 92. The sum
        // stays 200.
        double missing = 0;
        double spare = 0;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            if (widths[i] < least[i])
                missing += least[i] - widths[i];
            else
                spare += widths[i] - least[i];
        }
        // Also guards the division below: past these two returns missing is above zero and spare
        // is at least as large.
        if (missing <= 0) return widths;
        if (missing > spare) return std::nullopt;
        for (qsizetype i = 0; i < widths.size(); ++i)
            widths[i] =
                widths[i] < least[i] ? least[i] : widths[i] - (widths[i] - least[i]) * missing / spare;
        return widths;
    }

    // Takes a pointer to the first cell of a row. Though const, it changes the cells by laying
    // them out, at no less than 1 point even where padding uses up the column. The tallest cell
    // sets the row's height.
    double rowHeight(const ElementPtr* cells, double padY) const {
        const double padX = m_style.cellPadding.left() + m_style.cellPadding.right();
        double height = 0;
        for (int c = 0; c < m_columns; ++c)
            height = std::max(height, cells[c]->layout(std::max(1.0, m_columnWidths[c] - padX)));
        return height + padY;
    }

    void paintRow(QPainter& painter, const ElementPtr* cells, double x, double y, double height,
                  VAlign valign) const {
        const double padY = m_style.cellPadding.top() + m_style.cellPadding.bottom();
        for (int c = 0; c < m_columns; ++c) {
            const Element& cell = *cells[c];
            // In a row 30 high with 8 of vertical padding, a cell 10 high moves down (30 - 8 - 10)
            // / 2 = 6. Any other alignment starts at the top padding.
            const double offset = valign == VAlign::center ? (height - padY - cell.height()) / 2 : 0;
            cell.paint(painter, x + m_style.cellPadding.left(), y + m_style.cellPadding.top() + offset);
            x += m_columnWidths[c];
        }
    }

    // Expects at least one entry in rowLines; paintPieces passes the top and the header's lower
    // edge at the least. The vertical rules run only between the first and last entry, so the part
    // of a table on each page gets a closed frame.
    void paintGrid(QPainter& painter, double x, const QList<double>& rowLines) const {
        if (m_style.borderWidth <= 0) return;
        painter.save();
        QPen pen(m_style.borderColor, m_style.borderWidth);
        // Square caps reach half a pen width past the line ends, which fills the outer corners
        // where rules meet.
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        const double bottom = rowLines.last();
        const double top = rowLines.first();
        for (double y : rowLines)
            painter.drawLine(QLineF(x, y, x + m_width, y));
        double left = x;
        painter.drawLine(QLineF(left, top, left, bottom));
        for (double w : m_columnWidths) {
            left += w;
            painter.drawLine(QLineF(left, top, left, bottom));
        }
        painter.restore();
    }

    TableStyle m_style;
    int m_columns;
    QStringList m_headerTexts;
    TextStyle m_headerStyle; // the header's type as last laid out
    QList<ElementPtr> m_header;
    QList<ElementPtr> m_body;     // row after row
    QList<double> m_figureWidths; // the widest figure of each column's cells
    // Padding included. Both fitColumns and keptWhole keep their sum at m_width, so the vertical
    // rules end where the horizontal ones do.
    QList<double> m_columnWidths;
    QList<double> m_rowHeights;
    double m_headerHeight = 0;
    double m_width = 0;
};

// Adds nothing to the child's look; it is a marker that PagedDocument finds by dynamic_cast among
// its own elements, so it has no effect when nested inside another element. A table wrapped in it
// is no longer seen as splittable and is placed whole.
class KeepWithNextElement : public Element {
public:
    explicit KeepWithNextElement(ElementPtr child)
        : m_child(std::move(child)) {}
    double layout(double width) override {
        m_height = m_child->layout(width);
        return m_height;
    }
    double naturalWidth() const override { return m_child->naturalWidth(); }
    void paint(QPainter& painter, double x, double y) const override { m_child->paint(painter, x, y); }

private:
    ElementPtr m_child;
};

class FixedWidthElement : public Element {
public:
    FixedWidthElement(ElementPtr child, double width, Align align)
        : m_child(std::move(child))
        , m_fixed(width)
        , m_align(align) {}
    // Remembers both widths for paint. A width of 280 inside 500 leaves 220: right alignment
    // shifts the child by 220, centre by 110. Inside 200 the child gets 200 and no shift.
    double layout(double width) override {
        m_outer = width;
        m_inner = std::min(m_fixed, width);
        m_height = m_child->layout(m_inner);
        return m_height;
    }
    double naturalWidth() const override { return m_fixed; }
    void paint(QPainter& painter, double x, double y) const override {
        double left = x;
        if (m_align == Align::center) left += (m_outer - m_inner) / 2;
        if (m_align == Align::right) left += m_outer - m_inner;
        m_child->paint(painter, left, y);
    }

private:
    ElementPtr m_child;
    double m_fixed;
    Align m_align;
    double m_outer = 0;
    double m_inner = 0;
};

} // namespace

std::shared_ptr<SplittableElement> table(const QStringList& header, const QList<QStringList>& rows,
                                         const TableStyle& style) {
    return std::make_shared<TableElement>(header, rows, style);
}

ElementPtr keepWithNext(ElementPtr child) {
    return std::make_shared<KeepWithNextElement>(std::move(child));
}

ElementPtr fixedWidth(ElementPtr child, double width, Align align) {
    return std::make_shared<FixedWidthElement>(std::move(child), width, align);
}

ElementPtr summaryBox(const QList<SummaryItem>& items, const SummaryBoxStyle& style) {
    QList<ElementPtr> lines;
    for (const SummaryItem& item : items) {
        switch (item.kind) {
        case SummaryItem::Kind::line:
            lines << row({{text(item.label, item.labelStyle), true},
                          {text(item.value, item.valueStyle, Align::right), false}},
                         8);
            break;
        case SummaryItem::Kind::divider:
            // The gaps above and below share what the 1-point rule leaves of the height: for 14
            // that is 6.5 + 1 + 6.5.
            lines << gap((style.dividerHeight - 1) / 2) << divider(1, style.dividerColor)
                  << gap((style.dividerHeight - 1) / 2);
            break;
        case SummaryItem::Kind::space:
            lines << gap(item.space);
            break;
        }
    }
    // This local hides the function of the same name, hence the qualified pdf::box call below.
    BoxStyle box;
    box.borderWidth = 1;
    box.borderColor = style.borderColor;
    box.radius = style.radius;
    box.padding = QMarginsF(style.padding, style.padding, style.padding, style.padding);
    return fixedWidth(pdf::box(box, column(lines)), style.width, Align::right);
}

// Gives separate elements rather than one block, so the caller can append the content to the same
// list; none of them is marked to stay with the next.
QList<ElementPtr> reportHeading(const QString& title, const QString& subtitle) {
    return {text(title, TextStyle{18, true}), gap(4),
            text(subtitle, TextStyle{10, false, QColor(97, 97, 97)})};
}

// The code brings its own space, so "₦500" becomes "NGN 500". The table and summary box do not
// call this themselves; text has to pass through it before it reaches them.
QString safePdfText(QString text) {
    text.replace(u"\u20A6"_s, u"NGN "_s);
    text.replace(u"\u20AC"_s, u"EUR "_s);
    text.replace(u"\u00A3"_s, u"GBP "_s);
    text.replace(u"\u00A5"_s, u"JPY "_s);
    return text;
}

PagedDocument::PagedDocument(PageOrientation orientation, QMarginsF margins, QList<ElementPtr> elements,
                             QString title)
    : m_pageSize(a4Layout(orientation).fullRectPoints().size())
    , m_margins(margins)
    , m_elements(std::move(elements))
    , m_title(std::move(title))
    , m_orientation(orientation) {
    // On a portrait page 595 wide, side margins of 30 leave 535. The floor of 1 keeps the width
    // positive when the margins use up the page.
    const double width = std::max(1.0, m_pageSize.width() - margins.left() - margins.right());
    const double top = margins.top();
    const double bottom = m_pageSize.height() - margins.bottom();
    // All heights are taken before anything is placed, because heightKeptWith looks ahead to later
    // elements.
    QList<double> heights;
    heights.reserve(m_elements.size());
    for (const ElementPtr& element : m_elements)
        heights << element->layout(width);
    const auto kept = [&](qsizetype i) { return dynamic_cast<KeepWithNextElement*>(m_elements[i].get()); };
    // What must share a page with element i: it, the kept elements after it,
    // and the start of the element that follows them.
    const auto heightKeptWith = [&](qsizetype i) {
        // A kept heading of 20 and a kept gap of 6 before a table with a header of 18 and a first
        // row of 15 need 59 together. An element that is not kept needs only its own height.
        double height = heights[i];
        if (!kept(i)) return height;
        qsizetype next = i + 1;
        for (; next < m_elements.size() && kept(next); ++next)
            height += heights[next];
        if (next == m_elements.size()) return height;
        if (auto* splittable = dynamic_cast<SplittableElement*>(m_elements[next].get()))
            return height + splittable->repeatedHeight() +
                   (splittable->pieceCount() > 0 ? splittable->pieceHeight(0) : 0);
        return height + heights[next];
    };

    // The first page exists from the start, so an empty element list still gives one blank page.
    m_pages.emplaceBack();
    double y = top;
    const auto newPage = [&] {
        m_pages.emplaceBack();
        y = top;
    };
    for (qsizetype i = 0; i < m_elements.size(); ++i) {
        Element* element = m_elements[i].get();
        const double height = heights[i];
        auto* splittable = dynamic_cast<SplittableElement*>(element);
        if (!splittable) {
            const double together = heightKeptWith(i);
            const bool fitsAPage = top + together <= bottom;
            // With the bottom at 800 and y at 760, a heading of 20 fits, but the 59 it needs with
            // its table do not, so it moves on. A chain too tall for an empty page is not moved
            // for its followers' sake, and nothing breaks a page that is still empty.
            if (y > top && (y + height > bottom || (fitsAPage && y + together > bottom))) newPage();
            m_pages.last().append({element, y});
            y += height;
            continue;
        }
        const int count = splittable->pieceCount();
        const double head = splittable->repeatedHeight();
        int next = 0;
        // Runs at least once, so a table without rows still gets a placement for its header.
        do {
            if (next < count && y + head + splittable->pieceHeight(next) > bottom && y > top) newPage();
            // At least one row on each page, so a row taller than a page still moves on.
            int end = next;
            // Each part pays for the repeated header first. With 120 left, a header of 20 and rows
            // of 30, the sums 50, 80 and 110 fit and 140 does not, so three rows go here.
            double used = head;
            while (end < count && (end == next || y + used + splittable->pieceHeight(end) <= bottom)) {
                used += splittable->pieceHeight(end);
                ++end;
            }
            // A first index of 0 or more is what tells paintOn to call paintPieces rather than
            // paint.
            m_pages.last().append({element, y, next, end});
            y += used;
            next = end;
            if (next < count) newPage();
        } while (next < count);
    }
}

QByteArray PagedDocument::toPdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The inner scope destroys the writer before bytes is returned, so nothing is still attached
    // to the buffer's data by then.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // 720 dots per inch is ten per point, so paintOn scales by exactly 10.
        writer.setResolution(720);
        writer.setCreator(u"Quorvane"_s);
        if (!m_title.isEmpty()) writer.setTitle(m_title);
        paintOn(writer);
    }
    return bytes;
}

// The page layout has to be set before the painter starts on the device, or the first page would
// keep the old one.
void PagedDocument::paintOn(QPagedPaintDevice& device) const {
    // A4 as laid out, whatever page the device was set to.
    device.setPageLayout(a4Layout(m_orientation));
    QPainter painter(&device);
    const double scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype p = 0; p < m_pages.size(); ++p) {
        // Starting the painter already opened the first page, so only later ones are asked for.
        if (p > 0) device.newPage();
        for (const Placement& placed : m_pages[p]) {
            // The cast in the other branch holds because only the constructor's splittable branch
            // sets `first`.
            if (placed.first < 0)
                placed.element->paint(painter, m_margins.left(), placed.y);
            else
                static_cast<const SplittableElement*>(placed.element)
                    ->paintPieces(painter, m_margins.left(), placed.y, placed.first, placed.last);
        }
    }
}

} // namespace quorvane::pdf
