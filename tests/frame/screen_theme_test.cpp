/*
 * Shows several screens in a window and checks that their label colours follow the theme when it
 * is switched while they are open. A table of cases gives a width and a function that builds the
 * page from the fixture's scope. The test goes from light to dark and back, and after both
 * switches it collects the palette colours of the visible labels. The new theme's main text colour
 * must be among them and the old theme's two text colours must not.
 */
#include "core/theme/app_theme_controller.h"
#include "features/auth/presentation/pin_login_screen.h"
#include "features/business/presentation/add_business_screen.h"
#include "features/business/presentation/first_business_onboarding_screen.h"
#include "features/shell/presentation/role_based_shell.h"
#include "support/app_scope_fixture.h"
#include "support/fake_widget_time.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

using Mode = AppThemeController::Mode;

// Each page of the frame, built on a fresh scope.
struct ScreenCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // characters GoogleTest accepts there.
    const char* name;
    int width;
    std::function<std::unique_ptr<QWidget>(AppScope&)> make;
};

// A retail administrator's shell with the session it reads.
class SignedInShell : public QWidget {
public:
    SignedInShell() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RoleBasedShell(AppConfig::retail(), m_session, ShellCountFeeds{}));
    }
    // The shell reads the session until it goes.
    ~SignedInShell() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    // A member is destroyed before the QWidget base deletes its children, so the destructor has to
    // delete the shell itself while the session still exists.
    class Session : public ShellSession {
    public:
        std::optional<StaffEntity> currentStaff() const override {
            return StaffEntity{QStringLiteral("s1"), QStringLiteral("b1"), QStringLiteral("Maya"),
                               StaffRole::admin, true};
        }
        std::optional<QString> effectiveBusinessId() const override { return QStringLiteral("b1"); }
        void signOut() override {}
    } m_session;
};

std::unique_ptr<QWidget> wizard(AppScope& s) {
    return std::make_unique<FirstBusinessOnboardingScreen>(s);
}

const ScreenCase kScreens[] = {
    {"WizardWide", 1200, wizard},
    {"WizardNarrow", 600, wizard},
    {"AddBusiness", 800, [](AppScope& s) { return std::make_unique<AddBusinessScreen>(s); }},
    {"SignIn", 1200,
     [](AppScope& s) {
         BusinessEntity shop;
         shop.id = QStringLiteral("b1");
         shop.name = QStringLiteral("Corner Shop");
         return std::make_unique<PinLoginScreen>(s, QList<BusinessEntity>{shop});
     }},
    {"ShellWide", 1200, [](AppScope&) { return std::make_unique<SignedInShell>(); }},
    {"ShellNarrow", 600, [](AppScope&) { return std::make_unique<SignedInShell>(); }},
};

// The plain-text colours shown by the screen's visible labels.
QSet<QRgb> textColours(const QWidget& screen) {
    QSet<QRgb> colours;
    for (const QLabel* label : screen.findChildren<QLabel*>()) {
        // Nothing counts as visible until the window is shown, so a call before show() returns an
        // empty set. Rich text can set colours in its own markup, which the palette does not tell.
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        colours << label->palette().color(QPalette::WindowText).rgba();
    }
    return colours;
}

class ScreenThemeTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    TestScope env;
    FakeWidgetTime time;
    AppThemeController theme{AppFlavor::retail, Mode::light};
};

// A screen that styled its texts once kept the old theme's colours: near-black
// text on a dark page.
TEST_P(ScreenThemeTest, TextColoursFollowEveryThemeSwitch) {
    // As a local it is destroyed before the fixture's members, so the screen never outlives the
    // scope it was built on.
    std::unique_ptr<QWidget> screen = GetParam().make(env.scope);
    screen->resize(GetParam().width, 800);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    time.settle();
    const AppThemeData light = AppTheme::light(AppFlavor::retail);
    const AppThemeData dark = AppTheme::dark(AppFlavor::retail);

    struct Step {
        Mode mode;
        // Both refer to the locals above, which outlive the loop.
        const AppThemeData& now;
        const AppThemeData& before;
    };
    // Dark comes first because the fixture starts in light, so both steps are real changes.
    for (const Step& step : {Step{Mode::dark, dark, light}, Step{Mode::light, light, dark}}) {
        theme.setMode(step.mode);
        QCoreApplication::processEvents();
        const QSet<QRgb> shown = textColours(*screen);
        // With no labels found, the stale-colour checks below would pass without proving anything.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.contains(step.now.colors.onSurface.rgba())) << int(step.mode);
        for (const QColor& stale : {step.before.colors.onSurface, step.before.colors.onSurfaceVariant})
            EXPECT_FALSE(shown.contains(stale.rgba())) << "a text keeps " << stale.name().toStdString()
                                                       << " after switching to mode " << int(step.mode);
    }
}

// With the empty prefix a name reads ScreenThemeTest.TextColoursFollowEveryThemeSwitch/WizardWide.
INSTANTIATE_TEST_SUITE_P(, ScreenThemeTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace quorvane::test
