/*
 * Redirects TMPDIR to a private folder and reads back the log written below it. The constructor
 * saves the old value before replacing it, and the destructor restores it.
 */
#include "support/temp_log_dir.h"

#include "core/diagnostics/crash_logger.h"

#include <QFile>
#include <QRegularExpression>

namespace quorvane::test {

TempLogDir::TempLogDir()
    : m_previousTmp(qgetenv("TMPDIR"))
    , m_hadTmp(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", m_dir.path().toUtf8());
}

TempLogDir::~TempLogDir() {
    // An empty value and an unset variable both read as an empty array, hence the flag.
    if (m_hadTmp)
        qputenv("TMPDIR", m_previousTmp);
    else
        qunsetenv("TMPDIR");
    // The logger keeps pointing into the removed folder, so later entries are dropped.
}

QString TempLogDir::logText() const {
    QFile file(logPath());
    // No log written yet reads as empty text, so entries() gives an empty list.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList TempLogDir::entries() const {
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "));
    QStringList result;
    for (QString entry : logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        result << entry.remove(stamp);
    }
    return result;
}

} // namespace quorvane::test
