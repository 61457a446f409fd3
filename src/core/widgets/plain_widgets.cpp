/*
 * Builds plain-text labels, pins their text to the reading side and empties layouts that are about
 * to be rebuilt.
 */
#include "core/widgets/plain_widgets.h"

#include <QLabel>
#include <QLayout>

namespace quorvane {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void alignToReadingStart(QLabel* label) {
    const Qt::Alignment side = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute stops Qt mirroring the side a second time; the label's vertical alignment is
    // kept.
    label->setAlignment(side | Qt::AlignAbsolute | (label->alignment() & Qt::AlignVertical_Mask));
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inner = item->layout()) clearLayout(inner);
        // takeAt handed the item over, so it has to be freed here.
        delete item;
    }
}

} // namespace quorvane
