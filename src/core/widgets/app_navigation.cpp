#include "core/widgets/app_navigation.h"

#include "core/widgets/widget_style.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace quorvane {

namespace {
constexpr int kIcon = 24;
constexpr int kRailWidth = 80;
constexpr int kRailItemHeight = 72;
constexpr int kBarHeight = 80;
} // namespace

QString badgeText(int count) {
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

AppNavigationBase::AppNavigationBase(QList<AppNavDestination> destinations, QWidget* parent)
    : QWidget(parent)
    , m_destinations(std::move(destinations)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void AppNavigationBase::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == m_current) return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

void AppNavigationBase::setBadge(int index, int count) {
    if (index < 0 || index >= this->count()) return;
    m_destinations[index].badge = std::max(0, count);
    update();
}

void AppNavigationBase::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), horizontal() ? c.surfaceContainer : c.surface);
    const AppTextStyleSpec label = theme.text(AppTextStyle::labelMedium);
    for (int i = 0; i < count(); ++i) {
        const AppNavDestination& d = m_destinations[i];
        const QRect item = destinationRect(i);
        const bool selected = i == m_current;
        const QSize pill = indicatorSize();
        const int top = item.top() + (horizontal() ? 12 : 6);
        const QRect indicator(item.center().x() - pill.width() / 2, top, pill.width(), pill.height());
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.secondaryContainer);
            p.drawRoundedRect(indicator, pill.height() / 2.0, pill.height() / 2.0);
        }
        const QRect icon(indicator.center().x() - kIcon / 2 + 1, indicator.center().y() - kIcon / 2 + 1,
                         kIcon, kIcon);
        paintTintedIcon(p, icon, d.icon, selected ? c.onSecondaryContainer : c.onSurfaceVariant);

        if (d.badge > 0) {
            const QString text = badgeText(d.badge);
            QFont badgeFont = theme.text(AppTextStyle::labelSmall).font();
            p.setFont(badgeFont);
            const int w = std::max(16, QFontMetrics(badgeFont).horizontalAdvance(text) + 8);
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            // The badge overlaps the icon's top end corner.
            const int x = rtl ? icon.left() - w + 8 : icon.right() - 8;
            const QRect badge(x, icon.top() - 4, w, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(c.error);
            p.drawRoundedRect(badge, 8, 8);
            p.setPen(c.onError);
            p.drawText(badge, Qt::AlignCenter | Qt::TextForceLeftToRight, text);
        }

        AppTextStyleSpec style = label;
        style.weight = selected ? 700 : 500;
        p.setFont(style.font());
        p.setPen(selected ? c.onSurface : c.onSurfaceVariant);
        const QRect text(item.left() + 2, indicator.bottom() + 4, item.width() - 4, style.lineHeight);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(style.font()).elidedText(d.label, Qt::ElideRight, text.width()));
        if (m_focusRing && selected) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(indicator.adjusted(-2, -2, 2, 2), pill.height() / 2.0 + 2,
                              pill.height() / 2.0 + 2);
        }
    }
    if (horizontal()) {
        p.setPen(QPen(theme.divider, 1));
        p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
}

void AppNavigationBase::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < count(); ++i) {
        if (destinationRect(i).contains(event->position().toPoint())) setCurrentIndex(i);
    }
}

void AppNavigationBase::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    if (horizontal()) {
        if (event->key() == Qt::Key_Right) step = rtl ? -1 : 1;
        if (event->key() == Qt::Key_Left) step = rtl ? 1 : -1;
    } else {
        if (event->key() == Qt::Key_Down) step = 1;
        if (event->key() == Qt::Key_Up) step = -1;
    }
    if (step != 0)
        setCurrentIndex(m_current + step);
    else
        QWidget::keyPressEvent(event);
}

AppNavigationRail::AppNavigationRail(QList<AppNavDestination> destinations, QWidget* parent)
    : AppNavigationBase(std::move(destinations), parent) {
    setFixedWidth(kRailWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QRect AppNavigationRail::destinationRect(int index) const {
    return {0, AppSpacing::md + index * kRailItemHeight, width(), kRailItemHeight};
}

QSize AppNavigationRail::sizeHint() const {
    return {kRailWidth, AppSpacing::md * 2 + count() * kRailItemHeight};
}

AppBottomBar::AppBottomBar(QList<AppNavDestination> destinations, QWidget* parent)
    : AppNavigationBase(std::move(destinations), parent) {
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRect AppBottomBar::destinationRect(int index) const {
    if (count() == 0) return {};
    const int left = width() * index / count();
    const int right = width() * (index + 1) / count();
    return QStyle::visualRect(layoutDirection(), rect(), QRect(left, 0, right - left, height()));
}

QSize AppBottomBar::sizeHint() const {
    return {count() * 96, kBarHeight};
}

void AppNavigationBase::focusInEvent(QFocusEvent* event) {
    m_focusRing = isKeyboardFocusReason(event->reason());
    QWidget::focusInEvent(event);
}

void AppNavigationBase::focusOutEvent(QFocusEvent* event) {
    m_focusRing = false;
    QWidget::focusOutEvent(event);
}

} // namespace quorvane
