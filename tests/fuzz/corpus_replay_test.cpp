// Every committed input of the fuzz targets, their corpora and the findings
// that were fixed, run through the targets' own checks in the ordinary test
// build: the sanitizer suite keeps them mended without a libFuzzer build.
#include "fuzz_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <ostream>

// Each target's entry point, renamed for this program by its build.
#define QUORVANE_FUZZ_TARGETS(X)                                                                             \
    X(catalogue_import)                                                                                      \
    X(image_decode)                                                                                          \
    X(message_format)                                                                                        \
    X(number_fields)                                                                                         \
    X(public_menu_status)                                                                                    \
    X(receipt_escpos)                                                                                        \
    X(sync_pull)                                                                                             \
    X(sync_restore)

#define QUORVANE_DECLARE_TARGET(name) extern "C" int replay_##name(const uint8_t* data, size_t size);
QUORVANE_FUZZ_TARGETS(QUORVANE_DECLARE_TARGET)

namespace quorvane::fuzz {
namespace {

struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

#define QUORVANE_TARGET_ENTRY(name) Target{#name, &replay_##name},
const Target kTargets[] = {QUORVANE_FUZZ_TARGETS(QUORVANE_TARGET_ENTRY)};

void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name;
}

// The corpus seeds and grows the fuzzer; a finding's input is kept apart so
// a pruned corpus never loses it.
QStringList inputsOf(const QString& target) {
    QStringList files;
    for (const char* folder : {"corpus", "findings"}) {
        const QDir dir(QStringLiteral(QUORVANE_FUZZ_DIR "/%1/%2").arg(QLatin1String(folder), target));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryInputPassesTheTargetsChecks) {
    const Target& target = GetParam();
    const QStringList files = inputsOf(QString::fromLatin1(target.name));
    // A moved or emptied folder must not pass as a clean run.
    ASSERT_FALSE(files.isEmpty()) << "no corpus for " << target.name;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        try {
            EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())),
                      0);
        } catch (const std::exception& e) {
            // A finding, or anything else the target let out.
            ADD_FAILURE() << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace quorvane::fuzz
