/*
 * Times the two costly parts of sending data to the cloud: pushing 10,000 pending rows through the
 * sync engine, and getting pictures ready for upload. PushBench fills its database once; each
 * iteration then sets the rows back to pending with the clock stopped and runs the engine until
 * none are left. The picture benchmarks work on generated JPEGs made before timing starts. Each
 * benchmark is followed by a raw twin built from bare SQLite, networking, file or QImage calls, as
 * the figure to compare against.
 */
#include "core/database/app_database.h"
#include "core/state/clock.h"
#include "core/state/provider.h"
#include "core/sync/cloud_sync_run_steps.h"
#include "core/sync/sync_asset_preparation.h"
#include "core/sync/sync_engine.h"
#include "core/utils/bounded_image_decode.h"
#include "platform/preference_store.h"
#include "support/bench_main.h"
#include "support/fake_cloud_server.h"
#include "support/memory_preferences.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace quorvane;
using quorvane::test::FakeCloudServer;

namespace {

// Kept even, since half go to categories and half to products; an odd number would lose a row to
// the integer division.
constexpr int kRows = 10'000;

using bench::MemoryPreferences;

// Sleeps between events rather than polling, so the worker threads keep the cores.
template <typename Done>
void spinUntil(Done done) {
    // Blocks until an event arrives in this thread, so whatever makes done true has to come with
    // one. A flag set from another thread without an event would not end the wait.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QCoro::Task<void> runTo(SyncEngine& engine, bool& done) {
    co_await engine.runOnce();
    done = true;
}

// One business that syncs with 10,000 rows of its own (half categories,
// half products), and an engine over it that pushes to the fake server.
struct PushBench {
    PushBench() {
        database.read()
            ->run([](SqlConnection& c) {
                // A single transaction for the 10,001 inserts spares a commit per row. The
                // business is written as synced, and pendingLeft counts the other two tables only.
                c.transaction([](SqlConnection& tx) {
                    tx.execute("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, "
                               "sync_status) VALUES ('b0', 'Shop', 0, 1, 'K7Q2M0', 'synced')");
                    for (int i = 0; i < kRows / 2; ++i) {
                        tx.execute("INSERT INTO categories (id, business_id, name, icon_name, created_at) "
                                   "VALUES (?, 'b0', ?, 'box', 0)",
                                   {QStringLiteral("c%1").arg(i), QStringLiteral("Category %1").arg(i)});
                        tx.execute("INSERT INTO products (id, business_id, name, price, stock_qty, sku, "
                                   "created_at, updated_at) VALUES (?, 'b0', ?, 1250, 3, ?, 0, 0)",
                                   {QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i),
                                    QStringLiteral("SKU-%1").arg(i)});
                    }
                });
            })
            .waitForFinished();
        // Its own row went with an earlier seed push: the server knows the business.
        server.businessFor(QStringLiteral("K7Q2M0")).businessId = QStringLiteral("b0");
        // The dependencies hold addresses of members and lambdas that capture this, so a PushBench
        // must not be moved.
        engine = std::make_unique<SyncEngine>(SyncEngine::Dependencies{
            .database = &database,
            .clock = &Clock::system(),
            .scheduler = &Scheduler::system(),
            .preferences = &preferences,
            .appType = "restaurant",
            .steps =
                [](AppDatabase& db) {
                    return std::make_unique<CloudSyncRunSteps>(db, Scheduler::system(), "restaurant",
                                                               HttpLimits{}, [](const QString&) {});
                },
            .serverUrl = [this] { return server.baseUrl(); },
            .log = [](const QString&) {},
        });
    }

