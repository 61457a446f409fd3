#include "core/widgets/app_screen.h"

namespace quorvane {

ScreenChange screenChangeOf(const QEvent* event) {
    switch (event->type()) {
    case QEvent::LocaleChange:
        return ScreenChange::texts;
    // A theme switch sets the application's palette and style sheet; the
    // style change also reaches widgets whose palette was set by hand.
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        return ScreenChange::look;
    default:
        return ScreenChange::none;
    }
}

QEvent::Type screenRestyleEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

AppScreen::AppScreen(QWidget* parent)
    : AppScreenHooks<QWidget>(parent) {}

} // namespace quorvane

#include "moc_app_screen.cpp"
