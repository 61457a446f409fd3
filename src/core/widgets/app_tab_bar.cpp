/*
 * Draws a row of equally wide tabs and keeps the index of the current one. Mouse and arrow keys
 * both go through setCurrentIndex(), which checks the index, repaints and emits the change.
 * Painting and hit-testing share tabRect(), so a mirrored layout is clicked where it is drawn.
 */
#include "core/widgets/app_tab_bar.h"

#include "core/widgets/widget_style.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace quorvane {

namespace {
constexpr int kIcon = 20;
constexpr int kIndicator = 3;
} // namespace

AppTabBar::AppTabBar(QList<Tab> tabs, QWidget* parent)
    : QWidget(parent)
    , m_tabs(std::move(tabs)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The font is set on the widget itself so that fontMetrics() in sizeHint() and paintEvent()
    // measures the font the painter draws with.
    setFont(appTheme().text(AppTextStyle::labelLarge).font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
}

void AppTabBar::setCurrentIndex(int index) {
    // The key handler relies on this range check: with three tabs and the last one current, a step
    // forward asks for 3 and is ignored, so the selection does not wrap around.
    if (index < 0 || index >= count() || index == m_current) return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

void AppTabBar::setLabels(const QStringList& labels) {
    // Surplus labels are ignored, and tabs without a new label keep their old one. The number of
    // tabs and the current index stay the same.
    for (int i = 0; i < count() && i < labels.size(); ++i)
        m_tabs[i].label = labels[i];
    updateGeometry();
    update();
}

QSize AppTabBar::sizeHint() const {
    int widest = 0;
    for (const Tab& tab : m_tabs)
        widest = std::max(widest, fontMetrics().horizontalAdvance(tab.label));
    // Tabs share the width equally, so each one is given the room the widest label needs.
    return {count() * (widest + kIcon + AppSpacing::sm + 2 * AppSpacing::lg), height()};
}

QRect AppTabBar::tabRect(int index) const {
    if (count() == 0) return {};
    // Both edges come from the same formula, so neighbours meet without gaps and rounding is
    // spread out: 100 px over three tabs gives edges 0, 33, 66 and 100.
    const int left = width() * index / count();
    const int right = width() * (index + 1) / count();
    return QStyle::visualRect(layoutDirection(), rect(), QRect(left, 0, right - left, height()));
}

void AppTabBar::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.outlineVariant, 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        const bool selected = i == m_current;
        const QColor foreground = selected ? c.primary : c.onSurfaceVariant;
        const QString text = fontMetrics().elidedText(m_tabs[i].label, Qt::ElideRight,
                                                      std::max(0, tab.width() - kIcon - AppSpacing::sm - 8));
        const int contentWidth = kIcon + AppSpacing::sm + fontMetrics().horizontalAdvance(text);
        QRect content(tab.center().x() - contentWidth / 2, 0, contentWidth, height());
        QRect icon(0, (height() - kIcon) / 2, kIcon, kIcon);
        // QRect::right() is the last pixel inside, hence the + 1: content from 10 to 109 puts a 20
        // px icon at 90 to 109.
        icon.moveLeft(rtl ? content.right() - kIcon + 1 : content.left());
        paintAppIcon(p, icon, m_tabs[i].icon, foreground, layoutDirection());
        if (rtl)
            content.setRight(content.right() - kIcon - AppSpacing::sm);
        else
            content.setLeft(content.left() + kIcon + AppSpacing::sm);
        p.setPen(foreground);
        p.drawText(content, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            // A tab with a short label still gets an underline of 48 px.
            const int indicator = std::max(contentWidth, 48);
            p.drawRoundedRect(
                QRectF(tab.center().x() - indicator / 2.0, height() - kIndicator, indicator, kIndicator), 1.5,
                1.5);
        }
        if (selected && m_focusRing) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(tab).adjusted(2, 2, -2, -2), 8, 8);
        }
    }
}

void AppTabBar::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(event->position().toPoint())) setCurrentIndex(i);
    }
}

void AppTabBar::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The keys follow the screen, not the index: in right-to-left the next tab lies to the left,
    // so Right steps back by one.
    if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + (rtl ? -1 : 1));
    else if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current + (rtl ? 1 : -1));
    else
        QWidget::keyPressEvent(event);
}

void AppTabBar::focusInEvent(QFocusEvent* event) {
    m_focusRing = isKeyboardFocusReason(event->reason());
    QWidget::focusInEvent(event);
    update();
}

void AppTabBar::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QWidget::focusOutEvent(event);
    update();
}

} // namespace quorvane

#include "moc_app_tab_bar.cpp"