    // Only the status changes, so the same rows can be pushed again in each iteration without
    // being written anew.
    void markAllPending() {
        database.read()
            ->run([](SqlConnection& c) {
                c.execute("UPDATE categories SET sync_status = 'pending'");
                c.execute("UPDATE products SET sync_status = 'pending'");
            })
            .waitForFinished();
    }
    // Counts whatever is not synced rather than what is pending, so a row marked failed still
    // counts as left and gets another run.
    qint64 pendingLeft() {
        return database.read()
            ->customSelect("SELECT (SELECT COUNT(*) FROM categories WHERE sync_status != 'synced') + "
                           "(SELECT COUNT(*) FROM products WHERE sync_status != 'synced')")
            .result()
            .first()
            .value(0)
            .toLongLong();
    }
    // Runs at least once, then until nothing is left. At 600 rows a run, 10,000 rows need 17 runs,
    // so the cap of 100 leaves ample room and still ends the loop when rows stay unsent.
    int runUntilSent() {
        int runs = 0;
        do {
            bool done = false;
            auto run = runTo(*engine, done);
            spinUntil([&] { return done; });
            ++runs;
        } while (pendingLeft() > 0 && runs < 100);
        return runs;
    }

    // The first part is the name the database is opened with below, so the two have to change
    // together.
    QString filePath() const { return dir.filePath("bench.db.sqlite"); }

    // Members are destroyed in reverse order: the engine first, then the database it points to,
    // and the folder with the files last.
    QTemporaryDir dir;
    MemoryPreferences preferences;
    FakeCloudServer server{FakeCloudServer::Mode::store};
    SyncEngine::DatabaseProvider database{"database", [this](ProviderRef&) {
                                              auto db = std::make_shared<AppDatabase>(
                                                  "bench.db", Clock::system(), dir.path());
                                              db->setPreferenceStore(&preferences);
                                              return db;
                                          }};
    std::unique_ptr<SyncEngine> engine;
};

QByteArray jpeg(const QImage& image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

// A photo-like picture: a gradient with grain, so JPEG cannot squeeze it flat.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The seed is fixed, so calls with the same dimensions draw the same picture, and photoOfSize
    // compares qualities on equal pixels.
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y) {
        // RGB32 keeps each pixel in 32 bits, the size of a QRgb, which is what makes this cast
        // valid.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Grain is 0 to 47 and the gradients reach 199 at most, so the largest sum is 246 and
            // the masks never cut a value off.
            const int grain = int(random.bounded(48));
            line[x] =
                qRgb((x * 200 / width + grain) & 255, (y * 200 / height + grain) & 255, (128 + grain) & 255);
        }
    }
    return image;
}

// A JPEG of the given dimensions padded to exactly `size` bytes.
QByteArray photoOfSize(int width, int height, qsizetype size) {
    QByteArray bytes;
    // Tries quality 95, 85 and so on down to 15, and stops at the first JPEG that fits into size.
    for (int quality = 95; quality > 5; quality -= 10) {
        bytes = jpeg(photo(width, height), quality);
        if (bytes.size() <= size) break;
    }
    // The zeros follow the end of the image data, so the file grows while the picture stays the
    // same. The max keeps the count from going negative when no quality fitted.
    bytes.append(QByteArray(std::max<qsizetype>(0, size - bytes.size()), '\0'));
    return bytes;
}

} // namespace

