/*
 * Builds the application's visual theme from four fixed colour schemes and converts it into forms
 * Qt can install. A flavour and a brightness select a scheme, base() derives the text, button,
 * input and other styles from it, and toPalette(), styleSheet() and baseFont() translate the
 * result for QPalette, style sheets and QFont. The same AppThemeData can also be read directly by
 * widgets that draw themselves. The schemes are filled in during static initialisation, so
 * palette(), light() and dark() must not be called from a static initialiser in another source
 * file.
 */
#include "core/theme/app_theme.h"

#include <QStringList>

namespace quorvane {

namespace {

// fromRgba() keeps the top byte as alpha, whereas the plain QColor(QRgb) constructor would ignore
// it.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}
QColor black(int alpha) {
    return QColor(0, 0, 0, alpha);
}

// Fills a scheme purely by position: each value in roles goes to the next address in ordered, so
// the 26 values must stand in exactly that order. Two swapped values still compile and just swap
// two colours. inverseRoles works the same way with its four targets.
AppColorScheme scheme(AppBrightness brightness, std::initializer_list<QRgb> roles, QColor shadow,
                      QColor scrim, std::initializer_list<QRgb> inverseRoles) {
    AppColorScheme s;
    s.brightness = brightness;
    QColor* const ordered[] = {
        &s.primary,
        &s.onPrimary,
        &s.primaryContainer,
        &s.onPrimaryContainer,
        &s.secondary,
        &s.onSecondary,
        &s.secondaryContainer,
        &s.onSecondaryContainer,
        &s.tertiary,
        &s.onTertiary,
        &s.tertiaryContainer,
        &s.onTertiaryContainer,
        &s.error,
        &s.onError,
        &s.errorContainer,
        &s.onErrorContainer,
        &s.surface,
        &s.onSurface,
        &s.surfaceContainerLowest,
        &s.surfaceContainerLow,
        &s.surfaceContainer,
        &s.surfaceContainerHigh,
        &s.surfaceContainerHighest,
        &s.onSurfaceVariant,
        &s.outline,
        &s.outlineVariant,
    };
    // The loop below steps through roles without looking for its end, so both lengths must agree.
    // Q_ASSERT checks this only where asserts are compiled in.
    Q_ASSERT(roles.size() == std::size(ordered));
    auto role = roles.begin();
    for (QColor* target : ordered)
        *target = argb(*role++);
    s.shadow = shadow;
    s.scrim = scrim;
    QColor* const inverse[] = {&s.inverseSurface, &s.onInverseSurface, &s.inversePrimary, &s.surfaceTint};
    auto value = inverseRoles.begin();
    for (QColor* target : inverse)
        *target = argb(*value++);
    return s;
}

// The first four values are primary, the colour on it, its container and the colour on that;
// secondary, tertiary and error follow in the same groups of four. The 17th value, 0xFFFFF8F5, is
// the surface, which base() also uses as the page background.
const AppColorScheme kRestaurantLight = scheme(
    AppBrightness::light, {0xFFA33A24, 0xFFFFFFFF, 0xFFFFDAD1, 0xFF3B0902, 0xFF58633A, 0xFFFFFFFF, 0xFFDCE8B4,
                           0xFF171E00, 0xFF7D5700, 0xFFFFFFFF, 0xFFFFDEA5, 0xFF281800, 0xFFEF4444, 0xFFFFFFFF,
                           0xFFFEE2E2, 0xFF7F1D1D, 0xFFFFF8F5, 0xFF251A17, 0xFFFFFFFF, 0xFFFFF5F1, 0xFFFFF0EB,
                           0xFFFBE9E3, 0xFFF5DED7, 0xFF59413B, 0xFF8D716A, 0xFFE1BFB6},
    black(0x33), black(0x99), {0xFF3B2E2A, 0xFFFFEDE7, 0xFFFFB4A2, 0xFFA33A24});

// Light and dark mirror each other's accent: primary here, 0xFFFFB4A2, is inversePrimary in the
// light scheme, and 0xFFA33A24 the reverse. Change them in pairs to keep that; the retail schemes
// are paired likewise.
const AppColorScheme kRestaurantDark = scheme(
    AppBrightness::dark, {0xFFFFB4A2, 0xFF5F1608, 0xFF812711, 0xFFFFDAD1, 0xFFBFCC94, 0xFF2A3410, 0xFF414B25,
                          0xFFDCE8B4, 0xFFF3BD61, 0xFF422C00, 0xFF5F4100, 0xFFFFDEA5, 0xFFFFB4AB, 0xFF690005,
                          0xFF93000A, 0xFFFFDAD6, 0xFF1A110F, 0xFFF1DFDA, 0xFF140C0A, 0xFF211714, 0xFF261B18,
                          0xFF302421, 0xFF3A2D29, 0xFFD8C1BA, 0xFFA88B83, 0xFF59413B},
    black(0xFF), black(0xCC), {0xFFF1DFDA, 0xFF3B2E2A, 0xFFA33A24, 0xFFFFB4A2});

const AppColorScheme kRetailLight = scheme(
    AppBrightness::light, {0xFF4F46E5, 0xFFFFFFFF, 0xFFE0E7FF, 0xFF1E1B4B, 0xFF2563EB, 0xFFFFFFFF, 0xFFDBEAFE,
                           0xFF1E3A8A, 0xFF7C3AED, 0xFFFFFFFF, 0xFFEDE9FE, 0xFF4C1D95, 0xFFEF4444, 0xFFFFFFFF,
                           0xFFFEE2E2, 0xFF7F1D1D, 0xFFF8FAFC, 0xFF0F172A, 0xFFFFFFFF, 0xFFFBFDFF, 0xFFF8FAFC,
                           0xFFF1F5F9, 0xFFFFFFFF, 0xFF64748B, 0xFFE2E8F0, 0xFFF1F5F9},
    black(0x33), black(0x99), {0xFF0F172A, 0xFFF8FAFC, 0xFF818CF8, 0xFF4F46E5});

const AppColorScheme kRetailDark = scheme(
    AppBrightness::dark, {0xFF818CF8, 0xFF1E1B4B, 0xFF3730A3, 0xFFE0E7FF, 0xFF60A5FA, 0xFF082F49, 0xFF1E3A8A,
                          0xFFDBEAFE, 0xFFA78BFA, 0xFF2E1065, 0xFF4C1D95, 0xFFEDE9FE, 0xFFF87171, 0xFF450A0A,
                          0xFF7F1D1D, 0xFFFEE2E2, 0xFF0B1020, 0xFFF1F5F9, 0xFF0B1020, 0xFF0F1424, 0xFF12172A,
                          0xFF161B2E, 0xFF1A1F36, 0xFF94A3B8, 0xFF334155, 0xFF1E293B},
    black(0xFF), black(0xCC), {0xFFF8FAFC, 0xFF0F172A, 0xFF4F46E5, 0xFF818CF8});

// The 2021 type scale: size, line height, weight, letter spacing.
struct ScaleStep {
    int size, lineHeight, weight;
    qreal letterSpacing;
};
// Indexed by AppTextStyle, so the rows must keep the order of its enumerators: titleMedium has the
// value 7 and gets {16, 24, 500, 0.15}.
constexpr ScaleStep kScale[kAppTextStyleCount] = {
    {57, 64, 400, -0.25}, {45, 52, 400, 0},    {36, 44, 400, 0},   // display
    {32, 40, 400, 0},     {28, 36, 400, 0},    {24, 32, 400, 0},   // headline
    {22, 28, 400, 0},     {16, 24, 500, 0.15}, {14, 20, 500, 0.1}, // title
    {16, 24, 400, 0.5},   {14, 20, 400, 0.25}, {12, 16, 400, 0.4}, // body
    {14, 20, 500, 0.1},   {12, 16, 500, 0.5},  {11, 16, 500, 0.5}, // label
};

// Gives every style its kScale row and the onSurface colour, then adjusts single styles. The
// adjustments must follow the loop, which would overwrite them: displayLarge starts at weight 400
// and spacing -0.25 and ends at 700 and -0.5.
std::array<AppTextStyleSpec, kAppTextStyleCount> textTheme(const AppColorScheme& c) {
    std::array<AppTextStyleSpec, kAppTextStyleCount> styles;
    for (int i = 0; i < kAppTextStyleCount; ++i) {
        styles[i] = {kScale[i].size, kScale[i].lineHeight, kScale[i].weight, kScale[i].letterSpacing,
                     c.onSurface};
    }
    auto set = [&](AppTextStyle style, int weight) { styles[size_t(style)].weight = weight; };
    set(AppTextStyle::displayLarge, 700);
    styles[size_t(AppTextStyle::displayLarge)].letterSpacing = -0.5;
    set(AppTextStyle::displayMedium, 700);
    set(AppTextStyle::displaySmall, 600);
    set(AppTextStyle::headlineLarge, 700);
    styles[size_t(AppTextStyle::headlineLarge)].letterSpacing = -0.25;
    for (auto s : {AppTextStyle::headlineMedium, AppTextStyle::headlineSmall, AppTextStyle::titleLarge,
                   AppTextStyle::titleMedium, AppTextStyle::titleSmall, AppTextStyle::labelLarge})
        set(s, 600);
    styles[size_t(AppTextStyle::labelLarge)].letterSpacing = 0.1;
    // The factor applies to the pixel size, not to the old line height: bodyLarge goes from 24 to
    // 23 (16 * 1.45 = 23.2), while bodyMedium stays at 20 (20.3 rounded).
    for (auto s : {AppTextStyle::bodyLarge, AppTextStyle::bodyMedium})
        styles[size_t(s)] = styles[size_t(s)].withLineHeight(1.45);
    styles[size_t(AppTextStyle::bodySmall)] = styles[size_t(AppTextStyle::bodySmall)].withLineHeight(1.4);
    for (auto s : {AppTextStyle::bodySmall, AppTextStyle::labelMedium, AppTextStyle::labelSmall})
        styles[size_t(s)].color = c.onSurfaceVariant;
    return styles;
}

// Derives every component style from one scheme. The text styles must be set before the input and
// snack bar parts, which copy them through t.text(). Fields not assigned here, such as the input
// padding and the dialog radius, keep their struct defaults.
AppThemeData base(const AppColorScheme& c) {
    const bool dark = c.brightness == AppBrightness::dark;
    AppThemeData t;
    t.colors = c;
    t.pageBackground = c.surface;
    t.textStyles = textTheme(c);

    // Shared by cards and input fields to set them off from the page. Dark restaurant puts
    // 0xFF3A2D29 on a 0xFF1A110F page, light restaurant white on 0xFFFFF8F5.
    const QColor raised = dark ? c.surfaceContainerHighest : c.surfaceContainerLowest;
    t.card = {raised, withOpacity(c.outline, dark ? 0.5 : 0.35), 1, 16};

    // The order is background, foreground, border colour, border width, padding (left, top, right,
    // bottom), minimum size and radius. An empty {} leaves a colour invalid, which buttonRule()
    // turns into a transparent background or no border. The minimum size does not reach the style
    // sheet, so code that needs it has to read it from here.
    t.filledButton = {c.primary, c.onPrimary, {}, 0, {24, 16, 24, 16}, {48, 52}, 14};
    t.tonalButton = {c.secondaryContainer, c.onSecondaryContainer, {}, 0, {24, 16, 24, 16}, {48, 52}, 14};
    t.outlinedButton = {{}, c.primary, c.outline, 1.5, {20, 14, 20, 14}, {48, 48}, 14};
    t.textButton = {{}, c.primary, {}, 0, {16, 12, 16, 12}, {0, 40}, 12};

    AppInputStyle& in = t.input;
    in.fill = raised;
    in.hintColor = withOpacity(c.onSurfaceVariant, 0.85);
    // Worked out anew from the 12 pixel size, so the line height becomes 16 (16.2 rounded) instead
    // of the 17 that textTheme() gave bodySmall.
    in.helper = t.text(AppTextStyle::bodySmall).withLineHeight(1.35);
    in.helper.color = c.onSurfaceVariant;
    in.errorText = t.text(AppTextStyle::bodySmall).withLineHeight(1.35);
    in.errorText.color = c.error;
    in.errorText.weight = 600;
    // Both focused states are 2 pixels wide, so focus still shows on a field in error, where the
    // colour stays the same.
    in.idle = {1, c.outline, c.onSurfaceVariant, 500};
    in.focused = {2, c.primary, c.primary, 600};
    in.error = {1.5, c.error, c.error, 600};
    in.focusedError = {2, c.error, c.error, 600};

    t.divider = withOpacity(c.outline, 0.6);

    t.snackBar.background = c.inverseSurface;
    t.snackBar.text = t.text(AppTextStyle::bodyMedium).withLineHeight(1.35);
    t.snackBar.text.color = c.onInverseSurface;
    t.snackBar.action = c.inversePrimary;
    t.snackBar.disabledAction = withOpacity(c.onInverseSurface, 0.38);

    t.bannerBackground = c.surfaceContainerHigh;
    t.progress = c.primary;
    t.progressTrack = c.surfaceContainerHighest;
    return t;
}

// Writes the normal and the hover rule for one selector. stateLayer matters only for buttons
// without a background of their own, as the tint shown under the pointer.
QString buttonRule(const QString& selector, const AppButtonStyle& b, const QColor& stateLayer) {
    const QString background =
        b.background.isValid() ? cssColor(b.background) : QStringLiteral("transparent");
    const QString border =
        b.borderColor.isValid()
            ? QStringLiteral("%1px solid %2").arg(b.borderWidth).arg(cssColor(b.borderColor))
            : QStringLiteral("none");
    // A filled button gets 8 percent brighter on hover; a transparent one has nothing to brighten,
    // so it shows the state layer at 0.08 opacity.
    QColor hover = b.background.isValid() ? b.background : stateLayer;
    if (b.background.isValid())
        hover = hover.lighter(108);
    else
        hover = withOpacity(stateLayer, 0.08);
    // The four-string arg() fills %1 to %4 at once, then each further arg() takes the lowest
    // number left, so the calls must stay in the order %5 to %8. Only the top and left padding are
    // used: {24, 16, 24, 16} becomes "16px 24px", which assumes symmetric padding.
    return QStringLiteral("%1 { background: %2; color: %3; border: %4; border-radius: %5px;"
                          " padding: %6px %7px; font-weight: 600; }\n"
                          "%1:hover { background: %8; }\n")
        .arg(selector, background, cssColor(b.foreground), border)
        .arg(b.radius)
        .arg(b.padding.top())
        .arg(b.padding.left())
        .arg(cssColor(hover));
}

} // namespace

// Alpha is written as an integer from 0 to 255, as Qt style sheets accept it, not as the fraction
// web CSS uses: black(0x33) gives rgba(0,0,0,51).
QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// QFont has no place for line height or colour, so text drawn with this font must take both from
// the spec. The weight can be cast directly because Qt 6 uses the same 1 to 1000 scale as CSS.
QFont AppTextStyleSpec::font() const {
    QFont f;
    f.setFamilies(AppTheme::fontFamilies());
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Since the size is the base, repeated calls replace each other rather than add up.
AppTextStyleSpec AppTextStyleSpec::withLineHeight(qreal factor) const {
    AppTextStyleSpec copy = *this;
    copy.lineHeight = qRound(pixelSize * factor);
    return copy;
}

// An error takes precedence over focus. The reference points into this style, so it must not
// outlive it.
const AppInputState& AppInputStyle::state(bool hasFocus, bool hasError) const {
    if (hasError) return hasFocus ? focusedError : error;
    return hasFocus ? focused : idle;
}

QFont AppThemeData::baseFont() const {
    return text(AppTextStyle::bodyMedium).font();
}

// Covers widgets and roles the style sheet does not reach. Input fill and hint colour come from
// the derived styles, so palette-drawn fields match the themed ones.
QPalette AppThemeData::toPalette() const {
    const AppColorScheme& c = colors;
    QPalette p;
    // Sets all three colour groups, disabled included, so that no group is left with a default
    // colour.
    auto both = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    };
    both(QPalette::Window, pageBackground);
    both(QPalette::WindowText, c.onSurface);
    both(QPalette::Base, input.fill);
    both(QPalette::AlternateBase, c.surfaceContainerLow);
    both(QPalette::Text, c.onSurface);
    both(QPalette::Button, c.surfaceContainerHigh);
    both(QPalette::ButtonText, c.primary);
    both(QPalette::BrightText, c.onError);
    both(QPalette::Highlight, c.primary);
    both(QPalette::HighlightedText, c.onPrimary);
    both(QPalette::ToolTipBase, c.inverseSurface);
    both(QPalette::ToolTipText, c.onInverseSurface);
    both(QPalette::PlaceholderText, input.hintColor);
    both(QPalette::Link, c.primary);
    both(QPalette::LinkVisited, c.tertiary);
    both(QPalette::Light, c.surfaceContainerLowest);
    both(QPalette::Midlight, c.surfaceContainerHigh);
    both(QPalette::Mid, c.outline);
    both(QPalette::Dark, c.outline);
    both(QPalette::Shadow, c.shadow);
    // Must follow the both() calls, which would otherwise put the full-strength colours back into
    // the disabled group.
    const QColor disabled = withOpacity(c.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Joins the rules into one sheet. Where two selectors are equally specific the later rule wins, so
// the order of the blocks matters.
QString AppThemeData::styleSheet() const {
    const AppColorScheme& c = colors;
    QString qss;
    qss += buttonRule(QStringLiteral("QPushButton[appVariant=\"filled\"]"), filledButton, c.primary);
    qss += buttonRule(QStringLiteral("QPushButton[appVariant=\"tonal\"]"), tonalButton, c.primary);
    qss += buttonRule(QStringLiteral("QPushButton[appVariant=\"outlined\"]"), outlinedButton, c.primary);
    qss += buttonRule(QStringLiteral("QPushButton[appVariant=\"text\"]"), textButton, c.primary);
    // A copy of the filled style keeps its padding and radius and changes only the colours. Its
    // selector has two attributes and therefore outranks the plain filled rule.
    AppButtonStyle errorFilled = filledButton;
    errorFilled.background = c.error;
    errorFilled.foreground = c.onError;
    qss += buttonRule(QStringLiteral("QPushButton[appVariant=\"filled\"][appTone=\"error\"]"), errorFilled,
                      c.error);
    // One attribute plus one pseudo-class weighs as much as the two attributes of the error rule,
    // so this must come later for a disabled error button to turn grey.
    qss +=
        QStringLiteral("QPushButton[appVariant]:disabled { background: %1; color: %2; border-color: %1; }\n")
            .arg(cssColor(withOpacity(c.onSurface, 0.12)), cssColor(withOpacity(c.onSurface, 0.38)));
    qss += QStringLiteral("QPushButton[appVariant=\"outlined\"]:focus, QPushButton[appVariant=\"text\"]:focus"
                          " { border: 2px solid %1; }\n")
               .arg(cssColor(c.primary));
    qss += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 4px;"
                          " padding: 4px 8px; }\n")
               .arg(cssColor(c.inverseSurface), cssColor(c.onInverseSurface));
    // The 2 pixel radius is half the 4 pixel height, which gives round ends; the transparent text
    // colour hides the percentage, which would not fit.
    qss += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; max-height: 4px;"
                          " color: transparent; }\n"
                          "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
               .arg(cssColor(progressTrack), cssColor(progress));
    qss += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                          " padding: 4px; }\n"
                          "QMenu::item { padding: 8px 16px; border-radius: 6px; }\n"
                          "QMenu::item:selected { background: %4; }\n")
               .arg(cssColor(c.surfaceContainer), cssColor(c.onSurface), cssColor(c.outlineVariant),
                    cssColor(withOpacity(c.onSurface, 0.08)));
    // Shapes 4 and 5 are QFrame::HLine and QFrame::VLine. The first rule limits both to 1 pixel in
    // height, so the second has to lift that limit for vertical lines, with Qt's largest widget
    // size, and fix the width instead.
    qss += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { border: none; background: %1;"
                          " min-height: 1px; max-height: 1px; }\n"
                          "QFrame[frameShape=\"5\"] { min-height: 0; max-height: 16777215px; min-width: 1px;"
                          " max-width: 1px; }\n")
               .arg(cssColor(divider));
    // The 2 pixel margin leaves a 6 pixel handle inside the 10 pixel bar, and the zero-sized line
    // controls remove the arrow buttons.
    qss += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
                          "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }\n"
                          "QScrollBar::handle { background: %1; border-radius: 4px; min-height: 32px;"
                          " min-width: 32px; margin: 2px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
               .arg(cssColor(withOpacity(c.onSurfaceVariant, 0.5)));
    return qss;
}

// Any flavour other than restaurant gets the retail colours. The reference is to a constant of
// this file and stays valid while the program runs.
const AppColorScheme& AppTheme::palette(AppFlavor flavor, AppBrightness brightness) {
    const bool dark = brightness == AppBrightness::dark;
    if (flavor == AppFlavor::restaurant) return dark ? kRestaurantDark : kRestaurantLight;
    return dark ? kRetailDark : kRetailLight;
}

AppThemeData AppTheme::light(AppFlavor flavor) {
    return base(palette(flavor, AppBrightness::light));
}

AppThemeData AppTheme::dark(AppFlavor flavor) {
    return base(palette(flavor, AppBrightness::dark));
}

// The order is the fallback order: Roboto comes first, and the Noto families supply the Arabic
// glyphs it lacks.
QStringList AppTheme::fontFamilies() {
    return {QStringLiteral("Roboto"), QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Naskh Arabic")};
}

} // namespace quorvane
