/*
 * Paints a push button whose frame comes from the theme's style sheet, and adds a busy ring, a
 * focus ring and an icon on either side of the text. The setters store a flag and ask for a
 * repaint; paintEvent then leaves a plain text button to the style, or hands one with an icon or a
 * ring to paintContent. The focus handlers decide whether the focus ring may show, and it is drawn
 * last, over either result. setBusy owns the start and stop of the animation, and paintContent
 * only reads its value.
 */
#include "core/widgets/app_button.h"

#include "core/widgets/app_animation.h"
#include "core/widgets/widget_style.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quorvane {

namespace {
constexpr std::chrono::milliseconds kTurn{900};
constexpr int kSpinnerSize = 20;

const char* variantName(AppButton::Variant variant) {
    switch (variant) {
    case AppButton::Variant::filled:
        return "filled";
    case AppButton::Variant::tonal:
        return "tonal";
    case AppButton::Variant::outlined:
        return "outlined";
    case AppButton::Variant::text:
        return "text";
    }
    // Reached only by a value outside the enum. With no default label above, a compiler can warn
    // when a new variant is left out.
    return "filled";
}

// Hands back a reference into the given theme, so the result must not be kept longer than that
// theme.
const AppButtonStyle& buttonStyle(const AppThemeData& theme, AppButton::Variant variant) {
    switch (variant) {
    case AppButton::Variant::filled:
        return theme.filledButton;
    case AppButton::Variant::tonal:
        return theme.tonalButton;
    case AppButton::Variant::outlined:
        return theme.outlinedButton;
    case AppButton::Variant::text:
        return theme.textButton;
    }
    return theme.filledButton;
}
} // namespace

AppButton::AppButton(const QString& text, Variant variant, QWidget* parent)
    : QPushButton(text, parent)
    , m_variant(variant) {
    // Set before the button is first polished, so the style sheet sees it without the repolish
    // that setTone needs.
    setProperty("appVariant", QString::fromLatin1(variantName(variant)));
    setMinimumSize(buttonStyle(appTheme(), variant).minimumSize);
    setCursor(Qt::PointingHandCursor);
    setFont(appTheme().text(AppTextStyle::labelLarge).font());
}

void AppButton::setTone(Tone tone) {
    if (tone == m_tone) return;
    m_tone = tone;
    setProperty("appTone", tone == Tone::error ? QStringLiteral("error") : QString());
    // The style sheet matches the property only after a repolish.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void AppButton::setBusy(bool busy) {
    // A repeated call with the same value must not start the ring again from its beginning.
    if (busy == m_busy) return;
    m_busy = busy;
    // Made on the first busy spell and kept for later ones; the button is its parent and deletes
    // it. m_busy is thus never true without m_spin, which paintContent relies on when it reads the
    // value unchecked.
    if (busy && !m_spin) {
        m_spin = new AppAnimation(kTurn, this);
        m_spin->setLooping(true);
        // The ring turns only while it can be seen.
        m_spin->setView(this);
        connect(m_spin, &AppAnimation::valueChanged, this, [this] { update(); });
    }
    if (busy)
        m_spin->start();
    else if (m_spin)
        m_spin->stop();
    update();
}

void AppButton::setIconAfterText(bool after) {
    m_iconAfterText = after;
    update();
}

QSize AppButton::sizeHint() const {
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + AppSpacing::sm;
    // The last pixel matches the slack in paintContent: at this width, with the icon and its gap
    // taken off, exactly the text's advance plus one is left.
    const int needed = 2 * AppSpacing::lg + iconRoom + fontMetrics().horizontalAdvance(text()) + 1;
    const QSize base = QPushButton::sizeHint();
    return {std::max(base.width(), needed), base.height()};
}

