/*
 * Checks the colours, input states and type scale that each flavor and brightness yields, then the
 * controller that puts a theme on a running application. The first tests build AppThemeData
 * directly and compare it with literal values, so they leave application state alone. The
 * controller tests swap the application palette, the state shared by the whole process, and read
 * the result back from widgets that are already shown. They need a live QApplication, and their
 * fixture undoes the changes after each test.
 */
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_controller.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// Packs the colour into 8 bits per channel as 0xAARRGGBB, so a mismatch in alpha fails too.
// Comparing QColor objects directly would also depend on their colour spec and 16-bit channels.
QRgb rgba(const QColor& color) {
    return color.rgba();
}

struct PaletteCase {
    const char* name;
    AppFlavor flavor;
    bool dark;
    QRgb primary;
    QRgb page;
    QRgb card;
    QRgb scrim;
};

// The scrim is the only translucent colour here: alpha 0x99 is 153 of 255, or 60 %, in light, and
// 0xCC is 204 of 255, or 80 %, in dark.
const PaletteCase kPaletteCases[] = {
    {"RestaurantLight", AppFlavor::restaurant, false, 0xFFA33A24, 0xFFFFF8F5, 0xFFFFFFFF, 0x99000000},
    {"RestaurantDark", AppFlavor::restaurant, true, 0xFFFFB4A2, 0xFF1A110F, 0xFF3A2D29, 0xCC000000},
    {"RetailLight", AppFlavor::retail, false, 0xFF4F46E5, 0xFFF8FAFC, 0xFFFFFFFF, 0x99000000},
    {"RetailDark", AppFlavor::retail, true, 0xFF818CF8, 0xFF0B1020, 0xFF1A1F36, 0xCC000000},
};

class ThemeByEdition : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(ThemeByEdition, TakesItsEditionsPalette) {
    const auto& c = GetParam();
    const AppThemeData theme = c.dark ? AppTheme::dark(c.flavor) : AppTheme::light(c.flavor);
    EXPECT_EQ(theme.isDark(), c.dark);
    EXPECT_EQ(rgba(theme.colors.primary), c.primary);
    EXPECT_EQ(rgba(theme.pageBackground), c.page);
    EXPECT_EQ(rgba(theme.card.color), c.card);
    EXPECT_EQ(rgba(theme.input.fill), c.card); // fields are filled like cards
    EXPECT_EQ(rgba(theme.colors.scrim), c.scrim);
    // The QPalette handed to Qt must agree with the theme's own fields: the page background
    // becomes Window and the primary colour becomes Highlight.
    EXPECT_EQ(rgba(theme.toPalette().color(QPalette::Window)), c.page);
    EXPECT_EQ(rgba(theme.toPalette().color(QPalette::Highlight)), c.primary);
    // Card edge: outline at 35 % in light, 50 % in dark.
    EXPECT_EQ(theme.card.borderColor.rgb(), theme.colors.outline.rgb());
    // rgb() above leaves alpha out, so opacity is checked separately. Light gives 0.35 * 255 =
    // 89.25, rounded to 89; dark gives 127.5, rounded to 128.
    EXPECT_EQ(theme.card.borderColor.alpha(), qRound((c.dark ? 0.5 : 0.35) * 255));
}

// The empty prefix leaves the suite name bare, and the case name becomes the test's suffix.
// GoogleTest needs those names to be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(, ThemeByEdition, ::testing::ValuesIn(kPaletteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppTheme, InputBorderAndFloatingLabelFollowFocusAndError) {
    const AppThemeData theme = AppTheme::light(AppFlavor::restaurant);
    // The arguments are focus first, then error. With both set, the error supplies the colours and
    // the focus supplies the width of 2; an error without focus gets 1.5.
    const auto& focusedError = theme.input.state(true, true);
    EXPECT_EQ(focusedError.borderWidth, 2);
    EXPECT_EQ(rgba(focusedError.borderColor), 0xFFEF4444u);
    EXPECT_EQ(rgba(focusedError.labelColor), 0xFFEF4444u);
    EXPECT_EQ(focusedError.labelWeight, 600);

    EXPECT_EQ(theme.input.state(false, true).borderWidth, 1.5);
    const auto& focused = theme.input.state(true, false);
    EXPECT_EQ(focused.borderWidth, 2);
    EXPECT_EQ(rgba(focused.labelColor), 0xFFA33A24u);
    const auto& idle = theme.input.state(false, false);
    EXPECT_EQ(idle.borderWidth, 1);
    EXPECT_EQ(rgba(idle.borderColor), 0xFF8D716Au);
    EXPECT_EQ(idle.labelWeight, 500);
}

