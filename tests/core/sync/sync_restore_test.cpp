/*
 * Checks how a terminal is filled from a server snapshot, asked for by pairing code or by recovery
 * code, and what its database holds when that fails. A restore fetches the snapshot, claims a
 * device code for numbering sales, writes the rows in pages and, when told to reconcile, removes
 * synced products and categories the snapshot lacks. Scripted answers are queued in the order the
 * restore asks for them: the snapshot first, then the device claim. The last three tests use a
 * server that stores rows instead, so that data travels through sync runs of the terminals
 * themselves.
 */
#include "core/database/daos/sync_dao.h"
#include "core/sync/sync_restore.h"
#include "core/sync/sync_service.h"
#include "core/utils/sync_codes.h"
#include "support/fake_cloud_server.h"
#include "support/sync_terminal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

FakeCloudServer::Answer jsonAnswer(const QByteArray& body, int status = 200) {
    return {.status = status, .body = body};
}

// One terminal, t, faces a server that answers from a script. The helpers restore and recover run
// the engine call to its end and turn an exception into text, so a failure shows as a result
// without a value plus the message in error.
class SyncRestoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) t.dumpLog();
    }
    std::optional<int> restore(const QString& code, bool reconcile = false, QString* error = nullptr) {
        std::exception_ptr failure;
        auto result = t.await(t.engine->restoreBusinessFromSyncCode(code, reconcile), &failure);
        if (error) *error = SyncTerminal::what(failure);
        return result;
    }
    std::optional<int> recover(const QString& code, QString* error = nullptr) {
        std::exception_ptr failure;
        auto result = t.await(t.engine->restoreBusinessFromRecoveryCode(code), &failure);
        if (error) *error = SyncTerminal::what(failure);
        return result;
    }

    // Declared before t and so destroyed after it, because the terminal asks it for its address
    // through the lambda.
    FakeCloudServer server{FakeCloudServer::Mode::scripted};
    SyncTerminal t{[this] { return server.baseUrl(); }};
};

// A snapshot of business "biz" as the export sends it.
QByteArray snapshot(const char* tables, qint64 cursor) {
    // The tables go in last: QString::arg would take a percent sign followed by a digit inside
    // them for another place marker if a further arg came after.
    return QStringLiteral(R"({"ok":true,"server_cursor":%1,"tables":%2})")
        .arg(cursor)
        .arg(QString::fromUtf8(tables))
        .toUtf8();
}

// A snapshot of business "biz" with `products` products p1, p2, ... in
// category c1, and stock movements for p1 (+5, -2) and the last (+7); its
// tables children first, as a server may send them.
QByteArray largeSnapshot(int products, qint64 cursor) {
    QByteArray rows;
    for (int i = 1; i <= products; ++i) {
        if (i > 1) rows += ',';
        // Each %1 takes the same i, so p7 is called Item 7 and costs 7. The paging test relies on
        // this to check names against ids.
        rows += QStringLiteral(
                    R"({"id":"p%1","business_id":"biz","category_id":"c1","name":"Item %1","price":%1,)"
                    R"("created_at":1,"updated_at":1})")
                    .arg(i)
                    .toUtf8();
    }
    // For any count above one the movements give p1 a stock of 5 - 2 = 3 and the last product 7,
    // which makes 10 in all whatever the number of products.
    const QByteArray last = QByteArray::number(products);
    return snapshot(R"({"stock_adjustments":[
        {"id":"a1","business_id":"biz","product_id":"p1","quantity_delta":5,"reason_code":"opening","created_at":1},
        {"id":"a2","business_id":"biz","product_id":"p1","quantity_delta":-2,"reason_code":"sale","created_at":2},
        {"id":"a3","business_id":"biz","product_id":"p)" +
                        last + R"(","quantity_delta":7,"reason_code":"opening","created_at":3}],
        "products":[)" + rows +
                        R"(],
        "categories":[{"id":"c1","business_id":"biz","name":"All","icon_name":"box","created_at":1}],
        "businesses":[{"id":"biz","name":"Cafe","created_at":1}]})",
                    cursor);
}

// What a terminal holds of "biz" before the snapshot comes: p2 changed here
// and not sent yet, p3 as the snapshot has it, and a product, a category and
// an unsent product the snapshot lacks.
void holdTheBusinessHere(SyncTerminal& t) {
    // Reconciling must remove the synced rows the snapshot lacks, gone and gone-cat, and must
    // leave the pending ones, p2 and new-here, as they are.
    t.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, sync_status) VALUES "
           "('biz', 'Cafe', 1, 1, 'ABCD2345EF', 'synced')");
    t.exec("INSERT INTO categories (id, business_id, name, icon_name, created_at, sync_status) VALUES "
           "('c1', 'biz', 'All', 'box', 1, 'synced'), ('gone-cat', 'biz', 'Old', 'box', 0, 'synced')");
    t.exec(
        "INSERT INTO products (id, business_id, category_id, name, price, created_at, updated_at, "
        "sync_status) VALUES ('p2', 'biz', 'c1', 'Local edit', 2, 1, 1, 'pending'), "
        "('p3', 'biz', 'c1', 'Item 3', 3, 1, 1, 'synced'), ('gone', 'biz', NULL, 'Gone', 1, 0, 0, 'synced'), "
        "('new-here', 'biz', NULL, 'Not sent yet', 1, 0, 0, 'pending')");
}

// Products p1 … p<count> of "biz", waiting to be sent.
void addProducts(SyncTerminal& t, int count) {
    // The recursion starts at 1 and goes on while i is below the count, so a count of 3 gives p1,
    // p2 and p3. The first row does not depend on the count, so 0 would still give p1.
    t.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO products "
           "(id, business_id, name, price, created_at, updated_at) SELECT 'p' || i, 'biz', 'Item ' || i, i, "
           "0, 0 "
           "FROM n",
           {count});
}

} // namespace

