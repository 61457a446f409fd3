#include "core/theme/app_theme_controller.h"

#include "core/theme/app_theme_generation.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace quorvane {

namespace {
AppThemeData& currentTheme() {
    static AppThemeData theme = AppTheme::light(AppFlavor::retail);
    return theme;
}
quint64& themeGeneration() {
    static quint64 generation = 0;
    return generation;
}
} // namespace

AppThemeController::AppThemeController(AppFlavor flavor, Mode mode, QObject* parent)
    : QObject(parent)
    , m_flavor(flavor)
    , m_mode(mode) {
    qApp->installEventFilter(this);
    apply();
}

AppThemeController::~AppThemeController() {
    if (qApp) qApp->removeEventFilter(this);
}

void AppThemeController::setMode(Mode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    apply();
}

bool AppThemeController::isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() <
           palette.color(QPalette::Active, QPalette::WindowText).lightnessF();
}

bool AppThemeController::systemIsDark() {
    // Our palette is installed for the QWidget class only, so the
    // application palette stays the desktop's.
    return isDarkPalette(QGuiApplication::palette());
}

const AppThemeData& AppThemeController::current() {
    return currentTheme();
}

quint64 appThemeGeneration() {
    return themeGeneration();
}

void AppThemeController::apply() {
    const bool dark = m_mode == Mode::dark || (m_mode == Mode::system && systemIsDark());
    m_theme = dark ? AppTheme::dark(m_flavor) : AppTheme::light(m_flavor);
    currentTheme() = m_theme;
    ++themeGeneration();

    m_applying = true;
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Setting a style (a style sheet is one) drops class palettes: palette last.
    qApp->setStyleSheet(m_theme.styleSheet());
    QApplication::setFont(m_theme.baseFont());
    QApplication::setPalette(m_theme.toPalette(), "QWidget");
    // Qt re-resolves a class palette for child widgets only; windows (and
    // through them their children) are told here.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent event(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(window, &event);
    }
    m_applying = false;
    emit themeChanged();
}

bool AppThemeController::eventFilter(QObject* watched, QEvent* event) {
    // A desktop palette change also drops class palettes, so ours is put back
    // whatever the mode.
    if (watched == qApp && !m_applying && event->type() == QEvent::ApplicationPaletteChange) {
        apply();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvane

#include "moc_app_theme_controller.cpp"
