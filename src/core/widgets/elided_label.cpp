#include "core/widgets/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace quorvane {

void drawElidedLine(QPainter& painter, const QRect& box, Qt::Alignment alignment, const QString& text) {
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    painter.save();
    painter.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter.drawText(box, int(alignment | Qt::AlignAbsolute), shown);
    painter.restore();
}

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setForegroundRole(QPalette::WindowText);
}

QSize ElidedLabel::minimumSizeHint() const {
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