TEST_F(SyncRestoreTest, SendsCodesAsTheServerExpectsAndNothingForCodesTooShort) {
    server.setDefaultAnswer(jsonAnswer(R"({"ok":true,"tables":{}})"));
    // A recovery code needs 16 characters without its dashes: ABCD-EFGH-JKLM-NPQ has 15 and is not
    // sent. One that is long enough goes out exactly as typed, with dashes, lower case and the
    // trailing blank, while a pairing code is trimmed and upper-cased first.
    const struct {
        const char* name;
        bool recovery;
        const char* typed;
        const char* sent; // null: no request
    } cases[] = {
        {"pairing code trimmed and upper-cased", false, " abcd2345ef ", "ABCD2345EF"},
        {"empty pairing code", false, "  ", nullptr},
        {"recovery code of 15", true, "ABCD-EFGH-JKLM-NPQ", nullptr},
        {"recovery code of 16 as typed", true, "abcd-efgh-jklm-npqr ", "abcd-efgh-jklm-npqr "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The recovery call needs the pairing code in business, and fails without it. The same
        // answer is queued in each round, so one left over from a case that sends nothing cannot
        // change the outcome of the next.
        server.queue(jsonAnswer(R"({"ok":true,"tables":{},"business":{"sync_code":"ABCD2345EF"}})"));
        QString error;
        const std::optional<int> count =
            c.recovery ? recover(c.typed, &error) : restore(c.typed, false, &error);
        // A code that is too short is not an error: it gives 0 rows, just like the empty snapshot
        // the other cases receive.
        EXPECT_EQ(count, 0) << error.toStdString();
        if (!c.sent) {
            EXPECT_TRUE(server.requests().isEmpty());
        } else if (c.recovery) {
            ASSERT_EQ(server.requestsTo("/recover_business.php").size(), 1);
            const auto request = server.requestsTo("/recover_business.php").first();
            EXPECT_EQ(request.json().value("recovery_code").toString(), c.sent);
            // No pairing code goes along with a recovery request, since that code is what the
            // answer is meant to bring.
            EXPECT_TRUE(request.header("X-Quorvane-Sync-Code").isEmpty());
        } else {
            ASSERT_EQ(server.requestsTo("/export_business.php").size(), 1);
            EXPECT_EQ(server.requestsTo("/export_business.php").first().header("X-Quorvane-Sync-Code"),
                      c.sent);
        }
    }
}

TEST_F(SyncRestoreTest, FailsWithTheServersWordsOrItsOwn) {
    // The server's error text is used where it gives one, as with the 410. Without it the message
    // carries the HTTP status, and a 200 that lacks what the call needs is reported as an invalid
    // payload or a missing pairing code.
    const struct {
        bool recovery;
        FakeCloudServer::Answer answer;
        const char* error;
    } cases[] = {
        {false, jsonAnswer(R"({"ok":false,"error":"Business archived"})", 410), "Business archived"},
        {false, jsonAnswer("oops", 500), "Restore request failed (500)"},
        {false, jsonAnswer(R"({"ok":false})"), "Invalid restore payload"},
        {true, jsonAnswer("", 403), "Recovery request failed (403)"},
        {true, jsonAnswer(R"({"ok":true,"tables":{}})"), "Server did not return a pairing code"},
        {true, jsonAnswer("[]"), "Invalid recovery payload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        server.queue(c.answer);
        QString error;
        const auto count =
            c.recovery ? recover("ABCD-EFGH-JKLM-NPQR", &error) : restore("ABCD2345EF", false, &error);
        EXPECT_FALSE(count.has_value());
        EXPECT_EQ(error, c.error);
        // The flag has to fall after a failure as it does after a success, or the terminal would
        // look busy from then on.
        EXPECT_FALSE(t.engine->restoreInProgress());
    }
}

TEST_F(SyncRestoreTest, IsInProgressOnlyWhileTheRestoreRuns) {
    // Records each change of the flag, so a restore that raised or lowered it twice would show up
    // in the final comparison.
    QList<bool> seen;
    QObject::connect(t.engine.get(), &SyncService::restoreInProgressChanged, [&](bool on) { seen << on; });
    // The 300 ms before the answer keep the restore open long enough to look at the flag from
    // outside.
    server.queue({.status = 200, .body = R"({"ok":true,"tables":{}})", .delay = 300ms});
    bool done = false;
    std::optional<int> count;
    // Named, so the captures outlive the coroutine.
    auto restoring = [&]() -> QCoro::Task<void> {
        count = co_await t.engine->restoreBusinessFromSyncCode("ABCD2345EF");
        done = true;
    };
    // A QCoro task starts running at once, up to its first suspension, so the test goes on here
    // while the restore waits for the answer.
    auto task = restoring();
    // A request at the server proves that the restore has begun and is waiting for its reply.
    ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty(); }));
    EXPECT_TRUE(t.engine->restoreInProgress());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

