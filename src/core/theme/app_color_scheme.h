#pragma once

#include <QColor>

namespace quorvane {

enum class AppBrightness { light, dark };

// The colour roles of one palette variant.
struct AppColorScheme {
    AppBrightness brightness = AppBrightness::light;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant;
    QColor shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;
};

// The colour at the given opacity (0..1), on top of its own alpha.
inline QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace quorvane
