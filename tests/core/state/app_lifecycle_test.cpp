/*
 * Takes a real widget through minimizing, restoring, hiding and showing and checks the sequence of
 * states the lifecycle object reports. The window is shown and watched before the signal is
 * connected, so the list holds just the changes that follow.
 */
#include "core/state/app_lifecycle.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvane::test {

TEST(AppLifecycle, FollowsTheWindowIntoTheBackgroundAndBack) {
    QList<AppLifecycleState> seen;
    AppLifecycle lifecycle;
    QWidget window;
    window.show();
    lifecycle.watchWindow(&window);
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged,
                     [&](AppLifecycleState state) { seen << state; });

    window.setWindowState(Qt::WindowMinimized);
    window.setWindowState(Qt::WindowNoState);
    window.hide();
    window.show();
    // Shown again while already in the foreground: nothing new.
    window.show();
    // Minimizing gives paused and hiding gives hidden, while both ways back give resumed.
    EXPECT_EQ(seen, (QList<AppLifecycleState>{AppLifecycleState::paused, AppLifecycleState::resumed,
                                              AppLifecycleState::hidden, AppLifecycleState::resumed}));
}

} // namespace quorvane::test