TEST_F(SyncRestoreTest, KeepsRowsWaitingHereAndReconcilesTheRestWithTheSnapshot) {
    // Sync is off and the code is the placeholder, so the checks on sync_code and sync_enabled
    // further down hold only if the restore sets both.
    t.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, sync_status) VALUES "
           "('biz', 'Old name', 0, 0, '000000', 'synced')");
    // Three different fates: kept is in the snapshot but has an unsent edit, so the local row
    // wins; gone is synced and not in the snapshot, so it is deleted; new-here is not in the
    // snapshot either but is unsent, so it stays.
    t.exec(
        "INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at, sync_status) "
        "VALUES ('kept', 'biz', 'Local edit', 100, 4, 0, 0, 'pending'), "
        "('gone', 'biz', 'Deleted elsewhere', 100, 4, 0, 0, 'synced'), "
        "('new-here', 'biz', 'Not sent yet', 100, 4, 0, 0, 'pending')");
    // A synced sale the snapshot does not have. Reconciling deletes such products, but the sale
    // must survive.
    t.exec(
        "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
        "device_id, "
        "device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, payment_status, "
        "order_status, sync_status) VALUES ('old-sale', 'biz', 1, 1, 'Cash', 0, 'd', 'D', 1, 'D-1', "
        "'retail', "
        "1, 0, 'paid', 'closed', 'synced')");
    AppDatabase& db = t.db();
    // Puts the pull at 42, which the cursor 0 in the snapshot below must not overwrite.
    db.run([&db](SqlConnection& c) {
          db.syncDao().updatePullCursorForBusiness(c, "biz", 42, std::nullopt);
      }).waitForFinished();

    // The products stand before the business they belong to, and one of them, theirs, names
    // another business. The stock_qty of 50 is there to be ignored, because stock is worked out
    // from the adjustments.
    server.queue(jsonAnswer(snapshot(R"({
        "products":[
          {"id":"kept","business_id":"biz","name":"Server name","price":9.5,"stock_qty":50,"created_at":1,"updated_at":1},
          {"id":"p2","business_id":"biz","name":"Coffee","price":12.34,"stock_qty":50,"created_at":1,"updated_at":1},
          {"id":"p3","business_id":"biz","name":"Cake","price":3,"stock_qty":50,"created_at":1,"updated_at":1},
          {"id":"theirs","business_id":"other","name":"Not ours","price":1,"created_at":1,"updated_at":1}],
        "businesses":[{"id":"biz","name":"Corner Cafe","sync_enabled":false,"sync_code":" abcd2345ef ","created_at":1}],
        "stock_adjustments":[
          {"id":"a1","business_id":"biz","product_id":"p2","quantity_delta":5,"reason_code":"opening","created_at":1},
          {"id":"a2","business_id":"biz","product_id":"p2","quantity_delta":-8,"reason_code":"sale","created_at":2}]
        })",
                                     0)));
    // The device code arrives padded and in lower case; it must be stored as Q1.
    server.queue(jsonAnswer(R"({"ok":true,"device_code":" q1 "})"));
    QString error;
    // Five rows are written: the business, p2, p3 and two adjustments. The product kept is held
    // back by its unsent edit, and theirs is skipped as a row of another business.
    ASSERT_EQ(restore("abcd2345ef", true, &error), 5) << error.toStdString();

    EXPECT_EQ(t.value("SELECT name FROM products WHERE id = 'kept'").toString(), "Local edit");
    EXPECT_EQ(t.value("SELECT sync_status FROM products WHERE id = 'kept'").toString(), "pending");
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE id = 'gone'").toInt(), 0);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE id = 'new-here'").toInt(), 1);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE id = 'theirs'").toInt(), 0);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM sales WHERE id = 'old-sale'").toInt(), 1);
    // The snapshot carries prices as decimals and the table holds them times 100, so 12.34 becomes
    // 1234.
    EXPECT_EQ(t.value("SELECT price FROM products WHERE id = 'p2'").toLongLong(), 1234);
    // Stock is what the adjustments say, below zero too.
    EXPECT_EQ(t.value("SELECT stock_qty FROM products WHERE id = 'p2'").toInt(), -3);
    // Neither p3 nor kept has an adjustment, so their stock is 0, whatever the 50 in the snapshot
    // or the local 4 said. For p2 the sum is 5 - 8 = -3.
    EXPECT_EQ(t.value("SELECT stock_qty FROM products WHERE id = 'p3'").toInt(), 0);
    EXPECT_EQ(t.value("SELECT stock_qty FROM products WHERE id = 'kept'").toInt(), 0);
    // The business syncs under the code it was restored with; nothing goes back out.
    EXPECT_EQ(t.value("SELECT sync_code FROM businesses").toString(), "ABCD2345EF");
    // Sync is switched on although the snapshot's own business row says false.
    EXPECT_EQ(t.value("SELECT sync_enabled FROM businesses").toInt(), 1);
    // Rows taken from the snapshot must be marked synced, or the next run would send them back to
    // the server they came from.
    EXPECT_EQ(
        t.value("SELECT COUNT(*) FROM products WHERE sync_status = 'synced' AND id IN ('p2', 'p3')").toInt(),
        2);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM stock_adjustments WHERE sync_status != 'synced'").toInt(), 0);
    EXPECT_EQ(t.value("SELECT sync_status FROM businesses").toString(), "synced");
    // A snapshot without a cursor leaves the pull where it was.
    EXPECT_EQ(t.db().async(&SyncDao::lastPulledCursorForBusiness, QStringLiteral("biz")).result(), 42);
    EXPECT_EQ(t.value("SELECT device_code FROM business_devices WHERE business_id = 'biz'").toString(), "Q1");
    EXPECT_EQ(t.preferences.getBool("quorvane_restored_business_biz"), true);
    EXPECT_TRUE(
        t.lines.contains("Skipping cross-business snapshot row for table=products row=theirs business=biz"));
}

