// Wiping a device that holds a year of trade (100,000 sales) and 1,000
// product pictures, against the raw work of deleting the pictures and the
// database file directly.
#include "core/database/app_database.h"
#include "core/providers/database_providers.h"
#include "core/state/app_scope.h"
#include "core/utils/local_asset_paths.h"
#include "features/app_settings/data/device_wipe.h"
#include "large_store.h"
#include "platform/window_manager.h"
#include "support/bench_main.h"
#include "support/bench_session.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvane;
using quorvane::bench::LargeStore;
using quorvane::bench::MemoryPreferenceStore;
using quorvane::bench::NoWindowManager;

namespace {

// With three items per sale, the template store holds 300,000 sale items besides the sales.
constexpr int kSales = 100'000;
constexpr int kImages = 1'000;

// The store is built once and copied into each fresh data folder.
const LargeStore& templateStore() {
    static const LargeStore store({.products = 1'000, .sales = kSales, .itemsPerSale = 3});
    return store;
}

// A data folder as a busy shop leaves it: the store and its pictures.
class FullDevice {
public:
    FullDevice() {
        // The variable holds for the whole process, so the device built last decides where the
        // app's paths point. It must be set before the scope below opens anything.
        qputenv("QUORVANE_DATA_DIR", m_dir.path().toUtf8());
        {
            // Opening the app once lets it create the database under its own name and place, which
            // the search below then finds. The inner block closes the scope before that file is
            // replaced.
            AppScope scope(AppConfig::retail(), services());
            scope[databaseProvider].read()->run([](SqlConnection&) {}).waitForFinished();
        }
        QDirIterator files(m_dir.path(), {QStringLiteral("*.db"), QStringLiteral("*.sqlite")}, QDir::Files,
                           QDirIterator::Subdirectories);
        m_databasePath = files.next();
        // The side files go too, because a write-ahead log left from the empty database does not
        // belong to the copied file that takes its place.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_databasePath + suffix);
        if (!QFile::copy(templateStore().filePath(), m_databasePath))
            throw std::runtime_error("cannot copy the bench store");
        const QDir images = LocalAssetPaths::ensureProductImagesDir();
        // 1,000 files of 24 KiB come to about 24.6 MB. The content is plain filler and not a
        // decodable image.
        const QByteArray picture(24 * 1024, 'x');
        for (int i = 0; i < kImages; ++i) {
            QFile file(images.filePath(QStringLiteral("product-%1.jpg").arg(i)));
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write a picture");
            file.write(picture);
        }
    }

    // The returned services point into this object, so the device must outlive a scope built with
    // them.
    AppScope::Services services() { return {nullptr, nullptr, &m_preferences, &m_windows}; }
    const QString& databasePath() const { return m_databasePath; }

private:
    QTemporaryDir m_dir;
    MemoryPreferenceStore m_preferences;
    NoWindowManager m_windows;
    QString m_databasePath;
};

void BM_WipeDevice(benchmark::State& state) {
    // Builds the shared store before the first iteration, so the devices only have to copy it.
    templateStore();
    for (auto _ : state) {
        FullDevice device;
        // Declared after device, so the scope closes while the folder and the services it uses
        // still exist.
        AppScope scope(AppConfig::retail(), device.services());
        // The empty job makes sure the copied database is open before the timer starts. The wipe
        // then runs against an app in use, and opening is not counted.
        scope[databaseProvider].read()->run([](SqlConnection&) {}).waitForFinished();
        bool done = false;
        bool failed = false;
        QElapsedTimer timer;
        timer.start();
        // The lambda takes references as parameters instead of capturing them: its closure is a
        // temporary that is gone after the call, while parameters live on in the coroutine frame.
        // The locals they refer to outlast the coroutine because the loop below waits for done.
        [](AppScope& s, bool& finished, bool& failure) -> QCoro::Task<void> {
            try {
                co_await wipeQuorvaneUserDataStores(s);
            } catch (...) {
                // An exception is turned into a flag so that finished is still set; otherwise the
                // loop below would never end.
                failure = true;
            }
            finished = true;
        }(scope, done, failed);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Only the wipe counts as iteration time; building the device and opening the app do not.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (failed) state.SkipWithError("the wipe failed");
    }
    state.counters["sales"] = kSales;
    state.counters["images"] = kImages;
}
BENCHMARK(BM_WipeDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The raw twin: delete every picture and the database file.
void BM_WipeDeviceRaw(benchmark::State& state) {
    templateStore();
    for (auto _ : state) {
        FullDevice device;
        QElapsedTimer timer;
        timer.start();
        // The path resolves through the data folder variable that the FullDevice constructor has
        // just set.
        QDirIterator pictures(LocalAssetPaths::supportRoot().filePath(LocalAssetPaths::kProductImagesDir),
                              QDir::Files);
        while (pictures.hasNext())
            QFile::remove(pictures.next());
        // No app is opened on the copy here, so the side files may be absent; QFile::remove then
        // just returns false.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(device.databasePath() + suffix);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["sales"] = kSales;
    state.counters["images"] = kImages;
}
BENCHMARK(BM_WipeDeviceRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
