#pragma once

#include <QLabel>

class QPainter;

namespace quorvane {

// Draws text on one line of box at the given left or right, cut with an
// ellipsis at the text's own end: a Latin name on a right-to-left page ends
// on the right, as it reads.
void drawElidedLine(QPainter& painter, const QRect& box, Qt::Alignment alignment, const QString& text);

// A name on up to two lines: as many words as fit on the first line (the
// first word cut if it alone is too wide), the rest on a second line of the
// same height below it, cut with an ellipsis. Each line reads as
// drawElidedLine draws it.
void drawTwoElidedLines(QPainter& painter, const QRect& firstLine, Qt::Alignment alignment,
                        const QString& text);

// One line of plain text, cut with an ellipsis when it does not fit; text()
// stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