TEST_F(SyncRestoreTest, AJoinWithACodeTheBusinessNoLongerHasIsRefusedAndWritesNothing) {
    // A business row that names a different real code means the code used to join has been
    // replaced, so the join is refused. The same code padded and in lower case, the placeholder
    // 000000 and no code at all are let through.
    const struct {
        const char* named; // the snapshot business row's code; null: none
        bool joins;
    } cases[] = {
        {"P8X7MGYG4M", false},
        {" abcd2345ef ", true},
        {"000000", true},
        {nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named ? c.named : "no code");
        // Each case gets a terminal of its own, so the zero counts below speak for this join
        // alone.
        SyncTerminal till{[this] { return server.baseUrl(); }};
        server.clearRequests();
        QJsonObject business{{"id", "biz"}, {"name", "Cafe"}, {"created_at", 1}};
        if (c.named) business.insert("sync_code", c.named);
        const QJsonObject tables{{"businesses", QJsonArray{business}},
                                 {"products", QJsonArray{QJsonObject{{"id", "p1"},
                                                                     {"business_id", "biz"},
                                                                     {"name", "Tea"},
                                                                     {"price", 2.5},
                                                                     {"created_at", 1},
                                                                     {"updated_at", 1}}}}};
        // The cursor and the epoch would give a join something to keep in sync_states, so an empty
        // table there shows that the refusal came before they were stored.
        server.queue(jsonAnswer(
            QJsonDocument(
                QJsonObject{{"ok", true}, {"server_cursor", 9}, {"auth_epoch", 1}, {"tables", tables}})
                .toJson(QJsonDocument::Compact)));
        // Queued only for the joins that go through. The refused one never asks for a device code,
        // and an answer left over from it would be handed to the next case as its snapshot.
        if (c.joins) server.queue(jsonAnswer(R"({"ok":true,"device_code":"Q2"})"));
        std::exception_ptr failure;
        const std::optional<int> joined =
            till.await(till.engine->restoreBusinessFromSyncCode("ABCD2345EF"), &failure);
        if (c.joins) {
            // Two rows, the business and its product.
            EXPECT_EQ(joined, 2) << SyncTerminal::what(failure).toStdString();
            EXPECT_EQ(till.value("SELECT sync_code FROM businesses").toString(), "ABCD2345EF");
            continue;
        }
        EXPECT_FALSE(joined.has_value());
        EXPECT_TRUE(SyncTerminal::failedWith<PairingCodeReplacedException>(failure))
            << SyncTerminal::what(failure).toStdString();
        for (const char* table : {"businesses", "products", "business_devices", "sync_states"})
            EXPECT_EQ(till.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table;
        EXPECT_TRUE(server.requestsTo("/claim_device.php").isEmpty()) << "no device code taken either";
        EXPECT_TRUE(till.preferences.keys().isEmpty()) << till.preferences.keys().join(' ').toStdString();
    }
}

TEST_F(SyncRestoreTest, StoresTheSnapshotCursorAndSucceedsWithoutADeviceCode) {
    server.queue(jsonAnswer(snapshot(R"({"businesses":[{"id":"biz","name":"Cafe","created_at":1}]})", 77)));
    // A refused device code does not fail the restore: the business is written, one row in all,
    // and business_devices stays empty.
    server.queue(jsonAnswer(R"({"ok":false,"error":"no more devices"})", 409));
    QString error;
    ASSERT_EQ(restore("ABCD2345EF", false, &error), 1) << error.toStdString();
    EXPECT_EQ(t.db().async(&SyncDao::lastPulledCursorForBusiness, QStringLiteral("biz")).result(), 77);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM business_devices").toInt(), 0);
    // A refusal is an answer: asked once.
    ASSERT_EQ(server.requestsTo("/claim_device.php").size(), 1);
    EXPECT_EQ(server.requestsTo("/claim_device.php").first().json().value("sync_code"), "ABCD2345EF");
}

// A terminal that joins counts each line's quantity as the snapshot does, so
// an older choice carried to it afterwards does not pass for a later one.
TEST_F(SyncRestoreTest, CountsEachLinesQuantityAsTheSnapshotDoes) {
    // Line i1 carries a quantity_stamp of 2 and i2 carries none. The four rows counted below are
    // the business, the sale and its two lines.
    server.queue(jsonAnswer(snapshot(R"({"businesses":[{"id":"biz","name":"Cafe","created_at":1}],
        "sales":[{"id":"s1","business_id":"biz","total_amount":15,"final_amount":15,"payment_method":"",
          "created_at":1,"device_id":"d","device_code":"T1","device_sequence":1,"sale_number":"N1",
          "order_status":"open"}],
        "sale_items":[{"id":"i1","sale_id":"s1","product_id":"p","quantity":3,"price":5,"total":15,
          "item_status":"new","quantity_stamp":2},
          {"id":"i2","sale_id":"s1","product_id":"p","quantity":1,"price":5,"total":5,"item_status":"new"}]})",
                                     9)));
    QString error;
    ASSERT_EQ(restore("ABCD2345EF", false, &error), 4) << error.toStdString();
    // Each entry reads item, stamp, clock. The stamp of i1 is taken over and its clock set to the
    // same 2, while i2 gets no row, since the snapshot gave it no stamp.
    EXPECT_EQ(t.value("SELECT group_concat(item_id || ' ' || stamp || ' ' || clock) FROM sync_line_stamps")
                  .toString(),
              "i1 2 2");
}

TEST_F(SyncRestoreTest, WritesTheBusinessOnlyTogetherWithItsNumberingDevice) {
    server.queue(jsonAnswer(snapshot(R"({"businesses":[{"id":"biz","name":"Cafe","created_at":1}]})", 77)));
    FakeCloudServer::Answer claimed = jsonAnswer(R"({"ok":true,"device_code":"q2"})");
    // Holding the claim for a second opens a window in which the snapshot has arrived and the
    // device code has not.
    claimed.delay = 1s;
    server.queue(claimed);
    std::optional<int> restored;
    bool done = false;
    // The lambda is a temporary that is gone after this statement, so it captures nothing. Its
    // parameters live on in the coroutine, and the references stay valid because t, restored and
    // done outlast the wait below.
    auto restoring = [](SyncTerminal& t, std::optional<int>& out, bool& done) -> QCoro::Task<void> {
        out = co_await t.engine->restoreBusinessFromSyncCode(QStringLiteral("ABCD2345EF"), false);
        done = true;
    }(t, restored, done);
    // While the device code is on its way, a stop would leave nothing behind.
    EXPECT_TRUE(waitUntil([&] { return !server.requestsTo("/claim_device.php").isEmpty(); }, 30s));
    // The claim has been asked for but not answered, so a business row found here would be one
    // without a device to number its sales.
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM businesses").toInt(), 0);
    ASSERT_TRUE(waitUntil([&] { return done; }, 30s));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(t.value("SELECT device_code FROM business_devices WHERE business_id = 'biz'").toString(), "Q2");
}

