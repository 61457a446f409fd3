#include "core/widgets/app_card.h"

#include "core/widgets/widget_style.h"

#include <QPainter>

namespace quorvane {

AppCard::AppCard(QWidget* parent)
    : QWidget(parent) {
    setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
}

void AppCard::paintEvent(QPaintEvent*) {
    const AppCardStyle& card = appTheme().card;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(card.borderColor, card.borderWidth));
    painter.setBrush(card.color);
    const qreal half = card.borderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), card.radius, card.radius);
}

} // namespace quorvane

#include "moc_app_card.cpp"
