#pragma once

#include "support/scoped_env.h"

#include <QTemporaryDir>

namespace quorvane::test {

// Gives one test its own documents and support folders, so database files
// do not carry rows from one test to the next.
class ScopedDataDir {
public:
    ScopedDataDir() = default;
    ScopedDataDir(const ScopedDataDir&) = delete;
    ScopedDataDir& operator=(const ScopedDataDir&) = delete;

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env{"QUORVANE_DATA_DIR", m_dir.path().toUtf8()};
};

} // namespace quorvane::test
