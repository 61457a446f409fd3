#pragma once

#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_icons.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace quorvane {

inline const AppThemeData& appTheme() {
    return AppThemeController::current();
}

// Font and text colour of a label from a theme text style.
void styleLabel(QLabel* label, const AppTextStyleSpec& style, const QColor& color);

// Focus rings show for keyboard focus only, not after a click or when a
// window opens. Focus handed on with a Tab reason because the clicked widget
// went away (a page pushed over it) does not count: the last press was the
// pointer's.
bool isKeyboardFocusReason(Qt::FocusReason reason);
// The same rule for buttons, which also ring when focus is given to them in
// code (a dialog's default action) but not after a click.
bool isPointerFocus(Qt::FocusReason reason);

// A theme colour looked up at paint time, so a theme change repaints right.
using ThemeColor = std::function<QColor(const AppThemeData&)>;

// One glyph of a fixed size in a theme colour.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(AppIconKind kind, int size, ThemeColor color, QWidget* parent = nullptr);
    void setKind(AppIconKind kind);
    AppIconKind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconKind m_kind;
    ThemeColor m_color;
};

// A glyph on a rounded square tinted with the glyph's own colour: the badge
// of a page title or a dialog header.
class AppIconTile : public QWidget {
    Q_OBJECT
public:
    AppIconTile(AppIconKind kind, int side, ThemeColor color, QWidget* parent = nullptr);
    void setKind(AppIconKind kind);
    AppIconKind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconKind m_kind;
    ThemeColor m_color;
};

} // namespace quorvane
