#include "core/diagnostics/guarded_zone.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

// Every test program runs with a QApplication on the offscreen platform and
// with its data folder in a fresh temporary directory.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dataDir;
    qputenv("QUORVANE_DATA_DIR", dataDir.path().toUtf8());
    // No test talks to the real cloud server; those that need one start their own.
    qputenv("QUORVANE_SYNC_SERVER_URL", QByteArray());

    // The same application object as the program, so event-handler failures
    // are logged the same way.
    quorvane::GuardedApplication app(argc, argv);
    // Idle pool threads end on their own after 30 s, at any moment: one ending
    // while the leak check at exit holds every thread makes the check crash.
    // They stay until the tests are done, then end before the check.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