TEST(AppTheme, TypeScaleOverridesWeightsAndColours) {
    const AppThemeData theme = AppTheme::dark(AppFlavor::retail);
    const auto& display = theme.text(AppTextStyle::displayLarge);
    EXPECT_EQ(display.pixelSize, 57);
    EXPECT_EQ(display.weight, 700);
    EXPECT_EQ(display.letterSpacing, -0.5);
    EXPECT_EQ(theme.text(AppTextStyle::titleLarge).weight, 600);
    // Line height is the pixel size times a factor, rounded to whole pixels: 16 * 1.45 = 23.2
    // gives 23.
    EXPECT_EQ(theme.text(AppTextStyle::bodyLarge).lineHeight, qRound(16 * 1.45));
    EXPECT_EQ(rgba(theme.text(AppTextStyle::bodySmall).color), 0xFF94A3B8u);  // on surface variant
    EXPECT_EQ(rgba(theme.text(AppTextStyle::labelLarge).color), 0xFFF1F5F9u); // on surface
    EXPECT_TRUE(display.font().families().contains(QStringLiteral("Roboto")));
}

// Restores the desktop palette and the style sheet the tests change.
class ThemeControllerTest : public ::testing::Test {
protected:
    // Runs after the test body, when the test's local controller and widgets are already gone, so
    // no controller from that test reacts to the palette being put back.
    ~ThemeControllerTest() override {
        QGuiApplication::setPalette(m_desktop);
        qApp->setStyleSheet(QString());
    }
    // Imitates a desktop scheme through contrast: dark has text at 230 on a window at 30, light
    // has text at 20 on 240.
    static QPalette desktopPalette(bool dark) {
        QPalette p;
        p.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        p.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
        return p;
    }
    // Captured while the fixture is constructed, before the test body can replace the palette.
    // Each test gets a new fixture and so a new capture.
    QPalette m_desktop = QGuiApplication::palette();
};

TEST_F(ThemeControllerTest, FixedModesIgnoreTheDesktop) {
    // The desktop is made dark before the controller exists, so a light theme can only come from
    // the fixed mode.
    QGuiApplication::setPalette(desktopPalette(true));
    AppThemeController controller(AppFlavor::restaurant, AppThemeController::Mode::light);
    EXPECT_FALSE(controller.theme().isDark());
    QWidget window;
    auto* label = new QLabel(&window);
    window.show();
    EXPECT_EQ(rgba(window.palette().color(QPalette::Window)), 0xFFFFF8F5u);

    // The window is already visible, so this covers restyling existing widgets, including the
    // child label, as well as the theme returned by current().
    controller.setMode(AppThemeController::Mode::dark);
    EXPECT_TRUE(AppThemeController::current().isDark());
    EXPECT_EQ(rgba(window.palette().color(QPalette::Window)), 0xFF1A110Fu);
    EXPECT_EQ(rgba(label->palette().color(QPalette::WindowText)), 0xFFF1DFDAu);
}

TEST_F(ThemeControllerTest, SystemModeFollowsDesktopPaletteChanges) {
    QGuiApplication::setPalette(desktopPalette(false));
    AppThemeController controller(AppFlavor::retail, AppThemeController::Mode::system);
    QWidget window;
    auto* label = new QLabel(&window);
    window.show();
    int changes = 0;
    QObject::connect(&controller, &AppThemeController::themeChanged, [&] { ++changes; });
    EXPECT_FALSE(controller.theme().isDark());

    // No event loop runs before the checks, so the controller has to notice the new palette and
    // emit its signal without one.
    QGuiApplication::setPalette(desktopPalette(true));
    EXPECT_TRUE(controller.theme().isDark());
    // Only a lower bound, which leaves room for several notifications from one palette change.
    EXPECT_GE(changes, 1);
    // Widgets still draw with the theme, not with the desktop's palette.
    EXPECT_EQ(rgba(window.palette().color(QPalette::Window)), 0xFF0B1020u);
    EXPECT_EQ(rgba(label->palette().color(QPalette::WindowText)), 0xFFF1F5F9u);
    EXPECT_TRUE(AppThemeController::systemIsDark());

    // The way back matters too: the controller must still follow the desktop after it has applied
    // a theme of its own.
    QGuiApplication::setPalette(desktopPalette(false));
    EXPECT_FALSE(controller.theme().isDark());
    EXPECT_EQ(rgba(window.palette().color(QPalette::Window)), 0xFFF8FAFCu);
}

} // namespace
} // namespace quorvane::test