// A join written in pages and stopped before its last step: the business
// came with its own number series and the code's count, never without.
TEST_F(SyncRestoreTest, AJoinStoppedAfterItsBusinessHoldsItsNumberSeriesAndEpoch) {
    // The adjustment for p1 matters: it makes the last step update stock_qty, and the trigger
    // below turns that update into a failure.
    server.queue(
        jsonAnswer(R"({"ok":true,"server_cursor":5,"auth_epoch":3,"tables":{"businesses":[{"id":"biz",)"
                   R"("name":"Cafe","created_at":1}],"products":[{"id":"p1","business_id":"biz","name":)"
                   R"("Tea","price":1,"created_at":1,"updated_at":1}],"stock_adjustments":[{"id":"a1",)"
                   R"("business_id":"biz","product_id":"p1","quantity_delta":5,"reason_code":"opening",)"
                   R"("created_at":1}]}})"));
    server.queue(jsonAnswer(R"({"ok":true,"device_code":"q2"})"));
    // The stock the adjustments give is the last step's: it fails.
    t.exec("CREATE TRIGGER refuse_stock BEFORE UPDATE OF stock_qty ON products BEGIN SELECT RAISE(ABORT, "
           "'disk I/O error'); END");
    QString error;
    // The call fails as a whole, yet the rows written before the last step stay, because the
    // import is not one single transaction.
    EXPECT_EQ(restore("ABCD2345EF", false, &error), std::nullopt);
    ASSERT_EQ(t.value("SELECT COUNT(*) FROM businesses WHERE id = 'biz'").toInt(), 1);
    EXPECT_EQ(t.value("SELECT device_code FROM business_devices WHERE business_id = 'biz'").toString(), "Q2");
    EXPECT_EQ(t.db().async(&SyncDao::lastKnownAuthEpochForBusiness, QStringLiteral("biz")).result(), 3);
}

TEST_F(SyncRestoreTest, AskedAgainForItsDeviceCodeWhenTheServerWasGoneForAMoment) {
    server.queue(jsonAnswer(snapshot(R"({"businesses":[{"id":"biz","name":"Cafe","created_at":1}]})", 77)));
    // The connection dies twice before the server answers.
    server.queue(FakeCloudServer::Answer{.drop = true});
    server.queue(FakeCloudServer::Answer{.drop = true});
    server.queue(jsonAnswer(R"({"ok":true,"device_code":"q2"})"));
    QString error;
    ASSERT_EQ(restore("ABCD2345EF", false, &error), 1) << error.toStdString();
    // Two dropped attempts and the one that was answered. A lost connection is tried again, unlike
    // the 409 refusal in StoresTheSnapshotCursorAndSucceedsWithoutADeviceCode, which is asked
    // once.
    EXPECT_EQ(server.requestsTo("/claim_device.php").size(), 3);
    EXPECT_EQ(t.value("SELECT device_code FROM business_devices WHERE business_id = 'biz'").toString(), "Q2");
}

TEST_F(SyncRestoreTest, TakesTheServersEpochOnlyForABusinessItJoins) {
    // The base answer, with epoch 3; the later steps change single pieces of its text to get epoch
    // 4, or no epoch and another business id.
    const QByteArray business =
        R"({"ok":true,"server_cursor":5,"auth_epoch":3,"tables":{"businesses":[{"id":"biz",)"
        R"("name":"Cafe","created_at":1}]}})";
    const auto epoch = [&](const QString& id = QStringLiteral("biz")) {
        return t.db().async(&SyncDao::lastKnownAuthEpochForBusiness, id).result();
    };
    server.queue(jsonAnswer(business));
    ASSERT_EQ(restore("ABCD2345EF"), 1);
    EXPECT_EQ(epoch(), 3) << "a regeneration before joining is no reason to sign out";

    // Restored again over the business it holds (as a reset does): a newer
    // epoch must still reach the pull's check.
    server.queue(jsonAnswer(QByteArray(business).replace(R"("auth_epoch":3)", R"("auth_epoch":4)")));
    ASSERT_EQ(restore("ABCD2345EF"), 1);
    // Still 3 and not the 4 just received. Had the restore stored the 4, the pull would later
    // compare it with itself and see no change.
    EXPECT_EQ(epoch(), 3);

    // A snapshot that names no epoch: the first one a pull meets is the
    // joined code's own, whatever came before.
    server.queue(jsonAnswer(QByteArray(business).replace(R"("auth_epoch":3,)", "").replace("biz", "biz2")));
    // The terminal does not hold biz2, so renaming the business makes this a join again rather
    // than a restore over existing rows.
    ASSERT_EQ(restore("ABCD2345EF"), 1);
    EXPECT_EQ(epoch("biz2"), SyncDao::kAuthEpochToLearn);
}

TEST_F(SyncRestoreTest, ARowIdThatIsNotTextUndoesTheWholeImport) {
    // A good product, p1, stands before the one whose id is the number 7, so the zero counts below
    // show that rows already read are given up as well.
    server.queue(jsonAnswer(snapshot(R"({"businesses":[{"id":"biz","name":"Cafe","created_at":1}],
        "products":[{"id":"p1","business_id":"biz","name":"Tea","price":1,"created_at":1,"updated_at":1},
                    {"id":7,"business_id":"biz","name":"Bad","price":1,"created_at":1,"updated_at":1}]})",
                                     9)));
    QString error;
    EXPECT_FALSE(restore("ABCD2345EF", false, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM businesses").toInt(), 0);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products").toInt(), 0);
    // The bad id is found before the device claim, so a failed import does not use up a device
    // code.
    EXPECT_TRUE(server.requestsTo("/claim_device.php").isEmpty());
}

