#include "core/widgets/app_button.h"

#include "core/widgets/widget_style.h"

namespace quorvane {

namespace {
const char* variantName(AppButton::Variant variant) {
    switch (variant) {
    case AppButton::Variant::filled:
        return "filled";
    case AppButton::Variant::tonal:
        return "tonal";
    case AppButton::Variant::outlined:
        return "outlined";
    case AppButton::Variant::text:
        return "text";
    }
    return "filled";
}

const AppButtonStyle& buttonStyle(const AppThemeData& theme, AppButton::Variant variant) {
    switch (variant) {
    case AppButton::Variant::filled:
        return theme.filledButton;
    case AppButton::Variant::tonal:
        return theme.tonalButton;
    case AppButton::Variant::outlined:
        return theme.outlinedButton;
    case AppButton::Variant::text:
        return theme.textButton;
    }
    return theme.filledButton;
}
} // namespace

AppButton::AppButton(const QString& text, Variant variant, QWidget* parent)
    : QPushButton(text, parent)
    , m_variant(variant) {
    setProperty("appVariant", QString::fromLatin1(variantName(variant)));
    setMinimumSize(buttonStyle(appTheme(), variant).minimumSize);
    setCursor(Qt::PointingHandCursor);
    setFont(appTheme().text(AppTextStyle::labelLarge).font());
}

} // namespace quorvane
