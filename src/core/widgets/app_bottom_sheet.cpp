#include "core/widgets/app_bottom_sheet.h"

#include <QLocale>

#include "core/widgets/app_animation.h"
#include "core/widgets/widget_style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace quorvane {

namespace {
constexpr int kMaxWidth = 640;
constexpr int kHandleArea = 24;
} // namespace

AppBottomSheet* AppBottomSheet::open(QWidget* context, QWidget* content, int height) {
    if (!context) return nullptr;
    auto* sheet = new AppBottomSheet(context->window(), content, height);
    // The window may still hold the language it started with; the page holds the chosen one.
    sheet->setLocale(context->locale());
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    return sheet;
}

AppBottomSheet::AppBottomSheet(QWidget* window, QWidget* content, int height)
    : QWidget(window)
    , m_content(content)
    , m_height(height) {
    setObjectName(QStringLiteral("appBottomSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    window->installEventFilter(this);
    relayout();
    // The page under the scrim takes no keys: when a tapped button in the
    // sheet goes away (a line rebuilt or removed), its focus would pass on to
    // the page behind, and Escape and typing would go there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!isVisible() || m_dismissed) return;
        if (now && (now->window() != this->window() || now == this || isAncestorOf(now))) return;
        for (QWidget* w = now; w; w = w->parentWidget())
            if (qobject_cast<AppBottomSheet*>(w)) return; // a sheet over this one
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !m_dismissed && this->window()->focusWidget() != this &&
                !isAncestorOf(this->window()->focusWidget()))
                setFocus(Qt::OtherFocusReason);
        });
    });
}

QRect AppBottomSheet::sheetRect() const {
    const int w = std::min(width(), kMaxWidth);
    const int h = std::min(m_height, height());
    return {(width() - w) / 2, height() - h, w, h};
}

void AppBottomSheet::relayout() {
    setGeometry(parentWidget()->rect());
    const QRect sheet = sheetRect();
    m_content->setGeometry(sheet.adjusted(0, kHandleArea, 0, 0));
}

void AppBottomSheet::dismiss() {
    // Whoever hears closed() may hand the keys back to the page.
    m_dismissed = true;
    emit closed();
    close();
}

void AppBottomSheet::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.colors.scrim);
    const QRectF sheet = sheetRect();
    const qreal r = theme.sheetRadius;
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.surfaceContainerLow);
    // Only the top corners are rounded: the shape runs on below the window.
    p.save();
    p.setClipRect(sheet);
    p.drawRoundedRect(sheet.adjusted(0, 0, 0, r), r, r);
    p.restore();
    p.setBrush(withOpacity(theme.colors.onSurfaceVariant, 0.4));
    p.drawRoundedRect(QRectF(sheet.center().x() - 16, sheet.top() + 10, 32, 4), 2, 2);
}

void AppBottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!sheetRect().contains(event->position().toPoint())) dismiss();
}

bool AppBottomSheet::isOver(const QWidget* widget) const {
    if (!widget || m_dismissed || !isVisible() || widget->window() != window()) return false;
    if (widget == window()) return true;
    // The part of the window the widget lies in: the page, this sheet or
    // another one. What was raised last lies on top.
    const QWidget* part = widget;
    while (part->parentWidget() != window())
        part = part->parentWidget();
    if (part == this) return false;
    const QObjectList& stack = window()->children();
    return stack.indexOf(part) < stack.indexOf(this);
}

bool AppBottomSheet::covers(const QWidget* widget) {
    if (!widget) return false;
    for (const QObject* child : widget->window()->children()) {
        const auto* sheet = qobject_cast<const AppBottomSheet*>(child);
        if (sheet && sheet->isOver(widget)) return true;
    }
    return false;
}

void AppBottomSheet::keyPressEvent(QKeyEvent* event) {
    // A key the sheet's parts leave unused ends here: handed on, Return
    // would press the default button of the dialog under the sheet.
    if (event->key() == Qt::Key_Escape) dismiss();
    event->accept();
}

void AppBottomSheet::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

bool AppBottomSheet::event(QEvent* event) {
    // Shortcuts of the window under the sheet do not fire either: the key
    // comes to the sheet as a key.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void AppBottomSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keys still bound for the page (it held them until now, or a scanner's
    // burst is queued behind the tap that opened the sheet) are heard first
    // by the application.
    qApp->installEventFilter(this);
    AppAnimation::coverChanged();
}

void AppBottomSheet::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    AppAnimation::coverChanged();
}

bool AppBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (watched->isWidgetType() && isOver(static_cast<QWidget*>(watched))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::Resize:
        if (watched == parentWidget()) relayout();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvane

#include "moc_app_bottom_sheet.cpp"
