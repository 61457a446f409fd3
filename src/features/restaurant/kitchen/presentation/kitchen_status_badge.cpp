#include "features/restaurant/kitchen/presentation/kitchen_status_badge.h"

#include "core/widgets/widget_style.h"
#include "features/restaurant/kitchen/domain/kitchen_item_status.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QPainter>

namespace quorvane {

namespace {

struct StatusLook {
    QColor color;
    AppIconKind icon;
};

StatusLook lookOf(const QString& status, const AppThemeData& theme) {
    if (status == KitchenItemStatus::statusNew) return {theme.colors.primary, AppIconKind::roomService};
    if (status == KitchenItemStatus::preparing) return {AppStatusColors::warning, AppIconKind::kitchenPot};
    if (status == KitchenItemStatus::ready) return {AppStatusColors::success, AppIconKind::checkCircle};
    return {theme.colors.onSurfaceVariant, AppIconKind::check};
}

constexpr int kIconSize = 14;

} // namespace

KitchenStatusBadge::KitchenStatusBadge(const QString& status, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_status(KitchenItemStatus::normalize(status))
    , m_compact(compact) {
    setObjectName(QStringLiteral("kitchenStatusBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString KitchenStatusBadge::text() const {
    const AppLocalizations texts = textsFor(this);
    if (m_status == KitchenItemStatus::statusNew) return texts.kitchenStatusNew();
    if (m_status == KitchenItemStatus::preparing) return texts.kitchenStatusPreparing();
    if (m_status == KitchenItemStatus::ready) return texts.kitchenStatusReady();
    return texts.kitchenStatusCompleted();
}

QSize KitchenStatusBadge::sizeHint() const {
    QFont bold = font();
    bold.setPixelSize(appTheme().text(AppTextStyle::labelSmall).pixelSize);
    bold.setBold(true);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    return {textWidth + (m_compact ? 16 : 16 + kIconSize + 4), m_compact ? 20 : 24};
}

void KitchenStatusBadge::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const StatusLook look = lookOf(m_status, theme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = look.color;
    fill.setAlphaF(theme.isDark() ? 0.24f : 0.14f);
    p.setPen(QPen(look.color, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QFont bold = font();
    bold.setPixelSize(theme.text(AppTextStyle::labelSmall).pixelSize);
    bold.setBold(true);
    p.setFont(bold);
    QRect content = rect().adjusted(8, 0, -8, 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (!m_compact) {
        const int y = (height() - kIconSize) / 2;
        const QRectF icon(rtl ? content.right() - kIconSize : content.left(), y, kIconSize, kIconSize);
        paintAppIcon(p, icon, look.icon, look.color, layoutDirection());
        if (rtl)
            content.setRight(content.right() - kIconSize - 4);
        else
            content.setLeft(content.left() + kIconSize + 4);
    }
    p.setPen(look.color);
    p.drawText(content, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
}

void KitchenStatusBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        setAccessibleName(text());
        updateGeometry();
        update();
    }
}

} // namespace quorvane
