/*
 * Styles labels, tells keyboard focus from pointer focus and paints theme-coloured icons. One
 * application-wide event filter records the kind of the latest press, and both focus checks
 * consult it when the focus reason alone does not settle the matter. The icon widgets hold a
 * colour function instead of a colour and call it with the current theme on each paint.
 */
#include "core/widgets/widget_style.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace quorvane {

void styleLabel(QLabel* label, const AppTextStyleSpec& style, const QColor& color) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

namespace {

// Remembers whether the last press in the application came from the keyboard
// or from a pointer.
class LastPress : public QObject {
public:
    explicit LastPress(QCoreApplication* app)
        : QObject(app) {
        app->installEventFilter(this);
    }
    bool pointer = false;

protected:
    // Sees the application's events before their receivers do; returning false lets each one go on
    // to its target.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            pointer = false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            pointer = true;
            break;
        default:
            break;
        }
        return false;
    }
};

// The tracker is the application's child, so the pointer turns null when the application goes and
// lastPressWasPointer then answers false.
QPointer<LastPress>& lastPress() {
    static QPointer<LastPress> tracker;
    return tracker;
}

// From the application's start, so the very first click is seen.
void trackLastPress() {
    lastPress() = new LastPress(QCoreApplication::instance());
}
Q_COREAPP_STARTUP_FUNCTION(trackLastPress)

bool lastPressWasPointer() {
    return lastPress() && lastPress()->pointer;
}

} // namespace

bool isKeyboardFocusReason(Qt::FocusReason reason) {
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) return !lastPressWasPointer();
    return reason == Qt::ShortcutFocusReason;
}

// Window activation and popup reasons fall through to false, so they do not count as pointer
// focus.
bool isPointerFocus(Qt::FocusReason reason) {
    // A page stack hands focus on to the new page for "other" reasons.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason)
        return lastPressWasPointer();
    return reason == Qt::MouseFocusReason;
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

AppIconTile::AppIconTile(AppIconKind kind, int side, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_color(std::move(color)) {
    setFixedSize(side, side);
}

void AppIconTile::setKind(AppIconKind kind) {
    m_kind = kind;
    update();
}

void AppIconTile::paintEvent(QPaintEvent*) {
    const QColor color = m_color(appTheme());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(color, 0.12));
    // For a side of 40 the radius is 10 and the glyph 20, drawn 10 from each edge; for 41 the
    // glyph is still 20 and starts at 10.5.
    const qreal radius = width() / 4.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const int glyph = width() / 2;
    paintAppIcon(painter, QRectF((width() - glyph) / 2.0, (height() - glyph) / 2.0, glyph, glyph), m_kind,
                 color);
}

} // namespace quorvane

#include "moc_widget_style.cpp"