TEST_F(SyncRestoreTest, WritesOnlyTheSnapshotsOwnBusinessAndSkipsRowsItCannotWrite) {
    // The terminal already holds another business with a product theirs and a sale line iO. The
    // snapshots below use the same two ids, and neither row may change.
    t.exec(
        "INSERT INTO businesses (id, name, created_at, sync_status) VALUES ('other', 'Other', 0, 'synced')");
    t.exec("INSERT INTO products (id, business_id, name, price, created_at, updated_at, sync_status) VALUES "
           "('theirs', 'other', 'Theirs', 100, 0, 0, 'synced')");
    t.exec(
        "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
        "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
        "payment_status, order_status, sync_status) VALUES ('sO', 'other', 100, 100, 'Cash', 0, 'd', 'D', 1, "
        "'D-1', 'retail', 100, 0, 'paid', 'closed', 'synced')");
    t.exec(
        "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status, sync_status) "
        "VALUES ('iO', 'sO', 'theirs', 1, 100, 100, 'completed', 'synced')");
    // Reads both rows back: the product must still be named Theirs, belong to other and cost 100,
    // and the line must still have a quantity of 1.
    const auto untouched = [&] {
        EXPECT_EQ(t.value("SELECT name || business_id || price FROM products WHERE id = 'theirs'").toString(),
                  "Theirsother100");
        EXPECT_EQ(t.value("SELECT quantity FROM sale_items WHERE id = 'iO'").toInt(), 1);
    };

    // Without a business row nothing says whose rows these are.
    server.queue(jsonAnswer(snapshot(
        R"({"products":[{"id":"theirs","business_id":"other","name":"Taken","price":0,"created_at":1,"updated_at":1}]})",
        3)));
    // Such an answer is not a failure; it counts as zero rows written.
    ASSERT_EQ(restore("ABCD2345EF"), 0);
    untouched();

    // Here theirs claims to belong to biz, so the row by itself looks right; what stops it is the
    // stored row with the same id under other. The line iO hangs on sale sO, which is also under
    // other. The product noName lacks a name, and the price of huge is far beyond what a 64-bit
    // integer holds.
    server.queue(jsonAnswer(snapshot(R"({
        "businesses":[{"id":"biz","name":"Cafe","created_at":1}],
        "products":[
          {"id":"theirs","business_id":"biz","name":"Taken","price":0,"created_at":1,"updated_at":1},
          {"id":"noName","business_id":"biz","price":1,"created_at":1,"updated_at":1},
          {"id":"huge","business_id":"biz","name":"Huge","price":1e300,"created_at":1,"updated_at":1},
          {"id":"p1","business_id":"biz","name":"Tea","price":1,"created_at":1,"updated_at":1}],
        "sale_items":[{"id":"iO","sale_id":"sO","product_id":"theirs","quantity":99,"price":0,"total":0}]})",
                                     3)));
    server.queue(jsonAnswer(R"({"ok":true,"device_code":"Q1"})"));
    QString error;
    // The business and p1 are written. The other four rows, theirs, noName, huge and iO, are left
    // out without failing the restore.
    ASSERT_EQ(restore("ABCD2345EF", true, &error), 2) << error.toStdString();
    untouched();
    EXPECT_EQ(t.value("SELECT name FROM products WHERE id = 'p1'").toString(), "Tea");
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE business_id = 'biz'").toInt(), 1);
    EXPECT_TRUE(t.lines.contains("Skipping cross-business snapshot row for table=products row=theirs "
                                 "business=biz stored_business=other"));
    EXPECT_TRUE(std::any_of(t.lines.begin(), t.lines.end(), [](const QString& line) {
        return line.startsWith("Skipped snapshot row for table=products row=noName");
    }));
    EXPECT_TRUE(t.lines.contains("Skipped snapshot row for table=products row=huge: price is out of range"));

    // An impossible value in a row costs that row alone, but an impossible cursor makes the whole
    // answer invalid, even with no rows in it.
    server.queue(jsonAnswer(R"({"ok":true,"server_cursor":1e300,"tables":{}})"));
    EXPECT_FALSE(restore("ABCD2345EF", false, &error).has_value());
    EXPECT_EQ(error, "Invalid restore payload");
}

TEST_F(SyncRestoreTest, WritesASnapshotInPagesToTheSameEndWhereverThePagesBreak) {
    constexpr int page = int(SyncRestore::kImportPage);
    // The counts lie well under a page, then just below, on and just above one page, and just
    // above two, so that the break near the end of the products is met from both sides.
    for (const int products : {3, page - 1, page, page + 1, 2 * page + 1}) {
        SCOPED_TRACE(products);
        // A new terminal for each size, filled with the same rows, keeps the rounds from seeing
        // each other's products.
        SyncTerminal here([this] { return server.baseUrl(); });
        holdTheBusinessHere(here);
        server.queue(jsonAnswer(largeSnapshot(products, 42)));
        server.queue(jsonAnswer(R"({"ok":true,"device_code":"Q1"})"));
        std::exception_ptr failure;
        const auto count = here.await(here.engine->restoreBusinessFromSyncCode("ABCD2345EF", true), &failure);
        ASSERT_TRUE(count.has_value()) << SyncTerminal::what(failure).toStdString();
        // The business, its category, every product but the one changed here, the movements.
        EXPECT_EQ(*count, 1 + 1 + (products - 1) + 3);

        // The pattern p[0-9]* picks the snapshot's ids and passes over new-here. Only p2 fails the
        // conditions, as it keeps its local name and pending mark, which leaves products - 1.
        EXPECT_EQ(
            here.value("SELECT COUNT(*) FROM products WHERE id GLOB 'p[0-9]*' AND sync_status = 'synced' "
                       "AND category_id = 'c1' AND name = 'Item ' || substr(id, 2)")
                .toInt(),
            products - 1);
        EXPECT_EQ(here.value("SELECT name || '/' || sync_status FROM products WHERE id = 'p2'").toString(),
                  "Local edit/pending");
        EXPECT_EQ(here.value("SELECT COUNT(*) FROM products WHERE id IN ('gone')").toInt(), 0);
        EXPECT_EQ(here.value("SELECT COUNT(*) FROM categories WHERE id = 'gone-cat'").toInt(), 0);
        EXPECT_EQ(here.value("SELECT sync_status FROM products WHERE id = 'new-here'").toString(), "pending");
        // The snapshot's products, p2 among them, plus new-here. With 3 products that makes 4,
        // gone having been deleted.
        EXPECT_EQ(here.value("SELECT COUNT(*) FROM products").toInt(), products + 1);
        EXPECT_EQ(here.value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 3);
        EXPECT_EQ(
            here.value("SELECT stock_qty FROM products WHERE id = ?", {QStringLiteral("p%1").arg(products)})
                .toInt(),
            7);
        // The sum is 3 + 7 = 10, so no other product has gained stock and no movement was counted
        // twice across the pages.
        EXPECT_EQ(here.value("SELECT SUM(stock_qty) FROM products").toInt(), 10);
        EXPECT_EQ(here.value("SELECT COUNT(*) FROM stock_adjustments WHERE sync_status = 'synced'").toInt(),
                  3);
        // These two are p2 and new-here; no product taken from the snapshot is waiting to be sent.
        EXPECT_EQ(here.value("SELECT COUNT(*) FROM products WHERE sync_status = 'pending'").toInt(), 2);
        EXPECT_EQ(here.db().async(&SyncDao::lastPulledCursorForBusiness, QStringLiteral("biz")).result(), 42);
        EXPECT_EQ(here.value("SELECT device_code FROM business_devices WHERE business_id = 'biz'").toString(),
                  "Q1");
    }
}

