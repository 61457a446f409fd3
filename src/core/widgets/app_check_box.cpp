/*
 * Draws a themed check box and builds a list row around one. The row keeps no checked state of its
 * own: a click on the row toggles the box, and the box's toggled signal is passed on as the row's,
 * so both ways of ticking reach listeners alike. setCheckedQuietly blocks that signal at the box.
 * Colours are read from the theme at each paint, while the row's labels are styled up front and
 * again when the palette changes.
 */
#include "core/widgets/app_check_box.h"

#include "core/widgets/app_icons.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvane {

AppCheckBox::AppCheckBox(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void AppCheckBox::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.38);
    const qreal side = 18;
    // Centred in the touch area: at 40 pixels a side, the square runs from 11 to 29 both ways.
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(box, 3, 3);
        QPainterPath tick;
        // The tick's points are offsets from the square's edges. With the square at 11 to 29 they
        // are (15, 20), (18.5, 24) and (25.5, 16).
        tick.moveTo(box.left() + 4, box.center().y());
        tick.lineTo(box.left() + 7.5, box.bottom() - 5);
        tick.lineTo(box.right() - 3.5, box.top() + 5);
        p.setPen(QPen(c.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(c.onSurfaceVariant, 2));
        p.setBrush(Qt::NoBrush);
        // Half of the 2-pixel pen falls outside the path, so the path moves in by 1 to keep the
        // outline within the same 18 pixels as the filled square.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    if (m_focusRing && hasFocus()) {
        p.setOpacity(1);
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}

void AppCheckBox::focusInEvent(QFocusEvent* event) {
    // Set before the base handler, which schedules the repaint that shows or hides the ring.
    m_focusRing = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void AppCheckBox::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QAbstractButton::focusOutEvent(event);
}

AppCheckRow::AppCheckRow(const QString& title, const QString& detail, AppIconKind detailIcon, QWidget* parent)
    : QWidget(parent)
    , m_box(new AppCheckBox(this))
    , m_title(new ElidedLabel(this))
    , m_detail(new QLabel(detail, this)) {
    m_box->setObjectName(QStringLiteral("appCheckBox"));
    m_title->setText(title);
    // Plain text, so that a name holding angle brackets shows as written instead of being read as
    // markup.
    m_title->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);
    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(AppSpacing::xs);
    detailRow->addWidget(new AppIconView(
        detailIcon, 14, [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, this));
    detailRow->addWidget(m_detail, 1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addLayout(detailRow);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::xs, AppSpacing::xs, AppSpacing::md, AppSpacing::xs);
    layout->setSpacing(AppSpacing::sm);
    layout->addWidget(m_box, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    setCursor(Qt::PointingHandCursor);
    connect(m_box, &QAbstractButton::toggled, this, &AppCheckRow::toggled);
    restyle();
}

QString AppCheckRow::title() const {
    return m_title->text();
}

bool AppCheckRow::isChecked() const {
    return m_box->isChecked();
}

void AppCheckRow::setCheckedQuietly(bool checked) {
    // Blocks the box's toggled, and with it the row's, until the end of this method; the
    // destructor then restores the earlier blocking state.
    const QSignalBlocker block(m_box);
    m_box->setChecked(checked);
    m_box->update();
}

void AppCheckRow::setDivider(bool divider) {
    m_divider = divider;
    update();
}

void AppCheckRow::paintEvent(QPaintEvent*) {
    if (!m_divider) return;
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), appTheme().divider);
}

void AppCheckRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row cancels the click. A click on the box itself is handled and
    // accepted there, so it does not come here to toggle a second time.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        m_box->toggle();
}

void AppCheckRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // restyle reads the theme afresh, so the labels take the current colours; the box needs no
    // such step.
    if (event->type() == QEvent::PaletteChange) restyle();
}

void AppCheckRow::restyle() {
    const AppThemeData& theme = appTheme();
    QFont font = theme.text(AppTextStyle::bodyLarge).font();
    font.setWeight(QFont::DemiBold);
    styleLabel(m_title, theme.text(AppTextStyle::bodyLarge), theme.colors.onSurface);
    // Comes after styleLabel, which is given the regular body style, so that the heavier weight is
    // the one that stays.
    m_title->setFont(font);
    styleLabel(m_detail, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
}

} // namespace quorvane

#include "moc_app_check_box.cpp"
