/*
 * Paints a checkable button as a rounded box with an optional icon, mirrored in right-to-left
 * layouts. The size hint and the painter must agree on the same measures, 14 pixels of padding per
 * side and 22 for the icon with its gap, or the label is cut.
 */
#include "shared/widgets/list_chip.h"

#include "core/widgets/widget_style.h"

#include <QPainter>

#include <algorithm>

namespace quorvane {

ListChip::ListChip(const QString& text, std::optional<AppIconKind> icon, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon) {
    setText(text);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    // Chip rows scroll or wrap; a squeezed chip would cut its label.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ListChip::sizeHint() const {
    // Measured in bold even while unselected, so toggling a chip does not change its width and
    // push its neighbours.
    QFont bold = font();
    bold.setBold(true);
    // A 50-pixel label with an icon asks for 50 + 28 + 22 = 100 pixels.
    const QFontMetrics metrics(bold);
    // A larger font (or a taller script) grows the chip rather than cutting its letters.
    return {metrics.horizontalAdvance(text()) + 28 + (m_icon ? 22 : 0), std::max(36, metrics.height() + 12)};
}

void ListChip::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts the 1-pixel outline on whole pixels and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    p.setPen(on ? QPen(Qt::NoPen) : QPen(theme.colors.outline, 1));
    p.setBrush(on ? theme.colors.primary : QColor(Qt::transparent));
    p.drawRoundedRect(box, theme.chipRadius, theme.chipRadius);
    if (hasFocus()) {
        p.setPen(QPen(on ? theme.colors.onSurface : theme.colors.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), theme.chipRadius, theme.chipRadius);
    }
    const QColor ink = on ? theme.colors.onPrimary : theme.colors.onSurface;
    QRect area = rect().adjusted(14, 0, -14, 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (m_icon) {
        const QRect iconRect = rtl ? QRect(area.right() - 16, (height() - 16) / 2, 16, 16)
                                   : QRect(area.left(), (height() - 16) / 2, 16, 16);
        paintAppIcon(p, iconRect, *m_icon, ink);
        area = rtl ? area.adjusted(0, 0, -22, 0) : area.adjusted(22, 0, 0, 0);
    }
    QFont f = font();
    f.setBold(on);
    p.setFont(f);
    p.setPen(ink);
    // The side is already chosen from rtl; without AlignAbsolute Qt would swap left and right once
    // more.
    p.drawText(area, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, text());
}

} // namespace quorvane

#include "moc_list_chip.cpp"
