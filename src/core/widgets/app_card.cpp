#include "core/widgets/app_card.h"

#include "core/widgets/widget_style.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace quorvane {

AppCard::AppCard(QWidget* parent)
    : QWidget(parent) {
    setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
}

void AppCard::paintEvent(QPaintEvent* event) {
    const AppCardStyle& card = appTheme().card;
    QPainter painter(this);
    // A strip away from the outline and the round corners (under a toast or
    // a sheet coming in) is the card's colour alone; the whole outline is
    // not worth drawing again for it.
    const int edge = int(std::ceil(card.borderWidth)) + 1;
    const int corner = card.radius + edge;
    const QRect dirty = event->rect();
    if (rect().adjusted(corner, edge, -corner, -edge).contains(dirty) ||
        rect().adjusted(edge, corner, -edge, -corner).contains(dirty)) {
        painter.fillRect(dirty, card.color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(card.borderColor, card.borderWidth));
    painter.setBrush(card.color);
    const qreal half = card.borderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), card.radius, card.radius);
}

} // namespace quorvane

#include "moc_app_card.cpp"
