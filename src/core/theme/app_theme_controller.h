#pragma once

#include "core/config/app_config.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/theme/app_theme.h"

#include <QObject>

namespace quorvane {

// Puts the edition's light or dark theme into effect for the whole
// application and, in system mode, follows the desktop's palette. Qt 6.4 has
// no colour-scheme hint, so the desktop counts as dark when its window colour
// is darker than its text colour.
class AppThemeController : public QObject {
    Q_OBJECT
public:
    // The stored theme-mode preference drives it directly.
    using Mode = AppThemeModePreference;

    explicit AppThemeController(AppFlavor flavor, Mode mode = Mode::light, QObject* parent = nullptr);
    ~AppThemeController() override;

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    const AppThemeData& theme() const { return m_theme; }

    // Whether the desktop's own palette is a dark one.
    static bool systemIsDark();
    static bool isDarkPalette(const QPalette& palette);

    // The theme in effect; widgets draw from it. Retail light until a
    // controller applies another.
    static const AppThemeData& current();

signals:
    void themeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    AppFlavor m_flavor;
    Mode m_mode;
    AppThemeData m_theme;
    bool m_applying = false;
};

} // namespace quorvane
