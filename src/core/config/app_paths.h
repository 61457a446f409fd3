#pragma once

#include <QString>

namespace quorvane {

// The application's private folders, created when missing. Both live under
// the user's application data folder; QUORVANE_DATA_DIR moves them (tests,
// portable installs).
QString applicationDataDirectory();
QString documentsDirectory();
QString applicationSupportDirectory();
QString preferencesFilePath();

} // namespace quorvane
