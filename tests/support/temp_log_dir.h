#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quorvane::test {

// Points the system temporary directory (and so the crash log) at a fresh
// folder for the lifetime of the object.
class TempLogDir {
public:
    TempLogDir();
    ~TempLogDir();

    QString tempPath() const { return m_dir.path(); }
    QString logPath() const { return m_dir.path() + QStringLiteral("/Quorvane/logs/quorvane.log"); }
    QString logText() const;
    // Log entries without their time stamps, in order.
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousTmp;
    bool m_hadTmp = false;
};

} // namespace quorvane::test
