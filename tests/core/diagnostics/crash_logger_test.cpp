#include "core/diagnostics/crash_logger.h"

#include "support/temp_log_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::test::TempLogDir;

namespace {

void writeFile(const QString& path, qint64 size, char fill) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, fill));
}

} // namespace

struct RotationCase {
    const char* name;
    qint64 existingSize;
    bool hasPrevious;
    bool rotates;
};

class CrashLoggerRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(CrashLoggerRotation, RotatesOnlyAtOneMebibyte) {
    const RotationCase& c = GetParam();
    TempLogDir dir;
    writeFile(dir.logPath(), c.existingSize, 'a');
    if (c.hasPrevious) writeFile(dir.logPath() + ".previous", 10, 'p');

    CrashLogger::initialize();

    QFile log(dir.logPath());
    QFile previous(dir.logPath() + ".previous");
    if (c.rotates) {
        EXPECT_EQ(previous.size(), c.existingSize);
        EXPECT_TRUE(QRegularExpression("^\\d{4}-").match(dir.logText()).hasMatch());
        EXPECT_LT(log.size(), 1000);
    } else {
        EXPECT_GT(log.size(), c.existingSize);
        EXPECT_EQ(previous.exists(), c.hasPrevious);
    }
    EXPECT_TRUE(dir.logText().contains("Process started; platform=linux; version="));
}

INSTANTIATE_TEST_SUITE_P(, CrashLoggerRotation,
                         ::testing::Values(RotationCase{"JustBelow", 1'048'575, false, false},
                                           RotationCase{"Exactly", 1'048'576, false, true},
                                           RotationCase{"ReplacesOlderPrevious", 1'048'576, true, true},
                                           RotationCase{"BelowKeepsPrevious", 100, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashLogger, EntryFormat) {
    TempLogDir dir;
    CrashLogger::initialize();
    CrashLogger::breadcrumb("Hello");
    CrashLogger::recordError("Bad thing\nsecond line", "#0 frame\n#1 frame", "Context");

    const QString text = dir.logText();
    const QStringList entries = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 3);
    const QRegularExpression stamp(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\[(INFO|ERROR)\\] ");
    for (const QString& entry : entries)
        EXPECT_TRUE(stamp.match(entry).hasMatch()) << entry.toStdString();
    EXPECT_TRUE(entries[1].endsWith("[INFO] Hello"));
    EXPECT_TRUE(entries[2].endsWith("[ERROR] Context: Bad thing\nsecond line\n#0 frame\n#1 frame"));
    // One time stamp and one CR LF per multi-line entry.
    EXPECT_EQ(entries[2].count(QRegularExpression("\\d{4}-\\d\\d-\\d\\dT")), 1);
    EXPECT_EQ(text.count("\r\n"), 3);
    EXPECT_TRUE(text.endsWith("#1 frame\r\n"));
}

TEST(CrashLogger, UnwritableTemporaryDirectoryDropsEntriesSilently) {
    TempLogDir dir;
    // A file where the "Quorvane" folder should be makes the folder impossible.
    writeFile(dir.tempPath() + "/Quorvane", 1, 'x');

    CrashLogger::initialize();
    CrashLogger::breadcrumb("dropped");
    CrashLogger::recordError("dropped", "", "ctx");

    EXPECT_TRUE(CrashLogger::logFilePath().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.logPath()));
}
