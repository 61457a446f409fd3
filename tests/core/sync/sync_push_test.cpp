/*
 * Drives SyncPush, and in the last test a whole SyncEngine run, against a fake cloud server and a
 * real database in a temporary directory. Tests insert local rows, fetch the ones waiting for
 * sync, push them, then compare three places: the bytes the server received, the sync_status left
 * on the rows, and the last_error stored for the business. SyncPushTest scripts the server's
 * answers one by one, while SyncPushStoreTest switches the server to storing what it gets, so
 * uploads and retries can be checked from its side. Rows have to be read again before a new push,
 * because a push works on the snapshot it is given.
 */
#include "core/config/app_paths.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/sync/cloud_sync_run_steps.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_push.h"
#include "core/utils/local_image_store.h"
#include "support/fake_clock.h"
#include "support/fake_cloud_server.h"
#include "support/fake_platform.h"
#include "support/task_outcome.h"
#include "support/test_images.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <iostream>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// The business row, the push context and the lookups in the fake server share this code. It is
// also written out literally in the expected request bodies, so a change here has to be made there
// too.
const QString kShortCode = QStringLiteral("K7Q2M9");

// The members build on each other in declaration order: the database needs the directory and the
// clock, and the pusher needs the database and the log list. Destruction runs backwards, so the
// pusher goes before anything it points to.
class SyncPushTest : public ::testing::Test {
protected:
    // The business row starts as pending, so an unfiltered pending() includes it beside the rows a
    // test adds. The acknowledgement value 5 is there to be found in a seed and missed in a batch.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        exec("INSERT INTO businesses (id, name, logo, created_at, sync_enabled, sync_code, "
             "recovery_code_acknowledged_at, sync_status) VALUES ('b1', 'Corner Shop', NULL, 0, 1, ?, 5, "
             "'pending')",
             {kShortCode});
    }
    // The collected log is printed only when a test has failed, which keeps passing runs quiet.
    void TearDown() override {
        if (HasFailure()) {
            for (const QString& line : std::as_const(lines))
                std::cerr << "  log: " << line.toStdString() << '\n';
        }
    }

    // Blocks until the statement is done, so the next line of a test can rely on its effect.
    void exec(const QString& sql, const QVariantList& params = {}) {
        db.customStatement(sql, params).waitForFinished();
    }
    // sync_status is not given: the column's default makes a new row pending, and the tests depend
    // on that.
    void addCategory(const QString& id) {
        exec("INSERT INTO categories (id, business_id, name, icon_name, created_at) VALUES (?, 'b1', ?, "
             "'box', 0)",
             {id, "Cat " + id});
    }
    // The price is stored as 1250 and goes out as 12.5. Without an image argument the empty
    // QVariant is bound as NULL, a product with no picture.
    void addProduct(const QString& id, const QVariant& image = {}) {
        exec("INSERT INTO products (id, business_id, name, price, stock_qty, image, created_at, updated_at) "
             "VALUES (?, 'b1', ?, 1250, 4, ?, 0, 0)",
             {id, "Tea " + id, image});
    }
    // A picture file in the product folder; gives its stored (relative) path.
    QString addPicture(const QString& name, const QByteArray& bytes) {
        const QString relative = "product_images/" + name;
        // QFile::open does not create missing folders, so the folder has to exist first. mkpath
        // also succeeds when it is already there.
        QDir().mkpath(applicationSupportDirectory() + "/product_images");
        QFile file(applicationSupportDirectory() + "/" + relative);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope at the return, so the bytes are on disk
        // before a push reads them.
        file.write(bytes);
        return relative;
    }
    // A table name cannot be a bound parameter, hence the concatenation; the id is bound. A
    // missing row gives an empty string, which matches none of the expected states.
    QString status(const QString& table, const QString& id) {
        const auto rows =
            db.customSelect("SELECT sync_status FROM " + table + " WHERE id = ?", {id}).result();
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    }
    // Tells three situations apart: the marker text when no state row exists, a null value when
    // the stored push had no error, and otherwise the error code.
    QVariant lastError() {
        const auto rows =
            db.customSelect("SELECT last_error FROM sync_states WHERE business_id = 'b1'").result();
        return rows.isEmpty() ? QVariant(QStringLiteral("<no push stored>")) : rows.first().value(0);
    }
    // Includes rows marked failed as well as pending ones, which is how the retry tests get their
    // rows back. The table filter runs after the query and keeps the order of what remains.
    QList<PendingSyncRow> pending(const QString& table = {}) {
        QList<PendingSyncRow> rows =
            db.async(&SyncDao::pendingSyncRowsForBusiness, QStringLiteral("b1")).result();
        if (!table.isEmpty()) rows.removeIf([&](const PendingSyncRow& row) { return row.table != table; });
        return rows;
    }
    SyncBusinessContext context() const {
        return {.businessId = "b1", .deviceId = "dev-1", .baseUrl = server.baseUrl(), .syncCode = kShortCode};
    }
    // The result is filled in by reference, so it has to stay in scope until the wait ends. A
    // timeout also returns false, and the EXPECT is what tells it from a push that really failed.
    // The 30 s leave room for the pusher's own 3 s limits to strike first.
    bool push(const QList<PendingSyncRow>& rows, std::optional<BusinessDevice> device = std::nullopt) {
        std::optional<bool> result;
        auto task = into(pusher.pushBusinessBatch(context(), rows, device), result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 30s));
        return result.value_or(false);
    }
    // Same waiting scheme as push(), but for the single-row seed call and without a numbering
    // device.
    bool seed(const PendingSyncRow& row) {
        std::optional<bool> result;
        auto task = into(pusher.pushBusinessSeedFirst(context(), row, std::nullopt), result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 30s));
        return result.value_or(false);
    }
    QList<FakeCloudServer::Request> pushes() const { return server.requestsTo("/sync_push.php"); }
    // Gives an empty array when nothing was pushed, so a size check fails cleanly instead of
    // last() being called on an empty list.
    QJsonArray lastRecords() const {
        const auto sent = pushes();
        return sent.isEmpty() ? QJsonArray() : sent.last().json().value("records").toArray();
    }
    // An empty object means that no such record was sent; the held-back picture test uses this as
    // its proof.
    static QJsonObject recordFor(const QJsonArray& records, const QString& table, const QString& id) {
        for (const QJsonValue& r : records) {
            if (r["table"] == table && r["row_id"] == id) return r.toObject();
        }
        return {};
    }
    // Counts over the whole test, not since the last push, so expected numbers add up across
    // several pushes.
    int linesWith(const QString& text) const {
        return int(
            std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }

    QTemporaryDir dir;
    FakeClock clock;
    AppDatabase db{"quorvane.db", clock, dir.path()};
    // In scripted mode the replies are those a test queues or sets as the default.
    FakeCloudServer server{FakeCloudServer::Mode::scripted};
    QStringList lines;
    // The short limits keep a silent server from stalling a test. The log callback writes into the
    // fixture's list through this, so the list has to outlive the pusher.
    SyncPush pusher{{.database = &db,
                     .scheduler = &Scheduler::system(),
                     .appType = "restaurant",
                     .limits = {.connect = 3s, .response = 3s, .read = 3s},
                     .log = [this](const QString& line) { lines << line; }}};
};

} // namespace

