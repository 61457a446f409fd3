#include "core/diagnostics/crash_logger.h"

#include "support/temp_log_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <csignal>
#include <cstdlib>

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

// Outside any anonymous namespace and exported from the test program, so the
// trace can name it.
[[gnu::noinline]] void raiseFatalSignalForTest(int signal) {
    if (signal == SIGSEGV) {
        // A real fault, not a sent signal: a page nobody may touch.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    } else if (signal == SIGABRT) {
        // Called through a pointer the compiler cannot see through: a call it
        // knows never returns may end the function, and its return address
        // then names whatever function comes next.
        void (*volatile abortNow)() = std::abort;
        abortNow();
    } else {
        ::raise(signal);
    }
    // Not a tail call, so this frame is still on the stack when the signal comes.
    asm volatile("" ::: "memory");
}

struct FatalSignalCase {
    const char* name;
    int signal;
    const char* line;
};

class CrashLoggerFatalSignal : public ::testing::TestWithParam<FatalSignalCase> {};

// The child process takes the signal; the parent reads what it left in the log.
TEST_P(CrashLoggerFatalSignal, WritesTheSignalAndANamedBacktraceThenEndsByTheSignal) {
    const FatalSignalCase& c = GetParam();
    TempLogDir dir;
    EXPECT_EXIT(
        {
            // The default action below ours, so the child ends by the signal
            // whether or not a sanitizer handles it.
            ::signal(c.signal, SIG_DFL);
            CrashLogger::initialize();
            CrashLogger::installCrashHandlers();
            CrashLogger::breadcrumb("before the crash");
            raiseFatalSignalForTest(c.signal);
        },
        ::testing::KilledBySignal(c.signal), "");

    const QStringList entries = dir.entries();
    ASSERT_EQ(entries.size(), 3) << dir.logText().toStdString();
    EXPECT_EQ(entries[1], "[INFO] before the crash");
    const QString trace = entries[2];
    EXPECT_TRUE(trace.startsWith(QStringLiteral("[ERROR] Fatal signal: ") + c.line)) << trace.toStdString();
    if (c.signal == SIGSEGV)
        EXPECT_TRUE(QRegularExpression(" at 0x[0-9a-f]+\n").match(trace).hasMatch()) << trace.toStdString();
    EXPECT_TRUE(trace.contains("\n#0 ")) << trace.toStdString();
    // backtrace_symbols_fd form: object(mangled name+offset)[address], a space
    // before the address or not depending on the C library.
    EXPECT_TRUE(QRegularExpression(
                    "\n#\\d+ \\S+\\(\\S*raiseFatalSignalForTest\\S*\\+0x[0-9a-f]+\\) ?\\[0x[0-9a-f]+\\]\n")
                    .match(trace)
                    .hasMatch())
        << trace.toStdString();
    // One time stamp for the whole entry, as every other entry has.
    EXPECT_TRUE(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\[ERROR\\] Fatal signal",
                           QRegularExpression::MultilineOption)
            .match(dir.logText())
            .hasMatch());
}

INSTANTIATE_TEST_SUITE_P(, CrashLoggerFatalSignal,
                         ::testing::Values(FatalSignalCase{"Segv", SIGSEGV,
                                                           "SIGSEGV (invalid memory access)"},
                                           FatalSignalCase{"Abort", SIGABRT, "SIGABRT (aborted)"},
                                           FatalSignalCase{"Bus", SIGBUS, "SIGBUS (bus error)"},
                                           FatalSignalCase{"Fpe", SIGFPE, "SIGFPE (arithmetic error)"}),
                         [](const auto& info) { return std::string(info.param.name); });
