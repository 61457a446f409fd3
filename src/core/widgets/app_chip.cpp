/*
 * Draws a checkable chip that widens to make room for a check mark while it is on. Toggling
 * changes the size hint and so asks the layout for a new one, and paintEvent sets aside the same
 * room for the mark as sizeHint counts. Positions are worked out left to right and mirrored just
 * before drawing.
 */
#include "core/widgets/app_chip.h"

#include "core/widgets/widget_style.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace quorvane {

namespace {
constexpr int kHeight = 32;
constexpr int kPadding = 12;
constexpr int kCheck = 18;
} // namespace

AppChip::AppChip(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(appTheme().text(AppTextStyle::labelLarge).font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size policy is fixed, so the chip gets its wider or narrower place only when the layout
    // reads the hint again.
    connect(this, &QAbstractButton::toggled, this, [this] { updateGeometry(); });
}

QSize AppChip::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A larger font (or a taller script) grows the chip rather than cutting its letters.
    const int height = std::max(kHeight, fontMetrics().height() + AppSpacing::md);
    // With a text of 50 and a gap of 8, the chip is 74 wide when off and 100 when on.
    return {kPadding * 2 + textWidth + (isChecked() ? kCheck + AppSpacing::sm : 0), height};
}

void AppChip::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel outline covers whole pixels instead of blurring over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    p.setPen(on ? Qt::NoPen : QPen(c.outline, 1));
    QColor fill = on ? c.secondaryContainer : QColor(Qt::transparent);
    if (underMouse() || isDown()) fill = on ? fill.darker(105) : withOpacity(c.onSurfaceVariant, 0.08);
    p.setBrush(fill);
    p.drawRoundedRect(box, theme.chipRadius, theme.chipRadius);
    if (m_focusRing) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), theme.chipRadius, theme.chipRadius);
    }

    const QColor foreground = on ? c.onSecondaryContainer : c.onSurfaceVariant;
    QRect content = rect().adjusted(kPadding, 0, -kPadding, 0);
    if (on) {
        QRect check(0, (height() - kCheck) / 2, kCheck, kCheck);
        check.moveLeft(content.left());
        // In a chip 100 wide the mark starts at 12; in right-to-left it is mirrored to start at
        // 70.
        paintAppIcon(p, QStyle::visualRect(layoutDirection(), rect(), check), AppIconKind::check, foreground);
        // The text is centred in what the mark leaves free, not in the whole chip, so the two do
        // not overlap.
        content.setLeft(content.left() + kCheck + AppSpacing::sm);
    }
    p.setPen(isEnabled() ? foreground : withOpacity(c.onSurface, 0.38));
    p.drawText(QStyle::visualRect(layoutDirection(), rect(), content), Qt::AlignCenter, text());
}

void AppChip::focusInEvent(QFocusEvent* event) {
    // Set before the base handler, whose repaint then already sees the new value.
    m_focusRing = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void AppChip::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace quorvane

#include "moc_app_chip.cpp"
