/*
 * Paints a kitchen status as a rounded pill, with text, colour and icon all chosen from the
 * normalised status. The size hint and the painting measure the same bold label font and the same
 * side margins, so their numbers must change together. A language or direction change renews the
 * accessible name, the size and the picture.
 */
#include "features/restaurant/kitchen/presentation/kitchen_status_badge.h"

#include "core/theme/kitchen_status_colors.h"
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

// The last return takes completed and whatever else matches no earlier case, so a look is found
// for each string.
StatusLook lookOf(const QString& status, const AppThemeData& theme) {
    if (status == KitchenItemStatus::statusNew) return {theme.colors.primary, AppIconKind::add};
    if (status == KitchenItemStatus::preparing)
        return {KitchenStatusColors::preparing, AppIconKind::kitchenPot};
    if (status == KitchenItemStatus::ready) return {KitchenStatusColors::ready, AppIconKind::roomService};
    return {theme.colors.outline, AppIconKind::checkCircle};
}

constexpr int kIconSize = 14;

} // namespace

// The status is normalised once here, so the text and the look compare the same value. It has to
// be set before the body runs, because the accessible name is built from it.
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
    // Compact width is the text plus 7 on each side. The full form adds 9 on each side, the 14
    // pixel icon and a gap of 4, so a 50 pixel text needs 64 compact or 86 full.
    return {textWidth + (m_compact ? 14 : 18 + kIconSize + 4), m_compact ? 20 : 26};
}

void KitchenStatusBadge::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const StatusLook look = lookOf(m_status, theme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 pixel border on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = look.color;
    fill.setAlphaF(0.12f);
    QColor border = look.color;
    border.setAlphaF(0.35f);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QFont bold = font();
    bold.setPixelSize(theme.text(AppTextStyle::labelSmall).pixelSize);
    bold.setBold(true);
    p.setFont(bold);
    const int side = m_compact ? 7 : 9;
    QRect content = rect().adjusted(side, 0, -side, 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (!m_compact) {
        // Centres the icon vertically: at the hinted height of 26 it starts at 6.
        const int y = (height() - kIconSize) / 2;
        const QRectF icon(rtl ? content.right() - kIconSize : content.left(), y, kIconSize, kIconSize);
        paintAppIcon(p, icon, look.icon, look.color, layoutDirection());
        // The text area gives up the icon and its gap on the side where the icon was drawn, the
        // right one in a right-to-left layout.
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
        // The translated text can have another width, so the layout must ask for the size hint
        // again.
        updateGeometry();
        update();
    }
}

} // namespace quorvane

#include "moc_kitchen_status_badge.cpp"
