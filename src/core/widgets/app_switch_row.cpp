/*
 * Paints an on/off switch by hand and places it at the end of a row with a title and a subtitle.
 * The switch holds the checked state; the row keeps no copy and passes reads, writes and its own
 * clicks on to it. Changes come back through the switch's toggled signal, which the row sends on
 * as its own.
 */
#include "core/widgets/app_switch_row.h"

#include "core/widgets/widget_style.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace quorvane {

AppSwitch::AppSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void AppSwitch::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF outer = QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
    // The 2 px pen is centred on the path, so one pixel of inset keeps the border inside the 52 x
    // 32 area.
    const QRectF track = outer.adjusted(1, 1, -1, -1);
    p.setPen(on ? QPen(Qt::NoPen) : QPen(c.outline, 2));
    p.setBrush(on ? c.primary : c.surfaceContainerHighest);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal diameter = on ? 24 : 16;
    // The thumb sits at the end when on; the end is the left in right-to-left.
    const bool atRight = on != (layoutDirection() == Qt::RightToLeft);
    // The thumb's centre stays half the height away from the end. In left-to-right, with the area
    // spanning x 4 to 56, that gives 20 when off and 40 when on.
    const qreal cx = atRight ? outer.right() - outer.height() / 2.0 : outer.left() + outer.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? c.onPrimary : c.outline);
    if (!isEnabled()) p.setOpacity(0.38);
    p.drawEllipse(QPointF(cx, outer.center().y()), diameter / 2, diameter / 2);
    if (m_focusRing && hasFocus()) {
        // Clear of the track, which is itself in the primary colour when on.
        p.setOpacity(1);
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        // Drawn 2 px wide, this ring covers 0.5 to 2.5 px from the widget's edge. That fits in the
        // 4 px of kRingRoom and leaves 1.5 px clear before the track.
        const QRectF ring = outer.adjusted(-2.5, -2.5, 2.5, 2.5);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

void AppSwitch::focusInEvent(QFocusEvent* event) {
    m_focusRing = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void AppSwitch::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QAbstractButton::focusOutEvent(event);
}

AppSwitchRow::AppSwitchRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(subtitle, this))
    , m_switch(new AppSwitch(this)) {
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    // A hidden label takes no room in the layout, so a row without a subtitle has no blank second
    // line.
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_switch->setObjectName(QStringLiteral("appSwitch"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    layout->setSpacing(AppSpacing::lg);
    layout->addLayout(texts, 1);
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    // Clicks and setChecked() both end here; setting the value the switch already has emits
    // nothing.
    connect(m_switch, &QAbstractButton::toggled, this, &AppSwitchRow::toggled);
    restyle();
}

void AppSwitchRow::setTexts(const QString& title, const QString& subtitle) {
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

bool AppSwitchRow::isChecked() const {
    return m_switch->isChecked();
}

void AppSwitchRow::setChecked(bool checked) {
    m_switch->setChecked(checked);
}

// A click on the switch is accepted there and does not arrive here, so it is not toggled twice.
// Releasing outside the row leaves the state as it was.
void AppSwitchRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        m_switch->toggle();
}

void AppSwitchRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void AppSwitchRow::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
}

} // namespace quorvane

#include "moc_app_switch_row.cpp"
