/*
 * Builds a card from a horizontal row of a leading widget, two stacked text lines and any trailing
 * widgets, and runs a callback when it is clicked. The row has fixed margins of its own, while the
 * card's outer margins are worked out again on each resize from the height the row leaves over.
 */
#include "core/widgets/app_row_card.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvane {

AppRowCard::AppRowCard(QWidget* leading, const QString& title, const QString& detail,
                       std::function<void()> onTap, QWidget* parent)
    : AppCard(parent)
    , m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 8, 4, 8);
    m_row->setSpacing(12);
    // The leading widget must not be null; the card takes it over as a child.
    leading->setParent(this);
    m_row->addWidget(leading);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    const AppThemeData& theme = appTheme();
    m_title = new ElidedLabel(this);
    m_title->setText(title);
    QFont bold = theme.text(AppTextStyle::titleMedium).font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_detail = new ElidedLabel(this);
    m_detail->setText(detail);
    styleLabel(m_detail, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    lines->addWidget(m_title);
    lines->addWidget(m_detail);
    // Only the text lines stretch, so trailing widgets stay at the end in the order they were
    // added.
    m_row->addLayout(lines, 1);
}

void AppRowCard::addTrailing(QWidget* widget) {
    widget->setParent(this);
    m_row->addWidget(widget);
}

void AppRowCard::resizeEvent(QResizeEvent* event) {
    // Held lower than its natural height (a tile of a grid), the card gives
    // up its own padding before its lines lose the bottoms of g, p and y.
    const int spare = std::max(0, height() - m_row->sizeHint().height());
    // A row that wants 56 in a card 64 high leaves 8 to spare, so at most 4 goes above and below;
    // with nothing to spare the padding is 0.
    const int padding = std::min(AppSpacing::lg, spare / 2);
    const QMargins margins(AppSpacing::lg, padding, AppSpacing::lg, padding);
    if (contentsMargins() != margins) setContentsMargins(margins);
    AppCard::resizeEvent(event);
}

void AppRowCard::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the card and released outside does not count as a tap, and an
    // empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

} // namespace quorvane

#include "moc_app_row_card.cpp"