TEST_F(SyncPushTest, SendsOneRecordPerRowInTheServersKeyOrder) {
    server.setDefaultAnswer({.status = 200, .body = R"({"ok":true})"});
    addCategory("c1");
    addCategory("c2");
    // One method carries a deletion time and the other does not, to show that deleted_at decides
    // between the delete and upsert operations.
    exec("INSERT INTO payment_methods (id, business_id, name, sort_order, deleted_at) VALUES "
         "('pm1', 'b1', 'Card', 1, 1700000000), ('pm2', 'b1', 'Cash', 0, NULL)");
    addProduct("p1");
    // Six rows: the business, two categories, two payment methods and one product. The renamed
    // copy appended below makes seven, which the push has to bring back to six.
    QList<PendingSyncRow> rows = pending();
    // The same category twice: the later values at the first position.
    PendingSyncRow renamed = pending("categories").first();
    renamed.data["name"] = QStringLiteral("Renamed");
    rows.append(renamed);

    ASSERT_TRUE(push(
        rows,
        BusinessDevice{
            .id = "d1", .businessId = "b1", .deviceCode = "A", .createdAt = {}, .syncStatus = "synced"}));
    // Compared as raw bytes because QJsonObject sorts its keys, so a parsed body could not show
    // the order in which they were sent. The check of sent_at stops after the day.
    const QByteArray body = pushes().last().body;
    EXPECT_TRUE(body.startsWith(R"({"sync_code":"K7Q2M9","device_id":"dev-1","app_type":"restaurant",)"
                                R"("sent_at":"2026-03-14T)"))
        << body.left(200).toStdString();
    EXPECT_TRUE(
        body.contains(R"(,"numbering_device":{"local_device_row_id":"d1","device_code":"A"},"records":[)"));
    // An empty description is sent as an explicit null, not left out.
    EXPECT_TRUE(body.contains(R"({"table":"products","row_id":"p1","op":"upsert","payload":{"id":"p1",)"
                              R"("business_id":"b1","name":"Tea p1","description":null,"price":12.5,)"))
        << body.toStdString();
    EXPECT_EQ(linesWith("Collapsed pending rows from 7 to 6 (latest per table+row_id)"), 1);

    const QJsonArray records = lastRecords();
    ASSERT_EQ(records.size(), 6);
    EXPECT_EQ(records[0]["table"], "businesses");
    const QJsonObject business = records[0]["payload"].toObject();
    EXPECT_EQ(business["app_type"], "restaurant");
    // Held back in a batch, while the seed push does send it.
    EXPECT_FALSE(business.contains("recovery_code_acknowledged_at"));
    EXPECT_EQ(recordFor(records, "categories", renamed.id)["payload"].toObject()["name"], "Renamed");
    // The first category's place is index 3. Had the duplicate kept its own place at the end, it
    // would be at index 5.
    EXPECT_EQ(records[3]["row_id"], renamed.id);
    // A deleted row still travels with its full payload, as the name on the next line shows.
    EXPECT_EQ(recordFor(records, "payment_methods", "pm1")["op"], "delete");
    EXPECT_EQ(recordFor(records, "payment_methods", "pm1")["payload"].toObject()["name"], "Card");
    EXPECT_EQ(recordFor(records, "payment_methods", "pm2")["op"], "upsert");
    EXPECT_FALSE(recordFor(records, "products", "p1")["payload"].toObject().contains("stock_qty"));
}

TEST_F(SyncPushTest, MarksRowsByTheServersAnswer) {
    // result is what the push returns, c1 and c2 are the states the two categories should end in,
    // and outcome is the stored last_error.
    struct Case {
        const char* name;
        FakeCloudServer::Answer answer;
        bool result;
        QString c1, c2;
        QVariant outcome;
    };
    // A null value stands for a stored push without an error, unlike the marker text lastError()
    // gives when nothing was stored.
    const QVariant none;
    // Without an applied map a good answer covers the whole batch; with one, only listed rows
    // count as synced. In the third case c1 is listed, the number 7 is ignored, and c2 appears
    // under a foreign table name, so it fails. The push still returns true there, since the
    // request itself was accepted.
    const Case cases[] = {
        {"no applied map", {.body = R"({"ok":true})"}, true, "synced", "synced", none},
        {"empty applied map", {.body = R"({"ok":true,"applied":{}})"}, true, "failed", "failed", none},
        {"applied lists one, and a foreign table",
         {.body = R"({"ok":true,"applied":{"categories":["c1",7],"evil; DROP TABLE x":["c2"]}})"},
         true,
         "synced",
         "failed",
         none},
        {"not JSON", {.body = "<html>oops</html>"}, false, "failed", "failed", "push_exception"},
        {"ok false",
         {.body = R"({"ok":false,"applied":{"categories":["c1"]}})"},
         false,
         "failed",
         "failed",
         "push_invalid_payload"},
        {"ok not a boolean", {.body = R"({"ok":"true"})"}, false, "failed", "failed", "push_invalid_payload"},
        {"server error",
         {.status = 500, .body = R"({"ok":false})"},
         false,
         "failed",
         "failed",
         "push_http_500"},
        {"no answer", {.drop = true}, false, "failed", "failed", "push_exception"},
    };
    addCategory("c1");
    addCategory("c2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left the rows synced, and then pending() would no longer
        // return them.
        exec("UPDATE categories SET sync_status = 'pending'");
        server.queue(c.answer);
        EXPECT_EQ(push(pending("categories")), c.result);
        EXPECT_EQ(status("categories", "c1"), c.c1);
        EXPECT_EQ(status("categories", "c2"), c.c2);
        EXPECT_EQ(lastError(), c.outcome);
    }
    // Only rows in the batch are marked; the business was filtered out of each of these pushes.
    EXPECT_EQ(status("businesses", "b1"), "pending");
}

TEST_F(SyncPushTest, ALinkedCodeConflictTurnsSyncOff) {
    addCategory("c1");
    server.queue({.status = 409, .body = R"({"ok":false,"error":"Sync Code Already Linked"})"});
    EXPECT_FALSE(push(pending("categories")));
    EXPECT_EQ(lastError(), "push_http_409");
    EXPECT_EQ(status("categories", "c1"), "failed");
    EXPECT_EQ(db.customSelect("SELECT sync_enabled FROM businesses").result().first().value(0), 0);
    EXPECT_EQ(linesWith("Sync code conflict for business b1"), 1);
    // The linked-code conflict logs its own line in place of the general one for non-2xx answers.
    EXPECT_EQ(linesWith("Marked failed: non-2xx response"), 0);

    // Any other conflict leaves the switch alone.
    exec("UPDATE businesses SET sync_enabled = 1");
    // Same status with a different error text, so the decision has to come from the body and not
    // from 409 alone. The category left failed by the first push is sent again here.
    server.queue({.status = 409, .body = R"({"ok":false,"error":"stale"})"});
    EXPECT_FALSE(push(pending("categories")));
    EXPECT_EQ(db.customSelect("SELECT sync_enabled FROM businesses").result().first().value(0), 1);
    EXPECT_EQ(linesWith("Marked failed: non-2xx response"), 1);
}

TEST_F(SyncPushTest, SendsDeletionsAsTheirTargetsAndMarksThemByIt) {
    // The queued deletion names a product that has no local row; the tombstone alone is enough to
    // build the record.
    db.async(&SyncDao::queueSyncDeleteTombstone, QStringLiteral("b1"), QStringLiteral("P9"),
             QStringLiteral("products"), std::optional<QDateTime>(clock.now()))
        .waitForFinished();
    exec("INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, deleted_at) VALUES "
         "('t-bad', 'b1', '', 'x', 1)");
    // Looks the row up by its target because the queueing call chooses the tombstone's own id.
    const auto tombstone = [&](const QString& target) {
        return db.customSelect("SELECT sync_status FROM sync_tombstones WHERE target_row_id = ?", {target})
            .result()
            .first()
            .value(0)
            .toString();
    };

    // The server answers in terms of the deleted row's table and id, so marking has to map P9 in
    // products back to its tombstone.
    server.queue({.body = R"({"ok":true,"applied":{"products":["P9"]}})"});
    ASSERT_TRUE(push(pending("sync_tombstones")));
    const QJsonArray records = lastRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject(),
              (QJsonObject{{"table", "products"},
                           {"row_id", "P9"},
                           {"op", "delete"},
                           {"payload", QJsonObject{{"business_id", "b1"},
                                                   {"deleted_at", clock.now().toMSecsSinceEpoch()}}}}));
    EXPECT_EQ(tombstone("P9"), "synced");
    EXPECT_EQ(tombstone("x"), "failed"); // not sent, and the answer had an applied map
    EXPECT_EQ(linesWith("Invalid tombstone payload for row=t-bad; skipping"), 1);

    exec("UPDATE sync_tombstones SET sync_status = 'pending'");
    // The right table with another row's id does not confirm the deletion.
    server.queue({.body = R"({"ok":true,"applied":{"products":["other"]}})"});
    ASSERT_TRUE(push(pending("sync_tombstones")));
    EXPECT_EQ(tombstone("P9"), "failed");

    exec("UPDATE sync_tombstones SET sync_status = 'pending'");
    // With no applied map everything in the batch is marked synced, including the tombstone that
    // was skipped and never sent.
    server.queue({.body = R"({"ok":true})"});
    ASSERT_TRUE(push(pending("sync_tombstones")));
    EXPECT_EQ(tombstone("P9"), "synced");
    EXPECT_EQ(tombstone("x"), "synced");
}

