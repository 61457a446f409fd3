#include "core/diagnostics/guarded_zone.h"

#include <QStandardPaths>
#include <QTemporaryDir>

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
