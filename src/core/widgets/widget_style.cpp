#include "core/widgets/widget_style.h"

#include <QLabel>
#include <QPainter>

namespace quorvane {

void styleLabel(QLabel* label, const AppTextStyleSpec& style, const QColor& color) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

bool isKeyboardFocusReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

AppIconView::AppIconView(AppIconKind kind, int size, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_color(std::move(color)) {
    setFixedSize(size, size);
}

void AppIconView::setKind(AppIconKind kind) {
    m_kind = kind;
    update();
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAppIcon(painter, rect(), m_kind, m_color(appTheme()));
}

} // namespace quorvane