// 10,000 waiting rows pushed to the fake server by runs back to back, 600 a
// run, each accepted row marked where it did not change. Goal: under 3 s.
static void BM_PushTenThousandRows(benchmark::State& state) {
    PushBench bench;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.markAllPending();
        state.ResumeTiming();
        runs = bench.runUntilSent();
    }
    state.counters["runs"] = runs;
}
BENCHMARK(BM_PushTenThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Its raw twin: the rows read straight from SQLite, the same number of
// batches posted (bodies of the same size) on one client, and one UPDATE of
// the statuses per batch and table.
static void BM_PushTenThousandRowsRaw(benchmark::State& state) {
    PushBench bench;
    // With the engine gone, the fixture has nothing that pushes or marks the pending rows while
    // the raw loop works on them.
    bench.engine.reset();
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QNetworkAccessManager manager;
    const QString url = bench.server.baseUrl() + "/sync_push.php";
    const int batchSize = SyncEngine::kBatchSize;
    for (auto _ : state) {
        state.PauseTiming();
        bench.markAllPending();
        state.ResumeTiming();
        // Both lists grow in step, so the same offset and length cut the same rows out of each.
        QList<QByteArray> records;
        QStringList ids;
        for (const char* sql :
             {"SELECT id, business_id, name, icon_name, created_at, sync_status FROM categories "
              "WHERE business_id = 'b0' AND sync_status IN ('pending', 'failed')",
              "SELECT id, business_id, name, description, price, cost_price, stock_qty, sku, "
              "barcode, image, category_id, is_available, is_service, tracks_stock, "
              "created_at, updated_at, sync_status FROM products WHERE business_id = 'b0' AND "
              "sync_status IN ('pending', 'failed')"}) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QByteArray record = "{";
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    record += '"';
                    record += sqlite3_column_name(statement, i);
                    record += "\":\"";
                    // A NULL column comes back as a null pointer, which QByteArray appends as
                    // nothing.
                    record += reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    record += "\",";
                }
                record += '}';
                records << record;
                ids << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
            sqlite3_finalize(statement);
        }
        // The last batch may be shorter: min stops the records at their end, and mid below does
        // the same for the ids.
        for (qsizetype from = 0; from < records.size(); from += batchSize) {
            QByteArray body = R"({"sync_code":"K7Q2M0","records":[)";
            for (qsizetype i = from; i < std::min(records.size(), from + batchSize); ++i)
                body += records[i] + ',';
            body += "]}";
            QNetworkRequest request{QUrl(url)};
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
            QNetworkReply* reply = manager.post(request, body);
            spinUntil([reply] { return reply->isFinished(); });
            benchmark::DoNotOptimize(reply->readAll());
            reply->deleteLater();
            // Gives a list such as 'c0','c1','c2'. These ids are a letter and a number, so there
            // is no quote to escape.
            const QString list = "'" + ids.mid(from, batchSize).join("','") + "'";
            // A batch can hold the last categories and the first products together, so both tables
            // are updated. The c and p prefixes keep an id from matching in the wrong table.
            for (const char* table : {"categories", "products"}) {
                const QByteArray update = QByteArray("UPDATE ") + table +
                                          " SET sync_status = 'synced' WHERE id IN (" + list.toUtf8() + ")";
                sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr);
            }
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PushTenThousandRowsRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 9 MiB photo of 6000 x 4000 made ready for upload: decoded, scaled to 2048
// and encoded until it fits 2 MiB.
static void BM_PrepareNineMiBPhoto(benchmark::State& state) {
    const QByteArray source = photoOfSize(6000, 4000, 9 * 1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(prepareSyncAssetUploadBytes(source, "photo.jpg"));
    // Prepared once more after the loop, outside the timing, to report the size.
    state.counters["sent_bytes"] = double(prepareSyncAssetUploadBytes(source, "photo.jpg").bytes.size());
}
BENCHMARK(BM_PrepareNineMiBPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its raw twin: the one decode, scale and encode QImage needs for it.
static void BM_PrepareNineMiBPhotoRaw(benchmark::State& state) {
    const QByteArray source = photoOfSize(6000, 4000, 9 * 1024 * 1024);
    for (auto _ : state) {
        const QImage image = QImage::fromData(source);
        // The proportions are kept, so 6000 x 4000 becomes 2048 x 1365. It is encoded once at
        // quality 85, with no check of the resulting size.
        benchmark::DoNotOptimize(jpeg(image.scaledToWidth(2048, Qt::FastTransformation), 85));
    }
}
BENCHMARK(BM_PrepareNineMiBPhotoRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 300 KiB picture within the limits: only its header is decoded and it is
// sent as stored.
static void BM_PrepareSmallPictureFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("small.jpg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(photoOfSize(1200, 900, 300 * 1024));
    // Closing writes out what is still buffered, so the timed calls find the complete file.
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(prepareSyncAssetUploadFile(path));
}
BENCHMARK(BM_PrepareSmallPictureFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Its raw twin: the file read whole.
static void BM_PrepareSmallPictureFileRaw(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("small.jpg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(photoOfSize(1200, 900, 300 * 1024));
    file.close();
    for (auto _ : state) {
        // Opened afresh in each iteration, so the time covers opening the file as well as reading
        // it.
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(in.readAll());
    }
}
BENCHMARK(BM_PrepareSmallPictureFileRaw)->Unit(benchmark::kMicrosecond)->UseRealTime();

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