TEST_F(SyncPushTest, HoldsBackRowsWhosePictureCannotGoAndSendsTheRest) {
    server.setDefaultAnswer({.body = R"({"ok":true})"});
    addProduct("p-gone", "product_images/gone.jpg");
    // 12 * 1024 * 1024 is 12582912 bytes, the figure expected in the log below. This row is the
    // one held back as a whole.
    addProduct("p-huge", addPicture("huge.jpg", QByteArray(12 * 1024 * 1024, 'x')));
    // An absolute path outside the product folder. The file is really created below, so its
    // location and not its absence is what is tested.
    addProduct("p-outside", dir.filePath("elsewhere.jpg"));
    QFile outside(dir.filePath("elsewhere.jpg"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(jpegBytes(gradientImage(10, 10)));
    outside.close();
    // An image that is already a marker passes through unchanged and needs no upload.
    addProduct("p-marker", "sync_asset:k1");
    addCategory("c1");

    ASSERT_TRUE(push(pending()));
    // The oversized picture is turned down before any request is made.
    EXPECT_TRUE(server.requestsTo("/upload_asset.php").isEmpty());
    const QJsonArray records = lastRecords();
    // A missing or outside file costs the record only its image key; the row itself is sent and
    // marked synced.
    EXPECT_FALSE(recordFor(records, "products", "p-gone")["payload"].toObject().contains("image"));
    EXPECT_FALSE(recordFor(records, "products", "p-outside")["payload"].toObject().contains("image"));
    EXPECT_EQ(recordFor(records, "products", "p-marker")["payload"].toObject()["image"], "sync_asset:k1");
    EXPECT_TRUE(recordFor(records, "products", "p-huge").isEmpty());
    EXPECT_EQ(status("products", "p-huge"), "pending");
    EXPECT_EQ(status("products", "p-gone"), "synced");
    EXPECT_EQ(status("categories", "c1"), "synced");
    EXPECT_EQ(linesWith("Asset upload rejected safely:"), 1);
    EXPECT_EQ(linesWith("source: 12582912 bytes"), 1);

    // Only the held-back row left: no request at all, and no error.
    const qsizetype before = pushes().size();
    // Everything else was marked synced by the first push, so only p-huge comes back. Having
    // nothing to send counts as success.
    ASSERT_TRUE(push(pending()));
    EXPECT_EQ(pushes().size(), before);
    EXPECT_EQ(status("products", "p-huge"), "pending");
    EXPECT_EQ(lastError(), QVariant());
    EXPECT_EQ(linesWith("Skipped push: all rows deferred for asset retry {products: 1}"), 1);
}

TEST_F(SyncPushTest, AnUploadThatGivesNoKeyHoldsTheRowBack) {
    addProduct("p1", addPicture("p1.jpg", jpegBytes(gradientImage(40, 30))));
    // Each pair holds the expected log text and the upload answer that causes it. A key made of
    // blanks counts as missing, and ok false outweighs a key that is present.
    const std::pair<const char*, FakeCloudServer::Answer> answers[] = {
        {"upload_asset failed status=500", {.status = 500, .body = R"({"ok":false})"}},
        {"upload_asset missing asset_key", {.body = R"({"ok":true,"asset_key":"  "})"}},
        {"upload_asset invalid payload", {.body = R"({"ok":false,"asset_key":"k"})"}},
        {"upload_asset exception", {.drop = true}},
    };
    for (const auto& [logged, answer] : answers) {
        SCOPED_TRACE(logged);
        // Set as the default and not queued, so it applies however many requests the upload makes.
        server.setDefaultAnswer(answer);
        EXPECT_TRUE(push(pending("products")));
        // Staying pending, not failed, lets the next round pick the row up without a reset.
        EXPECT_EQ(status("products", "p1"), "pending");
        EXPECT_EQ(linesWith(logged), 1);
    }
    EXPECT_TRUE(pushes().isEmpty());
}

TEST_F(SyncPushTest, SeedsTheBusinessRowAloneWithoutMarkingIt) {
    exec("UPDATE businesses SET logo = 'business_logos/l.png'");
    // The number 1 is accepted as true for the changed flag, so epoch 7 is stored.
    server.queue({.body = R"({"ok":true,"pairing_code_changed":1,"auth_epoch":7})"});
    ASSERT_TRUE(seed(pending("businesses").first()));
    const QByteArray body = pushes().last().body;
    // Here sent_at follows the device id directly: a seed has no app_type at the top level and
    // carries it in the payload instead.
    EXPECT_TRUE(body.startsWith(R"({"sync_code":"K7Q2M9","device_id":"dev-1","sent_at":)"))
        << body.toStdString();
    const QJsonObject payload = lastRecords().at(0)["payload"].toObject();
    EXPECT_FALSE(payload.contains("sync_status"));
    EXPECT_FALSE(payload.contains("logo"));
    EXPECT_EQ(payload["sync_code"], kShortCode);
    EXPECT_EQ(payload["app_type"], "restaurant");
    EXPECT_EQ(payload["recovery_code_acknowledged_at"], 5);
    // The seed leaves the row waiting, so a later batch still sends it.
    EXPECT_EQ(status("businesses", "b1"), "pending");
    EXPECT_EQ(db.async(&SyncDao::lastKnownAuthEpochForBusiness, QStringLiteral("b1")).result(), 7);

    exec("UPDATE businesses SET logo = 'sync_asset:L1'");
    // With the flag false the new epoch 9 is ignored and the stored 7 stays.
    server.queue({.body = R"({"ok":true,"pairing_code_changed":false,"auth_epoch":9})"});
    ASSERT_TRUE(seed(pending("businesses").first()));
    EXPECT_EQ(lastRecords().at(0)["payload"].toObject()["logo"], "sync_asset:L1");
    EXPECT_EQ(db.async(&SyncDao::lastKnownAuthEpochForBusiness, QStringLiteral("b1")).result(), 7);

    // Three ways to be refused: a rejected payload, a non-2xx status with a body that is not JSON,
    // and a dropped connection.
    for (const FakeCloudServer::Answer& refusal :
         {FakeCloudServer::Answer{.body = R"({"ok":false})"},
          FakeCloudServer::Answer{.status = 502, .body = "x"}, FakeCloudServer::Answer{.drop = true}}) {
        server.queue(refusal);
        EXPECT_FALSE(seed(pending("businesses").first()));
    }
}

class SyncPushStoreTest : public SyncPushTest {
protected:
    // Runs before SetUp(), so the preference store is in place before the first statement reaches
    // the database.
    SyncPushStoreTest() {
        // The store names its history, which the terminal keeps.
        db.setPreferenceStore(&preferences);
        server.setMode(FakeCloudServer::Mode::store);
        // The business reached the server earlier, with its seed push.
        server.businessFor(kShortCode).businessId = "b1";
    }

    FakePreferenceStore preferences;
};

TEST_F(SyncPushStoreTest, UploadsThePictureAsAFormAndSendsItsMarker) {
    const QByteArray jpeg = jpegBytes(gradientImage(1200, 900));
    // Spaces around the path test trimming, and the quotes and line break test the file name,
    // since they would break a form header.
    addProduct("p1", "  " + addPicture("my \"best\"\nshot.jpg", jpeg) + " ");
    ASSERT_TRUE(push(pending("products")));

    const auto uploads = server.requestsTo("/upload_asset.php");
    ASSERT_EQ(uploads.size(), 1);
    const QByteArray type = uploads.first().header("Content-Type");
    // "boundary=" is 9 characters long, so the value starts 9 past the match.
    const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    EXPECT_GE(boundary.size(), 32);
    // Seven parts open with the delimiter and the closing one makes eight.
    EXPECT_EQ(uploads.first().body.count("--" + boundary), 8);

    const QString marker = server.business(kShortCode)->rows.value({"products", "p1"})["image"].toString();
    ASSERT_TRUE(marker.startsWith("sync_asset:")) << marker.toStdString();
    const FakeCloudServer::StoredAsset* asset = server.asset(marker);
    ASSERT_NE(asset, nullptr);
    QStringList order;
    for (const auto& part : asset->parts)
        order << part.name;
    EXPECT_EQ(order, (QStringList{"sync_code", "app_type", "table", "row_id", "column", "filename", "file"}));
    // The quote and line break after "best" are neighbours and become one underscore, not two.
    EXPECT_EQ(asset->fileName, "my _best_shot.jpg");
    EXPECT_EQ(asset->parts.last().fileName, "my _best_shot.jpg");
    EXPECT_EQ(asset->parts.last().contentType, "application/octet-stream");
    EXPECT_EQ(asset->table, "products");
    EXPECT_EQ(asset->column, "image");
    EXPECT_EQ(asset->bytes, jpeg);
    // The local row keeps its own path; only the record carries the marker.
    EXPECT_EQ(db.customSelect("SELECT image FROM products").result().first().value(0).toString().trimmed(),
              "product_images/my \"best\"\nshot.jpg");
    EXPECT_EQ(status("products", "p1"), "synced");
}

TEST_F(SyncPushStoreTest, ARowEditedWhileTheServerAnswersGoesAgainNextTime) {
    addProduct("p1");
    addProduct("p2");
    // Edits p1 while the first push is still unanswered. The count is already 1 inside the
    // callback, so the second push is left alone.
    server.onRequest = [this](const FakeCloudServer::Request& request) {
        if (request.path == "/sync_push.php" && server.requestsTo("/sync_push.php").size() == 1)
            exec("UPDATE products SET name = 'Green tea' WHERE id = 'p1'");
    };
    ASSERT_TRUE(push(pending("products")));
    // The server confirmed the old name, so marking p1 synced would leave the new one unsent. p2
    // was not touched and is marked as usual.
    EXPECT_EQ(status("products", "p1"), "pending");
    EXPECT_EQ(status("products", "p2"), "synced");

    ASSERT_TRUE(push(pending("products")));
    EXPECT_EQ(lastRecords().size(), 1);
    EXPECT_EQ(server.business(kShortCode)->rows.value({"products", "p1"})["name"], "Green tea");
    EXPECT_EQ(status("products", "p1"), "synced");
}

TEST_F(SyncPushStoreTest, AServerLostMidRequestLosesNothingAndStoresEachRowOnce) {
    for (const bool afterStoring : {true, false}) {
        SCOPED_TRACE(afterStoring ? "lost after storing" : "lost before storing");
        const QString id = afterStoring ? "c-after" : "c-before";
        addCategory(id);
        // The flag chooses whether the server stores the rows before the answer is lost. The
        // client sees the same failure either way.
        server.loseAnswers("/sync_push.php", afterStoring);
        EXPECT_FALSE(push(pending("categories")));
        server.restoreAnswers("/sync_push.php");
        EXPECT_EQ(status("categories", id), "failed");
        EXPECT_EQ(lastError(), "push_exception");
        // The pointer is tested before its rows are looked up. The row is there in the first round
        // and absent in the second.
        EXPECT_EQ(server.business(kShortCode) &&
                      server.business(kShortCode)->rows.contains({"categories", id}),
                  afterStoring);

        // The failed row is pushed again; a success also clears the stored error.
        ASSERT_TRUE(push(pending("categories")));
        EXPECT_EQ(status("categories", id), "synced");
        EXPECT_EQ(lastError(), QVariant());
    }
    // c-after reached the server twice and c-before once, yet each is stored a single time.
    EXPECT_EQ(server.business(kShortCode)->rows.size(), 2);
}

TEST(SyncPushRun, ARunCarriesAPickedPhotoToTheServerBesideItsProduct) {
    QTemporaryDir dir;
    FakeClock clock;
    FakePreferenceStore preferences;
    FakeCloudServer server(FakeCloudServer::Mode::store);
    // The factory captures the clock, directory and preferences by reference, so they are declared
    // ahead of the provider and outlive it.
    SyncEngine::DatabaseProvider database{"database", [&](ProviderRef&) {
                                              auto db = std::make_shared<AppDatabase>("quorvane.db", clock,
                                                                                      dir.path());
                                              db->setPreferenceStore(&preferences);
                                              return db;
                                          }};
    AppDatabase& db = *database.read();
    const QString picked = dir.filePath("photo.jpg");
    {
        // The enclosing block closes the file, so the full picture is on disk before it is
        // imported.
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegBytes(gradientImage(4000, 3000)));
    }
    // Returns the stored relative path. The kept copy is scaled from 4000 x 3000 to 1200 x 900,
    // checked further down.
    const QString image = persistProductImage(picked);
    db.customStatement("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
                       "('b1', 'Corner Shop', 0, 1, ?)",
                       {kShortCode})
        .waitForFinished();
    db.customStatement("INSERT INTO products (id, business_id, name, price, image, created_at, updated_at) "
                       "VALUES ('p1', 'b1', 'Tea', 250, ?, 0, 0)",
                       {image})
        .waitForFinished();

    QStringList lines;
    // The engine gets the same provider the test reads from, so it works on the rows inserted
    // above.
    SyncEngine engine({.database = &database,
                       .clock = &clock,
                       .scheduler = &Scheduler::system(),
                       .preferences = &preferences,
                       .appType = "restaurant",
                       .steps =
                           [](AppDatabase& d) {
                               return std::make_unique<CloudSyncRunSteps>(d, Scheduler::system(),
                                                                          "restaurant");
                           },
                       .serverUrl = [&] { return server.baseUrl(); },
                       .log = [&](const QString& line) { lines << line; }});
    auto run = engine.runOnce();
    ASSERT_TRUE(waitUntil([&] { return !engine.isRunning(); }, 30s)) << lines.join("\n").toStdString();

    const auto* stored = server.business(kShortCode);
    ASSERT_NE(stored, nullptr) << lines.join("\n").toStdString();
    const QString marker = stored->rows.value({"products", "p1"})["image"].toString();
    ASSERT_TRUE(marker.startsWith("sync_asset:")) << lines.join("\n").toStdString();
    EXPECT_EQ(stored->rows.value({"businesses", "b1"})["app_type"], "restaurant");

    QFile local(applicationSupportDirectory() + "/" + image);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    const QByteArray jpeg = local.readAll();
    EXPECT_EQ(imageSize(jpeg), QSize(1200, 900));
    std::optional<SyncResponse> download;
    // The URL is taken by value because the coroutine can outlive the temporary string built by
    // the caller. The lambda captures nothing, so a suspended call does not depend on it.
    auto fetch = [](QString url, std::optional<SyncResponse>& out) -> QCoro::Task<void> {
        SyncRequest request{.url = url, .syncCode = kShortCode};
        out = co_await sendSyncRequest(std::move(request), Scheduler::system());
    };
    // "sync_asset:" is 11 characters, so the rest is the bare key, encoded to survive in a query
    // string.
    const QString key = QString::fromUtf8(QUrl::toPercentEncoding(marker.mid(11)));
    auto task = fetch(server.baseUrl() + "/download_asset.php?asset_key=" + key +
                          "&format=binary&app_type=restaurant",
                      download);
    ASSERT_TRUE(waitUntil([&] { return download.has_value(); }));
    EXPECT_EQ(download->status, 200);
    // Matches the local file byte for byte: the upload does not compress the picture a second
    // time.
    EXPECT_EQ(download->body, jpeg);

    // The literal first column names the table in the failure message. Unlike a seed alone, the
    // full run leaves the business row synced too.
    const auto statuses = db.customSelect("SELECT 'products', sync_status FROM products UNION ALL "
                                          "SELECT 'businesses', sync_status FROM businesses")
                              .result();
    for (const SqlRow& row : statuses)
        EXPECT_EQ(row.value(1).toString(), "synced") << row.value(0).toString().toStdString() << "\n"
                                                     << lines.join("\n").toStdString();
}

} // namespace quorvane::test
