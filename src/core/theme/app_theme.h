#pragma once

#include "core/config/app_config.h"
#include "core/theme/app_color_scheme.h"

#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QSize>

#include <array>

namespace quorvane {

enum class AppTextStyle {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};
inline constexpr int kAppTextStyleCount = 15;

struct AppTextStyleSpec {
    int pixelSize = 14;
    int lineHeight = 20; // pixels between baselines
    int weight = 400;    // CSS weight
    qreal letterSpacing = 0;
    QColor color;

    QFont font() const;
    // The same style with another line-height factor of its size.
    AppTextStyleSpec withLineHeight(qreal factor) const;
};

// Spacing steps shared by every widget.
namespace AppSpacing {
inline constexpr int xs = 4;
inline constexpr int sm = 8;
inline constexpr int md = 12;
inline constexpr int lg = 16;
inline constexpr int xl = 20;
inline constexpr int xxl = 24;
} // namespace AppSpacing

struct AppCardStyle {
    QColor color;
    QColor borderColor;
    qreal borderWidth = 1;
    int radius = 16;
};

struct AppButtonStyle {
    QColor background; // invalid: transparent
    QColor foreground;
    QColor borderColor; // invalid: no border
    qreal borderWidth = 0;
    QMargins padding;
    QSize minimumSize;
    int radius = 14;
};

// How a text field's decoration looks in one state.
struct AppInputState {
    qreal borderWidth = 1;
    QColor borderColor;
    QColor labelColor;
    int labelWeight = 500;
};

struct AppInputStyle {
    QColor fill;
    int padding = 18;
    int radius = 14;
    QColor hintColor;
    AppTextStyleSpec helper;
    AppTextStyleSpec errorText;
    AppInputState idle, focused, error, focusedError;

    const AppInputState& state(bool hasFocus, bool hasError) const;
};

struct AppSnackBarStyle {
    QColor background;
    AppTextStyleSpec text;
    QColor action;
    QColor disabledAction;
    int elevation = 4;
    int radius = 14;
    QMargins inset{16, 0, 16, 20};
};

// Colours fixed by their meaning, the same in every palette.
namespace AppStatusColors {
inline const QColor success = QColor::fromRgba(0xFF10B981);
inline const QColor onSuccess = QColor::fromRgba(0xFFFFFFFF);
inline const QColor warning = QColor::fromRgba(0xFFF59E0B);
inline const QColor onWarning = QColor::fromRgba(0xFF1F2937);
// Money going out: expenses beside sales.
inline const QColor expense = QColor::fromRgba(0xFFE64A19);
} // namespace AppStatusColors

// Everything a widget may take its look from.
struct AppThemeData {
    AppColorScheme colors;
    QColor pageBackground;
    std::array<AppTextStyleSpec, kAppTextStyleCount> textStyles;
    AppCardStyle card;
    AppButtonStyle filledButton, tonalButton, outlinedButton, textButton;
    AppInputStyle input;
    QColor divider;
    AppSnackBarStyle snackBar;
    QColor bannerBackground;
    QColor progress, progressTrack;
    int dialogRadius = 20;
    int sheetRadius = 28;
    int chipRadius = 8;

    bool isDark() const { return colors.brightness == AppBrightness::dark; }
    const AppTextStyleSpec& text(AppTextStyle style) const { return textStyles[size_t(style)]; }

    // The toolkit palette and the style sheet of the standard widgets.
    QPalette toPalette() const;
    QString styleSheet() const;
    // The application font: Roboto, with Noto for Arabic script.
    QFont baseFont() const;
};

class AppTheme {
public:
    static AppThemeData light(AppFlavor flavor);
    static AppThemeData dark(AppFlavor flavor);

    static const AppColorScheme& palette(AppFlavor flavor, AppBrightness brightness);
    static QStringList fontFamilies();
};

// A colour as a style sheet takes it, alpha included.
QString cssColor(const QColor& color);

} // namespace quorvane
