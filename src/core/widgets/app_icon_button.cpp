/*
 * Paints a round, flat button in layers: a tint while hovered or pressed, the focus ring, then the
 * glyph. The colour is a function of the theme, called on each paint, so no resolved colour is
 * stored. The focus events decide whether the ring shows and paintEvent only reads the flag.
 */
#include "core/widgets/app_icon_button.h"

#include <QKeyEvent>
#include <QPainter>

namespace quorvane {

AppIconButton::AppIconButton(AppIconKind kind, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_color([](const AppThemeData& theme) { return theme.colors.onSurface; }) {
    setFixedSize(kDefaultSize, kDefaultSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void AppIconButton::setKind(AppIconKind kind) {
    m_kind = kind;
    update();
}

void AppIconButton::setColor(ThemeColor color) {
    m_color = std::move(color);
    update();
}

void AppIconButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

QSize AppIconButton::sizeHint() const {
    return {kDefaultSize, kDefaultSize};
}

void AppIconButton::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = m_color(theme);
    // A disabled button ignores the colour set by setColor.
    if (!isEnabled()) ink = withOpacity(theme.colors.onSurface, 0.38);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The state layer of the glyph's own colour.
    const qreal layer = !isEnabled() ? 0 : isDown() ? 0.12 : underMouse() ? 0.08 : 0;
    if (layer > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(ink, layer));
        p.drawEllipse(circle);
    }
    if (m_focusRing) {
        p.setPen(QPen(theme.colors.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
    // The glyph takes half the width, up to 24: a 48-pixel button gets 24 and a 32-pixel one gets
    // 16.
    const qreal glyph = std::min(24.0, width() / 2.0);
    paintAppIcon(p, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), m_kind, ink,
                 layoutDirection());
}

void AppIconButton::keyPressEvent(QKeyEvent* event) {
    // Repeats from a held key go to the base class, so holding Enter does not click again and
    // again.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AppIconButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // A click also gives focus, but the ring is kept for focus that did not come from the pointer.
    m_focusRing = !isPointerFocus(event->reason());
    update();
}

void AppIconButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    m_focusRing = false;
    update();
}

} // namespace quorvane

#include "moc_app_icon_button.cpp"