void AppButton::paintEvent(QPaintEvent*) {
    if (icon().isNull() && !m_busy) {
        // As QPushButton paints itself, but the ring below marks focus
        // instead of the style's dotted frame.
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_HasFocus;
        p.drawControl(QStyle::CE_PushButton, option);
    } else {
        QStylePainter p(this);
        paintContent(p);
    }
    // The painters above ended with their blocks; two painters must not be active on one widget at
    // once.
    if (m_focusRing && hasFocus()) {
        QPainter p(this);
        paintFocusRing(p);
    }
}

// The style's own icon placement breaks in right-to-left, so the icon and
// text are drawn here as one centred pair.
void AppButton::paintContent(QStylePainter& p) {
    // The label and icon are taken out of the option before the style draws it, so the style
    // paints the frame alone and neither appears twice.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    const QIcon glyph = option.icon;
    option.text.clear();
    option.icon = QIcon();
    // The ring below marks focus; the style's dotted frame would sit inside it.
    option.state &= ~QStyle::State_HasFocus;
    p.drawControl(QStyle::CE_PushButton, option);

    const QFontMetrics metrics(font());
    const bool hasGlyph = m_busy || !glyph.isNull();
    // A busy button with an icon gives the ring the icon's width, so the text does not shift;
    // without an icon the ring is 20 pixels.
    const int iconSide = !hasGlyph ? 0 : glyph.isNull() ? kSpinnerSize : iconSize().width();
    const int gap = hasGlyph && !label.isEmpty() ? AppSpacing::sm : 0;
    const int room = std::max(0, width() - 2 * AppSpacing::lg);
    // A pixel of slack: the advance is rounded, and a full-width text must not elide.
    const int textWidth =
        label.isEmpty() ? 0
                        : std::min(metrics.horizontalAdvance(label) + 1, std::max(0, room - iconSide - gap));
    // For a width of 120, an icon of 18, a gap of 8 and a text of 50, the pair is 76 wide and
    // starts at 22; with the icon on the left, the text starts at 48.
    const int left = (width() - (iconSide + gap + textWidth)) / 2;
    // Icon first in left-to-right compares false with false and gives left; icon after the text in
    // right-to-left compares true with true and gives left too. The two mixed cases put it on the
    // right.
    const bool iconOnLeft = m_iconAfterText == (layoutDirection() == Qt::RightToLeft);
    const QRect iconRect(iconOnLeft ? left : left + textWidth + gap, (height() - iconSide) / 2, iconSide,
                         iconSide);
    const QRect textRect(iconOnLeft ? left + iconSide + gap : left, 0, textWidth, height());
    const QColor ink =
        option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (m_busy) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc = QRectF(iconRect).adjusted(2, 2, -2, -2);
        // Angles are in sixteenths of a degree and grow counter-clockwise from three o'clock, so
        // the minus sign turns the ring clockwise. A value of 0.25 gives -1440, a start at six
        // o'clock; the arc spans three quarters of the circle.
        p.drawArc(arc, int(-m_spin->value() * 360 * 16), 270 * 16);
        p.restore();
    } else if (!glyph.isNull()) {
        glyph.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    if (textWidth > 0) {
        p.setPen(ink);
        p.drawText(textRect, int(Qt::AlignCenter),
                   metrics.elidedText(label, Qt::ElideRight, textRect.width()));
    }
}

void AppButton::paintFocusRing(QPainter& p) {
    const AppThemeData& theme = appTheme();
    const int radius = buttonStyle(theme, m_variant).radius;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // In the colour of the text, which reads on whatever the button sits on;
    // on a filled button the ring sits inside its edge.
    p.setPen(QPen(palette().color(QPalette::ButtonText), 2));
    const int inset = m_variant == Variant::filled ? 3 : 1;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}

void AppButton::keyPressEvent(QKeyEvent* event) {
    // Clicks on the press, not on the release as Space does. The event stays accepted, so it does
    // not go on to the parent.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void AppButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    m_focusRing = !isPointerFocus(event->reason());
    update();
}

void AppButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    m_focusRing = false;
    update();
}

} // namespace quorvane

#include "moc_app_button.cpp"
