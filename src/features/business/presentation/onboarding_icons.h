#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace quorvane {

// The wizard's own symbols on a 24-unit grid; the rest come from the shared
// and the shell icon sets.
enum class OnboardingIcon {
    wave,
    storefront,
    restaurant,
    contactPhone,
    adminBadge,
    offline,
    inventory,
    receipt,
    kitchen,
    table,
    info,
    shield,
    eye,
    eyeOff,
    devices,
    key,
    money,
    check,
    arrowBack,
    arrowForward,
};

// Arrows point along the reading direction when rtl is set.
void paintOnboardingIcon(QPainter& painter, const QRectF& rect, OnboardingIcon icon, const QColor& color,
                         bool rtl = false);
QIcon onboardingIcon(OnboardingIcon icon, const QColor& color, bool rtl = false);

} // namespace quorvane
