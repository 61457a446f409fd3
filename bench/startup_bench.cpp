// Start-up costs: a crash-log entry, and the database work a run does before
// its PIN screen on a year-old store, against raw SQLite doing the same reads.

#include "core/database/daos/staff_dao.h"
#include "core/database/seed.h"
#include "core/diagnostics/crash_logger.h"
#include "core/utils/asset_path_migration.h"
#include "large_store.h"
#include "support/app_vs_raw.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

using bench::reportPair;
using bench::secondsSince;
using bench::SteadyClock;

// Cost of one crash-log entry: open, append, flush, close on the UI thread.
void BM_CrashLoggerBreadcrumb(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("TMPDIR", dir.path().toUtf8());
    CrashLogger::initialize();
    for (auto _ : state)
        CrashLogger::breadcrumb(QStringLiteral("Breadcrumb from the benchmark"));
}
BENCHMARK(BM_CrashLoggerBreadcrumb);

void rawReadAll(RawStatement& statement) {
    while (statement.step()) {
    }
    statement.reset();
}

// Open, schema check and indexes, the asset-path and staff start-up steps,
// the business list and the business's staff for the PIN pad. The raw twin
// opens the file and runs the same reads.
void BM_StartupToPin(benchmark::State& state) {
    static LargeStore store;
    MemoryPreferenceStore preferences;
    const QString business = store.businessId();
    const QString directory = QFileInfo(store.filePath()).absolutePath();
    auto startUp = [&] {
        auto database = std::make_unique<AppDatabase>(QStringLiteral("bench"), Clock::system(), directory);
        database->setPreferenceStore(&preferences);
        migrateAssetPathsToRelative(*database).waitForFinished();
        seedDatabaseIfEmpty(*database).waitForFinished();
        benchmark::DoNotOptimize(database->businesses().select().result().size());
        benchmark::DoNotOptimize(database->async(&StaffDao::listByBusiness, business).result().size());
        return database;
    };
    startUp(); // the first run seeds the owner; later runs find it
    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        std::unique_ptr<AppDatabase> database = startUp();
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        database.reset();

        start = SteadyClock::now();
        sqlite3* db = nullptr;
        sqlite3_open(store.filePath().toUtf8().constData(), &db);
        rawExec(db, "PRAGMA journal_mode = WAL");
        rawExec(db, "PRAGMA synchronous = FULL");
        {
            RawStatement version(db, "PRAGMA user_version");
            rawReadAll(version);
            RawStatement images(
                db, "SELECT id, image FROM products WHERE image IS NOT NULL AND TRIM(image) <> ''");
            rawReadAll(images);
            RawStatement logos(db,
                               "SELECT id, logo FROM businesses WHERE logo IS NOT NULL AND TRIM(logo) <> ''");
            rawReadAll(logos);
            RawStatement businesses(db, "SELECT * FROM businesses");
            rawReadAll(businesses); // the seed's pass
            rawReadAll(businesses); // the list the gate shows
            RawStatement staff(db, "SELECT * FROM staff_users WHERE business_id = ?");
            const QByteArray id = business.toUtf8();
            staff.text(1, id);
            rawReadAll(staff); // the seed's check
            staff.text(1, id);
            rawReadAll(staff); // the PIN pad
        }
        sqlite3_close(db);
        raw += secondsSince(start);
        state.SetIterationTime(appSeconds);
    }
    reportPair(state, app, raw);
}
BENCHMARK(BM_StartupToPin)->UseManualTime()->Unit(benchmark::kMillisecond);

// The schema of a store the application made, as SQL the raw twin can run.
QList<QByteArray> schemaOf(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QList<QByteArray> statements;
    {
        RawStatement schema(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
        while (schema.step())
            statements.append(reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0)));
    }
    sqlite3_close(db);
    return statements;
}

// The first start on a new terminal, before onboarding shows: the store is
// created, the start-up steps run and the business list is read (empty).
// The raw twin creates the same schema in one transaction and reads the same
// list. A commit's sync is most of either on a real disk.
void BM_NewStoreToFirstRead(benchmark::State& state) {
    MemoryPreferenceStore preferences;
    const auto startUp = [&preferences](const QString& directory) {
        auto database = std::make_unique<AppDatabase>(QStringLiteral("bench"), Clock::system(), directory);
        database->setPreferenceStore(&preferences);
        migrateAssetPathsToRelative(*database).waitForFinished();
        seedDatabaseIfEmpty(*database).waitForFinished();
        benchmark::DoNotOptimize(database->businesses().select().result().size());
        return database;
    };
    QList<QByteArray> schema;
    {
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/new-store-XXXXXX"));
        startUp(dir.path()).reset();
        schema = schemaOf(dir.filePath(QStringLiteral("bench.sqlite")));
    }
    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        QTemporaryDir appDir(QDir::currentPath() + QStringLiteral("/new-store-XXXXXX"));
        QTemporaryDir rawDir(QDir::currentPath() + QStringLiteral("/new-store-XXXXXX"));
        auto start = SteadyClock::now();
        std::unique_ptr<AppDatabase> database = startUp(appDir.path());
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        database.reset();

        start = SteadyClock::now();
        sqlite3* db = nullptr;
        sqlite3_open(rawDir.filePath(QStringLiteral("bench.sqlite")).toUtf8().constData(), &db);
        rawExec(db, "PRAGMA journal_mode = WAL");
        rawExec(db, "PRAGMA synchronous = FULL");
        rawExec(db, "BEGIN IMMEDIATE");
        for (const QByteArray& sql : schema)
            rawExec(db, sql.constData());
        rawExec(db, QByteArray("PRAGMA user_version = ")
                        .append(QByteArray::number(AppDatabase::schemaVersion))
                        .constData());
        rawExec(db, "COMMIT");
        {
            RawStatement businesses(db, "SELECT * FROM businesses");
            rawReadAll(businesses);
        }
        sqlite3_close(db);
        raw += secondsSince(start);
        state.SetIterationTime(appSeconds);
    }
    reportPair(state, app, raw);
}
BENCHMARK(BM_NewStoreToFirstRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
