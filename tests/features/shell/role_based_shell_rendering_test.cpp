/*
 * Lays out the whole shell for two roles in English and Arabic, at a wide and a narrow width, and
 * checks where the navigation ends up. A fixed session and feeds that answer at once replace the
 * live data, so the layout is complete without waiting. When a screenshot directory is set, the
 * same run also saves what it laid out.
 */
#include "core/widgets/app_navigation.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/role_based_shell.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// A session that stays the same for the whole test: signing out does nothing, and the business is
// the one of the staff member.
class SignedInSession : public ShellSession {
public:
    explicit SignedInSession(StaffEntity staff)
        : m_staff(std::move(staff)) {}
    std::optional<StaffEntity> currentStaff() const override { return m_staff; }
    std::optional<QString> effectiveBusinessId() const override { return m_staff.businessId; }
    void signOut() override {}

private:
    StaffEntity m_staff;
};

// The name serves as the test's name and as part of the picture's file name, so it must be unique
// and use only letters and digits.
struct RenderCase {
    const char* name;
    StaffRole role;
    AppFlavor flavor;
    QLocale::Language language;
    int width;
};

// The widths lie on both sides of 700, where the shell changes from the bottom bar to the rail.
const RenderCase kRenders[] = {
    {"AdminWideEnglish", StaffRole::admin, AppFlavor::restaurant, QLocale::English, 1100},
    {"AdminNarrowEnglish", StaffRole::admin, AppFlavor::restaurant, QLocale::English, 600},
    {"AdminWideArabic", StaffRole::admin, AppFlavor::restaurant, QLocale::Arabic, 1100},
    {"AdminNarrowArabic", StaffRole::admin, AppFlavor::restaurant, QLocale::Arabic, 600},
    {"CashierWideEnglish", StaffRole::cashier, AppFlavor::retail, QLocale::English, 1100},
    {"CashierNarrowEnglish", StaffRole::cashier, AppFlavor::retail, QLocale::English, 600},
    {"CashierWideArabic", StaffRole::cashier, AppFlavor::retail, QLocale::Arabic, 1100},
    {"CashierNarrowArabic", StaffRole::cashier, AppFlavor::retail, QLocale::Arabic, 600},
};

// Renders the shell in each language and width; with QUORVANE_SCREENSHOT_DIR
// set it also saves the pictures there for a person to look at.
class ShellRendering : public ::testing::TestWithParam<RenderCase> {
protected:
    // Locale and layout direction belong to the whole process, so later tests would inherit Arabic
    // without this.
    void TearDown() override {
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

TEST_P(ShellRendering, LaysOutTheNavigationOnTheReadingSide) {
    const RenderCase& c = GetParam();
    const bool rtl = c.language == QLocale::Arabic;
    QLocale::setDefault(QLocale(c.language));
    QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);

    SignedInSession session(
        StaffEntity{QStringLiteral("s1"), QStringLiteral("b1"), QStringLiteral("Maya"), c.role, true});
    ShellCountFeeds feeds;
    feeds.openOrders = [](const QString&, const std::optional<QString>&, ShellCountFeeds::OnCount onCount) {
        // 120 is above 99, so the badge is drawn in its widest form, "99+".
        onCount(120);
        return LiveSubscription();
    };
    feeds.kitchenOrders = [](const QString&, ShellCountFeeds::OnCount onCount) {
        onCount(2);
        return LiveSubscription();
    };
    RoleBasedShell shell(c.flavor == AppFlavor::restaurant ? AppConfig::restaurant() : AppConfig::retail(),
                         session, feeds);
    shell.resize(c.width, 640);
    shell.show();
    AppShell* s = shell.appShell();
    ASSERT_NE(s, nullptr);

    const QRect screens = s->currentScreen()->parentWidget()->geometry();
    if (s->isWide()) {
        const QPoint column = s->rail()->mapTo(s, s->rail()->rect().center());
        // In Arabic the rail's centre must lie to the right of the screens' centre, in English it
        // must not.
        EXPECT_EQ(column.x() > screens.center().x(), rtl);
    } else {
        EXPECT_LT(screens.bottom(), s->bottomBar()->geometry().top());
    }

    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    // Without the variable the test ends here, with only the layout checked.
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dir));
        const QString file =
            QString::fromUtf8(dir) + QStringLiteral("/shell_%1.png").arg(QString::fromUtf8(c.name));
        EXPECT_TRUE(shell.grab().save(file));
        // Only the narrow admin shell gets a second picture, with the More sheet open, such as
        // shell_AdminNarrowEnglish_more.png.
        if (!s->isWide() && c.role == StaffRole::admin) {
            s->showMoreDestinations();
            EXPECT_TRUE(
                shell.grab().save(QString::fromUtf8(dir) +
                                  QStringLiteral("/shell_%1_more.png").arg(QString::fromUtf8(c.name))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ShellRendering, ::testing::ValuesIn(kRenders),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test