TEST_F(SyncRestoreTest, ACutOrMalformedSnapshotFailsBeforeItChangesAnything) {
    const QByteArray whole = largeSnapshot(int(SyncRestore::kImportPage) + 1, 42);
    // The first body stops at two thirds of its length, and the second runs to its end but has a
    // doubled comma after the name Item 2000. Both read well at the start, so an import that wrote
    // rows while still parsing would have changed the database before it met the fault.
    const QByteArray bodies[] = {
        whole.left(whole.size() * 2 / 3),
        QByteArray(whole).replace(R"("name":"Item 2000",)", R"("name":"Item 2000",,)"),
    };
    // Filled once, outside the loop: as neither body may change anything, the second must find the
    // same rows as the first.
    holdTheBusinessHere(t);
    for (const QByteArray& body : bodies) {
        server.clearRequests();
        server.queue(jsonAnswer(body));
        QString error;
        EXPECT_FALSE(restore("ABCD2345EF", true, &error).has_value());
        EXPECT_EQ(error, "Invalid restore payload");
        // Lists the product ids in order with their marks, just as holdTheBusinessHere left them.
        // Reconciling is switched on, so taking a half-read list for a complete one would have
        // deleted gone.
        EXPECT_EQ(t.value("SELECT group_concat(id || ':' || sync_status, ' ') FROM (SELECT id, sync_status "
                          "FROM products ORDER BY id)")
                      .toString(),
                  "gone:synced new-here:pending p2:pending p3:synced");
        // Both c1 and gone-cat are still here.
        EXPECT_EQ(t.value("SELECT COUNT(*) FROM categories").toInt(), 2);
        EXPECT_EQ(t.value("SELECT COUNT(*) FROM stock_adjustments").toInt(), 0);
        EXPECT_TRUE(server.requestsTo("/claim_device.php").isEmpty());
        // The cursor 42 in the bodies was not taken over. Had it been, the next pull would start
        // after changes this terminal never received.
        EXPECT_EQ(t.db().async(&SyncDao::lastPulledCursorForBusiness, QStringLiteral("biz")).result(), 0);
    }
}

TEST_F(SyncRestoreTest, ReconcilingKeepsAProductThatSalesStillName) {
    t.exec("INSERT INTO businesses (id, name, created_at, sync_status) VALUES ('biz', 'Cafe', 0, 'synced')");
    // The product's category is missing from the snapshot too, which brings in a second question:
    // what a product that stays does when its category goes.
    t.exec("INSERT INTO products (id, business_id, name, price, category_id, created_at, updated_at, "
           "sync_status) VALUES ('sold', 'biz', 'Sold', 100, 'gone', 0, 0, 'synced')");
    t.exec("INSERT INTO categories (id, business_id, name, icon_name, created_at, sync_status) VALUES "
           "('gone', 'biz', 'Old', 'box', 0, 'synced')");
    t.exec(
        "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
        "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
        "payment_status, order_status, sync_status) VALUES ('s1', 'biz', 100, 100, 'Cash', 0, 'd', 'D', 1, "
        "'D-1', 'retail', 100, 0, 'paid', 'closed', 'synced')");
    t.exec(
        "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status, sync_status) "
        "VALUES ('i1', 's1', 'sold', 1, 100, 100, 'completed', 'synced')");
    // The snapshot holds nothing but the business, so both the product and the category count as
    // deleted elsewhere.
    server.queue(jsonAnswer(snapshot(R"({"businesses":[{"id":"biz","name":"Cafe","created_at":1}]})", 3)));
    server.queue(jsonAnswer(R"({"ok":true,"device_code":"Q1"})"));
    ASSERT_EQ(restore("ABCD2345EF", true), 1);
    // The line i1 still names this product, so it is kept although it is synced and not in the
    // snapshot.
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE id = 'sold'").toInt(), 1);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM categories").toInt(), 0);
    // The category was deleted, so the product's reference to it is cleared and does not point at
    // a row that no longer exists.
    EXPECT_TRUE(t.value("SELECT category_id FROM products WHERE id = 'sold'").isNull());
}

TEST(SyncRestoreStore, ASecondTerminalJoinsByTheRecoveryCode) {
    FakeCloudServer server(FakeCloudServer::Mode::store);
    SyncTerminal a([&] { return server.baseUrl(); });
    SyncTerminal b([&] { return server.baseUrl(); });
    const QString recovery = generateRecoveryCode();
    // The terminal stores just the hash of the code in its normalized form; the code itself stays
    // in the local variable and is what the second terminal types.
    a.exec(
        "INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, recovery_code_hash) VALUES "
        "('biz', 'Corner Cafe', 0, 1, 'K7Q2M9AB2C', ?)",
        {recoveryCodeSha256Hex(normalizeRecoveryCodeInput(recovery))});
    a.exec("INSERT INTO products (id, business_id, name, price, created_at, updated_at) VALUES "
           "('p1', 'biz', 'Tea', 250, 0, 0)");
    // The first terminal has to sync before the second can join, since the server learns of the
    // business and its recovery hash from this run.
    ASSERT_TRUE(a.run());

    std::exception_ptr failure;
    // Lower case on purpose: the hash was made from the normalized code, so the match must not
    // depend on how the code is typed.
    const auto count = b.await(b.engine->restoreBusinessFromRecoveryCode(recovery.toLower()), &failure);
    ASSERT_TRUE(count.has_value()) << SyncTerminal::what(failure).toStdString();
    // The business and its one product.
    EXPECT_EQ(*count, 2);
    EXPECT_EQ(b.value("SELECT sync_code FROM businesses WHERE id = 'biz'").toString(), "K7Q2M9AB2C");
    EXPECT_EQ(b.value("SELECT price FROM products WHERE id = 'p1'").toInt(), 250);
    // Each terminal numbers its sales under a device code of its own.
    const QString deviceA = a.value("SELECT device_code FROM business_devices").toString();
    // A query without a result gives the text <no row>, which would also differ from the first
    // terminal's code. This check keeps the next one from passing when there is no device at all.
    EXPECT_NE(b.value("SELECT device_code FROM business_devices").toString(), "<no row>");
    EXPECT_NE(b.value("SELECT device_code FROM business_devices").toString(), deviceA);
}

