/*
 * Draws text that is cut with an ellipsis when it is wider than its box, on one line or two, and
 * offers a label that paints itself this way. The painter's font has to be set beforehand, because
 * the measuring uses it.
 */
#include "core/widgets/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace quorvane {

void drawElidedLine(QPainter& painter, const QRect& box, Qt::Alignment alignment, const QString& text) {
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    painter.save();
    // The direction comes from the text, not the page. AlignAbsolute below keeps it from flipping
    // the alignment.
    painter.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter.drawText(box, int(alignment | Qt::AlignAbsolute), shown);
    painter.restore();
}

void drawTwoElidedLines(QPainter& painter, const QRect& firstLine, Qt::Alignment alignment,
                        const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const QStringList words = text.split(u' ');
    QString first;
    qsizetype used = 0;
    for (; used < words.size(); ++used) {
        const QString trial = first.isEmpty() ? words[used] : first + u' ' + words[used];
        // The first word is taken even if it is too wide and is then elided. With a width of 100,
        // words of 40, 50 and 30 and spaces of 5, the first line holds two words (95) and the
        // third moves down.
        if (metrics.horizontalAdvance(trial) > firstLine.width() && !first.isEmpty()) break;
        first = trial;
    }
    drawElidedLine(painter, firstLine, alignment, first);
    const QString rest = words.mid(used).join(u' ');
    if (!rest.isEmpty())
        drawElidedLine(painter, firstLine.translated(0, firstLine.height()), alignment, rest);
}

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setForegroundRole(QPalette::WindowText);
}

QSize ElidedLabel::minimumSizeHint() const {
    // With no minimum width a layout can make the label narrower than its text.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    drawElidedLine(painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), text());
}

} // namespace quorvane

#include "moc_elided_label.cpp"
