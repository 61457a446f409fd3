#include "core/widgets/app_bottom_sheet.h"

#include <QLocale>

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

void AppBottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

bool AppBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvane

#include "moc_app_bottom_sheet.cpp"