TEST(SyncRestoreStore, AReconciliationThatFailedHalfWayRunsAgainAndCompletes) {
    FakeCloudServer server(FakeCloudServer::Mode::store);
    SyncTerminal t([&] { return server.baseUrl(); });
    t.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
           "('biz', 'Corner Cafe', 0, 1, 'K7Q2M9AB2C')");
    // Two full pages and one product more, so the failure below comes after several pages have
    // been written.
    const int products = 2 * int(SyncRestore::kImportPage) + 1;
    addProducts(t, products);
    // Deleted at the server while this terminal was away: never sent again.
    t.exec("INSERT INTO products (id, business_id, name, price, created_at, updated_at, sync_status) VALUES "
           "('gone', 'biz', 'Gone', 1, 0, 0, 'synced')");
    // The last step, the deletes, fails once: after every page was written.
    t.exec("CREATE TRIGGER refuse_deletes BEFORE DELETE ON products BEGIN SELECT RAISE(ABORT, 'disk I/O "
           "error'); "
           "END");
    const QString reconciled = SyncRestore::snapshotReconciledKey("biz");

    // The run succeeds although the reconciliation inside it fails: that part is put off and
    // logged, and the rest of the sync is not held up by it.
    ASSERT_TRUE(t.run());
    // All the new products and the business reached the server; gone did not, because it is marked
    // synced.
    ASSERT_EQ(server.business("K7Q2M9AB2C")->rows.size(), products + 1);
    EXPECT_TRUE(std::any_of(t.lines.begin(), t.lines.end(), [](const QString& line) {
        return line.startsWith("Deferred v11 snapshot reconciliation for biz");
    }));
    // The key stays unset after a failure, and the second run does the reconciliation that this
    // one could not finish.
    EXPECT_FALSE(t.preferences.getBool(reconciled).value_or(false));
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE id = 'gone'").toInt(), 1);

    t.exec("DROP TRIGGER refuse_deletes");
    // Emptied so that the completion line looked for below can only come from the second run.
    t.lines.clear();
    t.clock.advance(std::chrono::minutes(1)); // past the wait after a failed run
    ASSERT_TRUE(t.run());
    EXPECT_TRUE(t.lines.contains("Completed v11 snapshot reconciliation for biz"));
    EXPECT_TRUE(t.preferences.getBool(reconciled).value_or(false));
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE id = 'gone'").toInt(), 0);
    // The reconciliation removed gone and nothing else: each product the terminal had sent is
    // still here and synced.
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM products WHERE sync_status = 'synced'").toInt(), products);
}

TEST(SyncRestoreStore, ASaleRecordedWhileABusinessIsWrittenStaysAndGoesUp) {
    FakeCloudServer server(FakeCloudServer::Mode::store);
    SyncTerminal a([&] { return server.baseUrl(); }, Scheduler::system(), "a");
    SyncTerminal b([&] { return server.baseUrl(); }, Scheduler::system(), "b");
    a.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
           "('biz', 'Corner Cafe', 0, 1, 'K7Q2M9AB2C')");
    // Four pages of products make the import long enough for the test to step in between two of
    // them.
    const int products = 4 * int(SyncRestore::kImportPage);
    addProducts(a, products);
    ASSERT_TRUE(a.run());

    bool done = false;
    std::optional<int> count;
    auto joining = [&]() -> QCoro::Task<void> {
        count = co_await b.engine->restoreBusinessFromSyncCode("K7Q2M9AB2C");
        done = true;
    };
    auto task = joining();
    int written = 0;
    // Ends as soon as the first products are visible. The check on done keeps an import that
    // finished too quickly from waiting until the time limit; the assertion after it then reports
    // that case.
    ASSERT_TRUE(waitUntil([&] {
        written = b.value("SELECT COUNT(*) FROM products").toInt();
        return written > 0 || done;
    }));
    // The import holds no transaction between its pages: the sale goes in now.
    ASSERT_LT(written, products);
    // No sync_status is given, so the sale takes the default and counts as waiting to be sent.
    b.exec("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
           "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
           "payment_status, order_status) VALUES ('sale-b', 'biz', 250, 250, 'Cash', 0, 'b', 'B', 1, 'B-1', "
           "'retail', 250, 0, 'paid', 'closed')");
    // Counted again after the insert: products are still missing, so the sale really went in while
    // the import was under way.
    EXPECT_LT(b.value("SELECT COUNT(*) FROM products").toInt(), products);
    ASSERT_TRUE(waitUntil([&] { return done; }, 60s));
    ASSERT_EQ(count, products + 1); // and the business
    // The pages written after the sale neither removed it nor marked it as sent, so the next run
    // still has it to send.
    EXPECT_EQ(b.value("SELECT sync_status FROM sales WHERE id = 'sale-b'").toString(), "pending");

    ASSERT_TRUE(b.run());
    EXPECT_TRUE(server.business("K7Q2M9AB2C")->rows.contains({"sales", "sale-b"}));
    EXPECT_EQ(b.value("SELECT sync_status FROM sales WHERE id = 'sale-b'").toString(), "synced");
}

} // namespace quorvane::test
