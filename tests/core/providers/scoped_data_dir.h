#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace quorvane::test {

// Gives one test its own documents and support folders, so database files
// do not carry rows from one test to the next.
class ScopedDataDir {
public:
    ScopedDataDir()
        : m_previous(qgetenv("QUORVANE_DATA_DIR")) {
        qputenv("QUORVANE_DATA_DIR", m_dir.path().toUtf8());
    }
    ~ScopedDataDir() { qputenv("QUORVANE_DATA_DIR", m_previous); }
    ScopedDataDir(const ScopedDataDir&) = delete;
    ScopedDataDir& operator=(const ScopedDataDir&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace quorvane::test
