/*
 * Draws the role tiles of the staff form and reports taps on them. The picker builds one tile for
 * each role the edition offers and passes a click on as roleTapped, without changing the choice
 * itself. The owner answers with setChosen, which reaches the tiles; a tile whose checked state
 * differs moves its emphasis between 0 and 1, animated while it is visible. Painting mixes the
 * plain and chosen colours by that value. The labels follow the locale and are set again when it
 * changes.
 */
#include "features/staff/presentation/staff_role_picker.h"

#include "core/widgets/app_flow_layout.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

#include <memory>
#include <vector>

namespace quorvane {

namespace {

constexpr int kGap = 8;
constexpr int kVerticalPadding = 12;
constexpr int kHorizontalPadding = 8;
constexpr int kIconSize = 22;
constexpr int kIconLabelGap = 6;
constexpr int kRadius = 14;
constexpr int kAnimationMs = 180;

// Mixes channel by channel, alpha included: t = 0 gives from, t = 1 gives to, and a channel going
// from 0.2 to 0.6 is 0.4 at t = 0.5. Keep t within 0 to 1 so that the channels stay in QColor's
// range.
QColor blend(const QColor& from, const QColor& to, qreal t) {
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

AppTextStyleSpec labelStyle(bool chosen) {
    AppTextStyleSpec style = appTheme().text(AppTextStyle::labelLarge);
    style.weight = chosen ? 700 : 500;
    return style;
}

} // namespace

StaffRoleTile::StaffRoleTile(StaffRoleOption option, QWidget* parent)
    : QAbstractButton(parent)
    , m_option(option)
    , m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("staffRoleTile_%1").arg(staffRoleName(option.role)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // setChecked does nothing on a button that is not checkable, so setChosen depends on this.
    setCheckable(true);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_emphasis = value.toReal();
        update();
    });
}

void StaffRoleTile::setChosen(bool chosen) {
    if (chosen == isChecked()) return;
    setChecked(chosen);
    m_animation->stop();
    // A hidden tile jumps to its end state, so a form still being built opens with the right tile
    // coloured and no fade.
    if (!isVisible()) {
        m_emphasis = chosen ? 1 : 0;
        update();
        return;
    }
    // Starting from the present value lets a choice reversed halfway, say at 0.6, fade back from
    // 0.6 without a jump.
    m_animation->setStartValue(m_emphasis);
    m_animation->setEndValue(chosen ? 1.0 : 0.0);
    m_animation->start();
}

QSize StaffRoleTile::sizeHint() const {
    // Measured with the chosen style. The fixed parts add up to 12 + 22 + 6 + 12 = 52, so a 20 px
    // line gives a tile 72 px high.
    const int label = labelStyle(true).lineHeight;
    return {kWidth, kVerticalPadding + kIconSize + kIconLabelGap + label + kVerticalPadding};
}

void StaffRoleTile::paintEvent(QPaintEvent*) {
    const AppColorScheme& colors = appTheme().colors;
    const qreal t = m_emphasis;
    const QColor fill = blend(withOpacity(colors.surfaceContainerHighest, 0.6), colors.primaryContainer, t);
    const QColor border = blend(withOpacity(colors.outlineVariant, 0.5), withOpacity(colors.primary, 0.5), t);
    const QColor content = blend(colors.onSurfaceVariant, colors.primary, t);
    const qreal borderWidth = 1 + 0.5 * t;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so the rectangle shrinks by half the border, 0.75 px at the
    // full width of 1.5; otherwise the outer half would be cut off at the widget's edge.
    const qreal half = borderWidth / 2;
    p.setPen(QPen(border, borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
    if (m_focusRing && hasFocus()) {
        // Inside the border, which is already in the primary colour on the chosen tile.
        constexpr qreal inset = 4;
        p.setPen(QPen(colors.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius - inset,
                          kRadius - inset);
    }

    const QRectF icon((width() - kIconSize) / 2.0, kVerticalPadding, kIconSize, kIconSize);
    paintAppIcon(p, icon, m_option.icon, content);

    // The weight changes at once with the checked state, while the colours follow the animation.
    const AppTextStyleSpec style = labelStyle(isChecked());
    p.setFont(style.font());
    p.setPen(content);
    const QRect label(kHorizontalPadding, kVerticalPadding + kIconSize + kIconLabelGap,
                      width() - 2 * kHorizontalPadding, style.lineHeight);
    p.drawText(label, Qt::AlignCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

void StaffRoleTile::focusInEvent(QFocusEvent* event) {
    // The focus reason comes only with this event, so the answer is kept for paintEvent.
    m_focusRing = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void StaffRoleTile::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QAbstractButton::focusOutEvent(event);
}

StaffRolePicker::StaffRolePicker(AppFlavor flavor, StaffRole chosen, QWidget* parent)
    : QWidget(parent)
    , m_chosen(chosen) {
    setObjectName(QStringLiteral("staffRolePicker"));
    auto* flow = new AppFlowLayout(this, kGap);
    for (const StaffRoleOption& option : staffRoleOptions(flavor)) {
        auto* tile = new StaffRoleTile(option, this);
        tile->setChosen(option.role == chosen);
        connect(tile, &QAbstractButton::clicked, this, [this, role = option.role] { emit roleTapped(role); });
        flow->addWidget(tile);
        m_tiles.append(tile);
    }
    retranslate();
}

void StaffRolePicker::setChosen(StaffRole role) {
    m_chosen = role;
    for (StaffRoleTile* tile : m_tiles)
        tile->setChosen(tile->role() == role);
}

void StaffRolePicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) retranslate();
    // The direction decides where the tiles go, so the layout has to drop its cached geometry.
    if (event->type() == QEvent::LayoutDirectionChange && layout()) layout()->invalidate();
}

void StaffRolePicker::retranslate() {
    const AppLocalizations texts = textsFor(this);
    for (StaffRoleTile* tile : m_tiles)
        tile->setText(staffRoleLabel(tile->role(), texts));
}

} // namespace quorvane

#include "moc_staff_role_picker.cpp"
