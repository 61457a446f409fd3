/*
 * Draws a single-choice control as a pill cut into equal segments, and turns clicks and the left
 * and right arrow keys into a selection. Labels, tones and icons sit in lists matched by index,
 * which the constructor and setSegments keep at one length. User input goes through
 * setCurrentIndex, which checks the range, repaints and signals the change. Painting and hit
 * testing both take their geometry from segmentRect, so a click lands on the segment drawn there,
 * in either reading direction.
 */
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
// Side of every glyph's box, a segment's own icon as well as the check.
constexpr int kCheck = 18;

struct SegmentInk {
    QColor fill;
    QColor ink;
    QColor border; // invalid: none
};

// Colours of a segment while it is selected; an unselected one takes only its tone from here on,
// not its ink.
SegmentInk selectedInk(AppSegmentedControl::Tone tone, const AppColorScheme& c) {
    switch (tone) {
    case AppSegmentedControl::Tone::primary:
        return {c.primaryContainer, c.primary, c.primary};
    case AppSegmentedControl::Tone::error:
        return {c.errorContainer, c.error, c.error};
    case AppSegmentedControl::Tone::neutral:
        break;
    }
    return {c.secondaryContainer, c.onSecondaryContainer, QColor()};
}
} // namespace

AppSegmentedControl::AppSegmentedControl(const QStringList& segments, QWidget* parent)
    : QWidget(parent)
    , m_segments(segments) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(appTheme().text(AppTextStyle::labelLarge).font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    m_tones.resize(segments.size(), Tone::neutral);
    m_icons.resize(segments.size());
}

void AppSegmentedControl::setSegmentTone(int index, Tone tone) {
    // An index outside the list is ignored. A tone needs no new layout, since sizeHint already
    // measures every label in bold.
    if (index < 0 || index >= count()) return;
    m_tones[index] = tone;
    update();
}

AppSegmentedControl::Tone AppSegmentedControl::segmentTone(int index) const {
    // Gives neutral for an index outside the list.
    return m_tones.value(index, Tone::neutral);
}

void AppSegmentedControl::setSegmentIcon(int index, AppIconKind icon) {
    if (index < 0 || index >= count()) return;
    m_icons[index] = icon;
    updateGeometry();
    update();
}

void AppSegmentedControl::setSegments(const QStringList& segments) {
    m_segments = segments;
    // Tones and icons stay with their index, so relabelling in the same order keeps them; added
    // segments start neutral and without an icon.
    m_tones.resize(segments.size(), Tone::neutral);
    m_icons.resize(segments.size());
    updateGeometry();
    update();
}

void AppSegmentedControl::setCurrentIndex(int index) {
    // The arrow keys rely on this range check to stop at either end. Choosing the current segment
    // again emits nothing.
    if (index < 0 || index >= count() || index == m_current) return;
    m_current = index;
    update();
    // Emitted after m_current is set, so a slot that reads currentIndex() gets the new value.
    emit currentIndexChanged(index);
}

// Every segment is given the width of the widest one, measured in bold and with room for the
// check, so the hint stays the same whichever segment is selected.
QSize AppSegmentedControl::sizeHint() const {
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        const int icon = m_icons[i] ? kCheck + AppSpacing::sm : 0;
        widest = std::max(widest, boldMetrics.horizontalAdvance(m_segments[i]) + icon);
    }
    return {count() * (widest + kCheck + AppSpacing::sm + 2 * AppSpacing::md), kHeight};
}

QRect AppSegmentedControl::segmentRect(int index) const {
    if (count() == 0) return {};
    // Multiplying before dividing spreads the rounding: 100 pixels over 3 segments gives edges 0,
    // 33, 66 and 100, so widths 33, 33 and 34. Each right edge is the next left edge, leaving no
    // gap or overlap.
    const int left = width() * index / count();
    const int right = width() * (index + 1) / count();
    return QStyle::visualRect(layoutDirection(), rect(), QRect(left, 0, right - left, height()));
}

void AppSegmentedControl::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that a one-pixel pen centred on the path fills whole pixels.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outer.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    // Rounds the outer ends of the square segment fills.
    p.setClipPath(shape);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < count(); ++i) {
        const QRect segment = segmentRect(i);
        const bool selected = i == m_current;
        const bool toned = m_tones[i] != Tone::neutral;
        const SegmentInk ink = selectedInk(m_tones[i], c);
        if (selected) p.fillRect(segment, ink.fill);
        const QColor foreground = selected ? ink.ink : c.onSurface;
        QFont label = font();
        label.setBold(selected && toned);
        p.setFont(label);
        // Glyphs in reading order: the check when selected, the segment's icon, the label.
        QList<AppIconKind> glyphs;
        if (selected) glyphs << AppIconKind::check;
        if (m_icons[i]) glyphs << *m_icons[i];
        // Each glyph brings its own trailing gap, so once all are drawn the content rectangle has
        // shrunk to the label's width.
        const int glyphsWidth = int(glyphs.size()) * (kCheck + AppSpacing::sm);
        const int textWidth = QFontMetrics(label).horizontalAdvance(m_segments[i]);
        const int contentWidth = textWidth + glyphsWidth;
        QRect content(segment.center().x() - contentWidth / 2, 0, contentWidth, height());
        for (AppIconKind glyph : glyphs) {
            QRect box(0, (height() - kCheck) / 2, kCheck, kCheck);
            // QRect::right() is the last pixel inside: with right() at 99 the 18-pixel box starts
            // at 82 and ends at 99.
            box.moveLeft(rtl ? content.right() - kCheck + 1 : content.left());
            paintAppIcon(p, box, glyph, foreground, layoutDirection());
            if (rtl)
                content.setRight(content.right() - kCheck - AppSpacing::sm);
            else
                content.setLeft(content.left() + kCheck + AppSpacing::sm);
        }
        p.setPen(foreground);
        p.drawText(content, Qt::AlignCenter, m_segments[i]);
        // Drawn after the fills of both neighbours, so neither covers the divider.
        if (i > 0) {
            p.setPen(QPen(c.outline, 1));
            const int x = rtl ? segment.right() + 1 : segment.left();
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    }
    // The selected toned segment is bordered in its colour; the clip rounds its outer end.
    if (m_current >= 0 && m_current < count() && m_tones[m_current] != Tone::neutral) {
        p.setPen(QPen(selectedInk(m_tones[m_current], c).border, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath inner;
        inner.addRoundedRect(outer.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        QPainterPath chosen;
        chosen.addRect(QRectF(segmentRect(m_current)).adjusted(1, 1, -1, -1));
        p.drawPath(inner.intersected(chosen));
    }
    // The outline comes last and unclipped; the clip runs along its centre line and would cut away
    // its outer half.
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
    // Right to left, segment 0 is at the right end, so the right arrow lowers the index.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + (rtl ? -1 : 1));
    else if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current + (rtl ? 1 : -1));
    else
        QWidget::keyPressEvent(event);
}

void AppSegmentedControl::focusInEvent(QFocusEvent* event) {
    // Set before the base handler, which schedules the repaint that shows the ring.
    m_focusRing = isKeyboardFocusReason(event->reason());
    QWidget::focusInEvent(event);
}

void AppSegmentedControl::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QWidget::focusOutEvent(event);
}

} // namespace quorvane

#include "moc_app_segmented_control.cpp"
