#include "core/widgets/app_segmented_control.h"

#include "core/widgets/widget_style.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace quorvane {

namespace {
constexpr int kHeight = 40;
constexpr int kCheck = 18;
} // namespace

AppSegmentedControl::AppSegmentedControl(const QStringList& segments, QWidget* parent)
    : QWidget(parent)
    , m_segments(segments) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(appTheme().text(AppTextStyle::labelLarge).font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

void AppSegmentedControl::setSegments(const QStringList& segments) {
    m_segments = segments;
    updateGeometry();
    update();
}

void AppSegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == m_current) return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

QSize AppSegmentedControl::sizeHint() const {
    int widest = 0;
    for (const QString& segment : m_segments)
        widest = std::max(widest, fontMetrics().horizontalAdvance(segment));
    return {count() * (widest + kCheck + AppSpacing::sm + 2 * AppSpacing::md), kHeight};
}

QRect AppSegmentedControl::segmentRect(int index) const {
    if (count() == 0) return {};
    const int left = width() * index / count();
    const int right = width() * (index + 1) / count();
    return QStyle::visualRect(layoutDirection(), rect(), QRect(left, 0, right - left, height()));
}

void AppSegmentedControl::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outer.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    p.setClipPath(shape);
    for (int i = 0; i < count(); ++i) {
        const QRect segment = segmentRect(i);
        const bool selected = i == m_current;
        if (selected) p.fillRect(segment, c.secondaryContainer);
        const QColor foreground = selected ? c.onSecondaryContainer : c.onSurface;
        const int textWidth = fontMetrics().horizontalAdvance(m_segments[i]);
        const int contentWidth = textWidth + (selected ? kCheck + AppSpacing::sm : 0);
        QRect content(segment.center().x() - contentWidth / 2, 0, contentWidth, height());
        if (selected) {
            QRect check(0, (height() - kCheck) / 2, kCheck, kCheck);
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            check.moveLeft(rtl ? content.right() - kCheck + 1 : content.left());
            paintAppIcon(p, check, AppIconKind::check, foreground);
            if (rtl)
                content.setRight(content.right() - kCheck - AppSpacing::sm);
            else
                content.setLeft(content.left() + kCheck + AppSpacing::sm);
        }
        p.setPen(foreground);
        p.drawText(content, Qt::AlignCenter, m_segments[i]);
        if (i > 0) {
            p.setPen(QPen(c.outline, 1));
            const int x = layoutDirection() == Qt::RightToLeft ? segment.right() + 1 : segment.left();
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    }
    p.setClipping(false);
    p.setPen(QPen(m_focusRing ? c.primary : c.outline, m_focusRing ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer, radius, radius);
}

void AppSegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) setCurrentIndex(i);
    }
}

void AppSegmentedControl::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + (rtl ? -1 : 1));
    else if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current + (rtl ? 1 : -1));
    else
        QWidget::keyPressEvent(event);
}

void AppSegmentedControl::focusInEvent(QFocusEvent* event) {
    m_focusRing = isKeyboardFocusReason(event->reason());
    QWidget::focusInEvent(event);
}

void AppSegmentedControl::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QWidget::focusOutEvent(event);
}

} // namespace quorvane
