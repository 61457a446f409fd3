#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sale_numbering.h"
#include "core/database/sql/sql_connection.h"
#include "core/state/scheduler.h"
#include "core/sync/sync_pull.h"
#include "core/utils/local_asset_paths.h"
#include "support/fake_clock.h"
#include "support/fake_cloud_server.h"
#include "support/fake_platform.h"
#include "support/task_outcome.h"
#include "support/wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// An answer carrying these changes.
QByteArray changesAnswer(const QJsonArray& changes, qint64 cursor, qint64 epoch = 0) {
    return QJsonDocument(QJsonObject{{"ok", true},
                                     {"reset_required", false},
                                     {"changes", changes},
                                     {"server_cursor", cursor},
                                     {"auth_epoch", epoch}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject change(const QString& table, const QString& id, const char* payload,
                   const QString& op = "upsert") {
    QJsonObject object = QJsonDocument::fromJson(payload).object();
    object["id"] = id;
    return {{"table", table}, {"row_id", id}, {"op", op}, {"payload", object}};
}

class SyncPullTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db.setPreferenceStore(&preferences);
        exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code, sync_status) VALUES "
             "('A', 'Shop A', 0, 1, 'K7Q2M9', 'synced')");
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const QString& line : std::as_const(lines))
                std::cerr << "  log: " << line.toStdString() << '\n';
        }
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        db.customStatement(sql, params).waitForFinished();
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        const auto rows = db.customSelect(sql, params).result();
        return rows.isEmpty() ? QVariant(QStringLiteral("<no row>")) : rows.first().value(0);
    }
    void setCursor(qint64 cursor) {
        db.run([&](SqlConnection& c) {
              db.syncDao().updatePullCursorForBusiness(c, "A", cursor, {});
          }).waitForFinished();
    }
    qint64 cursor() { return db.async(&SyncDao::lastPulledCursorForBusiness, QStringLiteral("A")).result(); }
    QVariant lastError() { return value("SELECT last_error FROM sync_states WHERE business_id = 'A'"); }
    bool pull(bool startup = false, std::chrono::milliseconds timeout = 30s) {
        std::optional<bool> result;
        SyncBusinessContext business{.businessId = "A",
                                     .deviceId = "dev-1",
                                     .baseUrl = server.baseUrl(),
                                     .syncCode = "K7Q2M9",
                                     .isStartupRun = startup};
        auto task = into(puller.pullBusinessChanges(business), result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, timeout));
        return result.value_or(false);
    }
    void answer(const QJsonArray& changes, qint64 cursor, qint64 epoch = 0) {
        server.queue({.status = 200, .body = changesAnswer(changes, cursor, epoch)});
    }
    void addProduct(const QString& id, int stock, const QString& status = "synced") {
        exec("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at, "
             "sync_status) "
             "VALUES (?, 'A', 'Local', 100, ?, 0, 0, ?)",
             {id, stock, status});
    }
    QString askedCursor() const {
        const auto asked = server.requestsTo("/sync_pull.php");
        return asked.isEmpty() ? QString() : asked.last().query.queryItemValue("after_cursor");
    }
    bool logged(const QString& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakePreferenceStore preferences;
    AppDatabase db{"quorvane.db", clock, dir.path()};
    FakeCloudServer server{FakeCloudServer::Mode::scripted};
    QStringList lines;
    QString signedInBusiness;
    QStringList wipes;
    SyncPull puller{{.database = &db,
                     .scheduler = &Scheduler::system(),
                     .appType = "restaurant",
                     .limits = {.connect = 3s, .response = 3s, .read = 3s},
                     .log = [this](const QString& line) { lines << line; },
                     .isMemberSignedIn = [this](const QString& id) { return id == signedInBusiness; },
                     .requestBusinessWipe = [this](const QString& id) { wipes << id; }}};
};

} // namespace

TEST_F(SyncPullTest, AsksFromTheStoredCursorAndStoresWhatTheServerNames) {
    const struct {
        const char* name;
        qint64 stored;
        bool startup;
        FakeCloudServer::Answer answer;
        const char* asked;
        bool ok;
        qint64 cursor;
        QVariant error;
    } cases[] = {
        {"start-up steps back", 25, true, {.body = R"({"ok":true,"server_cursor":30})"}, "15", true, 30, {}},
        {"never below zero", 7, true, {.body = R"({"ok":true,"server_cursor":9})"}, "0", true, 9, {}},
        // Lower than stored, yet not below what was asked: no sign of a server behind.
        {"start-up within its step back",
         25,
         true,
         {.body = R"({"ok":true,"changes":[],"server_cursor":20})"},
         "15",
         true,
         20,
         {}},
        {"later run",
         25,
         false,
         {.body = R"({"ok":true,"changes":[],"server_cursor":40})"},
         "25",
         true,
         40,
         {}},
        {"no cursor keeps it", 25, false, {.body = R"({"ok":true,"changes":[]})"}, "25", true, 25, {}},
        {"conflict",
         25,
         false,
         {.status = 409, .body = R"({"error":"sync code already linked"})"},
         "25",
         false,
         25,
         "pull_conflict_409"},
        {"server error", 25, false, {.status = 500, .body = "oops"}, "25", false, 25, "pull_http_500"},
        {"not ok",
         25,
         false,
         {.body = R"({"ok":false,"server_cursor":99})"},
         "25",
         false,
         25,
         "pull_invalid_payload"},
        {"not json", 25, false, {.body = "<html>"}, "25", false, 25, "pull_exception"},
        {"unknown code",
         25,
         false,
         {.status = 404, .body = "Error: UNKNOWN SYNC CODE"},
         "25",
         false,
         0,
         "pull_unknown_sync_code_seed_pending"},
        {"cursor out of range",
         25,
         false,
         {.body = R"({"ok":true,"changes":[],"server_cursor":1e300})"},
         "25",
         false,
         25,
         "pull_invalid_payload"},
        {"epoch out of range",
         25,
         false,
         {.body = R"({"ok":true,"changes":[],"server_cursor":30,"auth_epoch":-1e300})"},
         "25",
         false,
         25,
         "pull_invalid_payload"},
        {"reset required",
         25,
         false,
         {.body = R"({"ok":true,"reset_required":true,"server_cursor":99})"},
         "25",
         false,
         25,
         "pull_snapshot_recovery_failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCursor(c.stored);
        server.queue(c.answer);
        EXPECT_EQ(pull(c.startup), c.ok);
        EXPECT_EQ(askedCursor(), c.asked);
        EXPECT_EQ(cursor(), c.cursor);
        EXPECT_EQ(lastError(), c.error);
    }
    // The unknown code set the whole business to be sent again.
    EXPECT_EQ(value("SELECT sync_status FROM businesses WHERE id = 'A'").toString(), "pending");
    // The conflict turned the business's sync off.
    EXPECT_EQ(value("SELECT sync_enabled FROM businesses WHERE id = 'A'").toInt(), 0);
}

TEST_F(SyncPullTest, AServerBehindThisTerminalGetsTheWholeBusinessAgain) {
    addProduct("p1", 3);
    exec("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
         "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
         "payment_status, order_status, sync_status) VALUES ('s1', 'A', 100, 100, 'Cash', 0, 'd', 'D', 1, "
         "'D-1', 'retail', 100, 0, 'paid', 'closed', 'synced')");
    setCursor(4191);
    // Restored from an older copy: its latest change is below what this terminal has read.
    answer({change("products", "p9",
                   R"({"business_id":"A","name":"Old","price":1,"created_at":1,"updated_at":1})")},
           1028);
    EXPECT_FALSE(pull());
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(lastError(), "pull_server_behind_seed_pending");
    EXPECT_TRUE(logged("Server cursor 1028 is behind this terminal's 4191 for business A"));
    for (const char* table : {"businesses", "products", "sales"})
        EXPECT_EQ(value(QStringLiteral("SELECT sync_status FROM %1").arg(table)).toString(), "pending")
            << table;
    EXPECT_EQ(value("SELECT COUNT(*) FROM products WHERE id = 'p9'").toInt(), 0) << "nothing of it applied";

    // From 0 the answer is applied as usual.
    answer({change("products", "p9",
                   R"({"business_id":"A","name":"Old","price":1,"created_at":1,"updated_at":1})")},
           1029);
    EXPECT_TRUE(pull());
    EXPECT_EQ(askedCursor(), "0");
    EXPECT_EQ(cursor(), 1029);
}

TEST_F(SyncPullTest, FullPagesFollowOneAnotherInOneRunUpToItsBound) {
    // Entries that are not changes count toward a page and are skipped
    // silently: cheap to send by the thousand.
    auto page = [](int count) {
        QJsonArray changes;
        for (int i = 0; i < count; ++i)
            changes.append(i);
        return changes;
    };
    answer(page(SyncPull::kPageSize), 400);
    answer(page(SyncPull::kPageSize), 800);
    answer(page(7), 807);
    ASSERT_TRUE(pull());
    EXPECT_EQ(server.requestsTo("/sync_pull.php").size(), 3);
    EXPECT_EQ(cursor(), 807);

    // A full page that does not move the cursor ends the run at once.
    server.clearRequests();
    answer(page(SyncPull::kPageSize), 807);
    ASSERT_TRUE(pull());
    EXPECT_EQ(server.requestsTo("/sync_pull.php").size(), 1);

    // A server that never stops sending full pages gives up its run at the bound.
    server.clearRequests();
    const int bound = SyncPull::kMaxPagesPerRun;
    for (int i = 1; i <= bound + 1; ++i)
        answer(page(SyncPull::kPageSize), 807 + 400 * i);
    // Fifty requests and cursor writes: slow on a loaded machine, never stuck.
    ASSERT_TRUE(pull(false, 180s));
    EXPECT_EQ(server.requestsTo("/sync_pull.php").size(), bound);
    EXPECT_EQ(cursor(), 807 + 400 * bound);
    EXPECT_TRUE(logged(QStringLiteral("stopped after %1 full pages").arg(bound)));
}

TEST_F(SyncPullTest, LocalRowsWaitingToBeSentWin) {
    addProduct("p1", 3, "pending");
    exec("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
         "device_id, "
         "device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, payment_status, "
         "order_status, refunded_at, sync_status) VALUES "
         "('s1', 'A', 100, 100, 'Cash', 0, 'd', 'D', 1, 'D-1', 'retail', 100, 0, 'paid', 'closed', NULL, "
         "'pending'), "
         "('s2', 'A', 100, 100, 'Cash', 0, 'd', 'D', 2, 'D-2', 'retail', 100, 0, 'paid', 'closed', 500, "
         "'pending')");
    setCursor(5);
    answer({change("products", "p1",
                   R"({"business_id":"A","name":"Remote","price":9,"created_at":1,"updated_at":1})"),
            change("sales", "s1", R"({"business_id":"A","refunded_at":1700000000})"),
            change("sales", "s2", R"({"business_id":"A","refunded_at":1700000000})")},
           12);
    ASSERT_TRUE(pull());
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p1'").toString(), "Local");
    EXPECT_EQ(value("SELECT refunded_at FROM sales WHERE id = 's1'").toLongLong(), 1700000000);
    EXPECT_EQ(value("SELECT refunded_at FROM sales WHERE id = 's2'").toLongLong(), 500);
    EXPECT_EQ(cursor(), 5);
}

TEST_F(SyncPullTest, ALocalRowWaitingToBeSentThatWinsAnywayDoesNotHoldTheCursor) {
    addProduct("p1", 3, "pending");
    exec("UPDATE products SET updated_at = 50 WHERE id = 'p1'");
    setCursor(5);
    answer({change("products", "p1",
                   R"({"business_id":"A","name":"Older","price":9,"created_at":1,"updated_at":20})")},
           12);
    ASSERT_TRUE(pull());
    EXPECT_EQ(cursor(), 12);
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p1'").toString(), "Local");
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p1'").toString(), "pending");
}

// A change this terminal did not send itself may still carry an older version
// than the one it holds: a terminal that had not read it sent it, or the
// server took it after the newer one.
TEST_F(SyncPullTest, AnOlderVersionArrivingLaterIsKeptOutAndTheHeldOneSentAgain) {
    addProduct("p1", 3);
    addProduct("p2", 3);
    exec("UPDATE products SET updated_at = 50");
    exec("UPDATE products SET sync_status = 'synced'");
    exec("INSERT INTO customers (id, business_id, name, created_at, sync_status) VALUES "
         "('c1', 'A', 'Bob', 0, 'synced')");
    setCursor(5);
    answer({change("products", "p1",
                   R"({"business_id":"A","name":"Older","price":9,"created_at":0,"updated_at":20})"),
            change("products", "p2",
                   R"({"business_id":"A","name":"Older","price":9,"created_at":0,"updated_at":20})"),
            change("products", "p2",
                   R"({"business_id":"A","name":"Newer","price":9,"created_at":0,"updated_at":60})"),
            change("customers", "c1", R"({"business_id":"A","name":"Ada","created_at":0})")},
           12);
    ASSERT_TRUE(pull());
    EXPECT_EQ(cursor(), 12);
    EXPECT_EQ(value("SELECT name || ' ' || sync_status FROM products WHERE id = 'p1'").toString(),
              "Local pending");
    // A later change in the same answer took its place: nothing to send.
    EXPECT_EQ(value("SELECT name || ' ' || sync_status FROM products WHERE id = 'p2'").toString(),
              "Newer synced");
    // Nothing orders two names: the rename that arrived is taken.
    EXPECT_EQ(value("SELECT name || ' ' || sync_status FROM customers WHERE id = 'c1'").toString(),
              "Ada synced");
}

// A delete wins where it meets an edit made without knowing of it, whether
// this terminal deleted the row or read the delete.
TEST_F(SyncPullTest, AnEditOfARowDeletedHereOrReadDeletedStaysDeleted) {
    exec("INSERT INTO customers (id, business_id, name, created_at, sync_status) VALUES "
         "('c2', 'A', 'Cleo', 0, 'synced')");
    exec(
        "INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, deleted_at, sync_status) "
        "VALUES ('t1', 'A', 'customers', 'c1', 1000, 'synced')");
    setCursor(5);
    answer({change("customers", "c2", R"({"business_id":"A"})", "delete"),
            change("customers", "c1", R"({"business_id":"A","name":"Ada","created_at":0})")},
           12);
    ASSERT_TRUE(pull());
    answer({change("customers", "c2", R"({"business_id":"A","name":"Cleo B","created_at":0})")}, 14);
    ASSERT_TRUE(pull());
    EXPECT_EQ(cursor(), 14);
    EXPECT_EQ(value("SELECT COUNT(*) FROM customers").toInt(), 0);
    // Each delete goes again, so it is the last the server takes.
    EXPECT_EQ(value("SELECT group_concat(target_row_id || ' ' || sync_status, ', ') FROM (SELECT * FROM "
                    "sync_tombstones ORDER BY target_row_id)")
                  .toString(),
              "c1 pending, c2 pending");
}

TEST_F(SyncPullTest, AReadFromTheStartMovesTheCursorAndWritesWhatItHeldBackOnceTheRowIsSent) {
    addProduct("p1", 3, "pending");
    // As the server has it already: a store being sent again in full.
    addProduct("p2", 3, "pending");
    answer({change("products", "p1",
                   R"({"business_id":"A","name":"Remote","price":9,"created_at":1,"updated_at":1})"),
            change("products", "p2",
                   R"({"business_id":"A","name":"Local","price":1,"created_at":0,"updated_at":0})"),
            change("products", "p3",
                   R"({"business_id":"A","name":"New","price":5,"created_at":1,"updated_at":1})")},
           12);
    ASSERT_TRUE(pull());
    EXPECT_EQ(cursor(), 12);
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p1'").toString(), "Local");
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p3'").toString(), "New");
    EXPECT_TRUE(logged("deferred_local=true"));

    // Still waiting to be sent: held again, while the cursor goes on.
    answer({}, 14);
    ASSERT_TRUE(pull());
    EXPECT_EQ(askedCursor(), "12");
    EXPECT_EQ(cursor(), 14);
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p1'").toString(), "Local");

    // Sent: the change held back comes first in the next pull.
    exec("UPDATE products SET sync_status = 'synced' WHERE id = 'p1'");
    answer({}, 14);
    ASSERT_TRUE(pull());
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p1'").toString(), "Remote");
    EXPECT_EQ(cursor(), 14);
    EXPECT_EQ(logged("Skipped change"), false);
}

TEST_F(SyncPullTest, MovesStockOnceForANewRemoteAdjustment) {
    addProduct("p1", 3);
    const QJsonObject adjustment = change("stock_adjustments", "a1",
                                          R"({"business_id":"A","product_id":"p1","quantity_delta":-5,)"
                                          R"("reason_code":"damaged","created_at":1700000000})");
    // The remote product's stock is never taken.
    const QJsonObject product =
        change("products", "p1",
               R"({"business_id":"A","name":"Tea","price":1,"stock_qty":50,"created_at":1,"updated_at":1})");
    // Stock is the sum of its movements, below zero too: held at zero, the
    // −2 would be lost here and this terminal would count two more than the
    // others from then on.
    for (int run = 0; run < 2; ++run) {
        answer({product, adjustment}, 10 + run);
        ASSERT_TRUE(pull());
        EXPECT_EQ(value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), -2) << run;
        EXPECT_EQ(value("SELECT sync_status FROM stock_adjustments WHERE id = 'a1'").toString(), "synced");
    }
    // Stock is not sent: the product stays as sent and the pull moves on.
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p1'").toString(), "synced");
    EXPECT_EQ(cursor(), 11);
}

TEST_F(SyncPullTest, AProductPulledAfterItsMovementsCountsThem) {
    // A read from the start can bring a product's movements before the product
    // (the server keeps rows in the order a terminal sent them again).
    const auto movement = [](const QString& id, int delta) {
        return change("stock_adjustments", id,
                      QStringLiteral(R"({"business_id":"A","product_id":"p9","quantity_delta":%1,)"
                                     R"("reason_code":"pos_sale","created_at":1700000000})")
                          .arg(delta)
                          .toUtf8()
                          .constData());
    };
    answer({movement("open", 100), movement("m1", -3)}, 10);
    ASSERT_TRUE(pull());
    answer(
        {movement("m2", -2),
         change("products", "p9",
                R"({"business_id":"A","name":"Tea","price":1,"stock_qty":50,"created_at":1,"updated_at":1})"),
         movement("m3", -1)},
        11);
    ASSERT_TRUE(pull());
    EXPECT_EQ(value("SELECT stock_qty FROM products WHERE id = 'p9'").toInt(), 94);
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p9'").toString(), "synced");
}

TEST_F(SyncPullTest, SkipsOtherBusinessesAndHostileChangesAndMovesOn) {
    answer(
        {change("products", "pB",
                R"({"business_id":"B","name":"Theirs","price":1,"created_at":1,"updated_at":1})"),
         change("products; DROP TABLE sales", "x", R"({"business_id":"A"})"),
         change("sales", "s9", R"({"business_id":"A"})", "delete"),
         change("payment_methods", "m1", R"({})", "delete"),
         change(
             "products", "p2",
             R"({"business_id":"A","name":"Ours","price":1.5,"image":"/etc/passwd","created_at":1,"updated_at":1})")},
        20);
    ASSERT_TRUE(pull());
    EXPECT_TRUE(
        logged("Skipping cross-business payload for table=products row=pB business=A payload_business=B"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM products WHERE id = 'pB'").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM sales").toInt(), 0);
    EXPECT_EQ(value("SELECT price FROM products WHERE id = 'p2'").toLongLong(), 150);
    EXPECT_TRUE(value("SELECT image FROM products WHERE id = 'p2'").isNull());
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p2'").toString(), "synced");
    EXPECT_EQ(cursor(), 20);
}

TEST_F(SyncPullTest, NeverReachesAnotherBusinessesRows) {
    exec("INSERT INTO businesses (id, name, created_at, sync_status) VALUES ('B', 'Shop B', 0, 'synced')");
    exec(
        "INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at, sync_status) "
        "VALUES ('pB', 'B', 'Theirs', 100, 5, 0, 0, 'synced')");
    exec("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
         "device_id, "
         "device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, payment_status, "
         "order_status, sync_status) VALUES ('sB', 'B', 100, 100, 'Cash', 0, 'd', 'D', 1, 'D-1', 'retail', "
         "100, "
         "0, 'paid', 'closed', 'synced')");
    exec("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status, sync_status) "
         "VALUES ('iB', 'sB', 'pB', 1, 100, 100, 'completed', 'synced')");
    exec("INSERT INTO sale_payment_splits (id, sale_id, method_name, amount, sync_status) VALUES "
         "('xB', 'sB', 'Cash', 100, 'synced')");
    const auto rowsOfB = [&] {
        QStringList rows;
        for (const char* sql :
             {"SELECT id, business_id, name, price, stock_qty, sync_status FROM products WHERE id = 'pB'",
              "SELECT id, sale_id, quantity, price, total, sync_status FROM sale_items WHERE id = 'iB'",
              "SELECT id, sale_id, amount FROM sale_payment_splits WHERE id = 'xB'",
              "SELECT id, business_id, final_amount FROM sales WHERE id = 'sB'"}) {
            for (const auto& row : db.customSelect(sql).result())
                for (int i = 0; i < row.size(); ++i)
                    rows << row.value(i).toString();
        }
        return rows;
    };
    const QStringList before = rowsOfB();
    setCursor(5);
    answer(
        {change("products", "pB",
                R"({"business_id":"A","name":"Taken","price":0,"created_at":1,"updated_at":1})"),
         change("products", "pB", R"({"business_id":"","name":"Taken","price":0})"),
         change("sale_items", "iB",
                R"({"sale_id":"sB","product_id":"pB","quantity":99,"price":0,"total":0})"),
         change("sale_payment_splits", "xB", R"({"sale_id":"sB","method_name":"Card","amount":0})"),
         change("sale_items", "iB", R"({})", "delete"), change("products", "pB", R"({})", "delete"),
         change(
             "stock_adjustments", "mA",
             R"({"business_id":"A","product_id":"pB","quantity_delta":-5,"reason_code":"theft","created_at":1})")},
        12);
    ASSERT_TRUE(pull());
    EXPECT_EQ(rowsOfB(), before);
    EXPECT_TRUE(
        logged("Skipping cross-business row for table=sale_items row=iB business=A stored_business=B"));
    EXPECT_TRUE(
        logged("Skipping cross-business payload for table=products row=pB business=A payload_business="));
    EXPECT_EQ(cursor(), 12);
}

TEST_F(SyncPullTest, ARowThatCannotBeWrittenIsSkippedAndTheRestApplied) {
    exec("INSERT INTO business_devices (id, business_id, device_code, created_at, sync_status) VALUES "
         "('d1', 'A', 'K1', 0, 'synced')");
    setCursor(5);
    answer(
        {change("products", "noName", R"({"business_id":"A","price":1,"created_at":1,"updated_at":1})"),
         change("products", "badFlag",
                R"({"business_id":"A","name":"Tea","price":1,"is_service":5,"created_at":1,"updated_at":1})"),
         change("business_devices", "d2", R"({"business_id":"A","device_code":"K1","created_at":1})"),
         change(
             "stock_adjustments", "m1",
             R"({"business_id":"A","product_id":"p1","quantity_delta":1e300,"reason_code":"theft","created_at":1})"),
         change("products", "good",
                R"({"business_id":"A","name":"Cake","price":2,"created_at":1,"updated_at":1})")},
        12);
    ASSERT_TRUE(pull());
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'good'").toString(), "Cake");
    EXPECT_EQ(value("SELECT COUNT(*) FROM products").toInt(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM business_devices").toInt(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM stock_adjustments").toInt(), 0);
    for (const char* skipped : {"products row=noName", "products row=badFlag", "business_devices row=d2",
                                "stock_adjustments row=m1: quantity_delta is out of range"})
        EXPECT_TRUE(logged(QStringLiteral("Skipped change for table=") + skipped)) << skipped;
    // The answer is done with: the next pull asks for what follows it, and
    // the business's sync state says what it left behind.
    EXPECT_EQ(cursor(), 12);
    EXPECT_TRUE(lastError().toString().startsWith("pull_rows_skipped 4: products/noName: "))
        << lastError().toString().toStdString();
    EXPECT_TRUE(lastError().toString().endsWith("(and 3 more)")) << lastError().toString().toStdString();

    // A clean answer clears it.
    answer({change("products", "good",
                   R"({"business_id":"A","name":"Cake","price":3,"created_at":1,"updated_at":2})")},
           13);
    ASSERT_TRUE(pull());
    EXPECT_EQ(lastError(), QVariant());
}

TEST_F(SyncPullTest, APulledSaleWhoseNumberIsTakenHereIsReportedNotDroppedSilently) {
    exec("INSERT INTO business_devices (id, business_id, device_code, created_at, sync_status) VALUES "
         "('d1', 'A', 'T1', 0, 'synced')");
    exec(
        "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
        "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
        "payment_status, order_status, sync_status) VALUES ('mine', 'A', 500, 500, 'Cash', 1, 'd1', 'T1', 1, "
        "'T1-0001', 'retail', 500, 0, 'paid', 'closed', 'synced')");
    setCursor(5);
    answer(
        {change(
            "sales", "theirs",
            R"({"business_id":"A","total_amount":7,"final_amount":7,"payment_method":"Cash","created_at":2,)"
            R"("device_id":"d1","device_code":"T1","device_sequence":1,"sale_number":"T1-0001",)"
            R"("sale_type":"retail","paid_amount":7,"balance_amount":0,"payment_status":"paid",)"
            R"("order_status":"closed"})")},
        9);
    ASSERT_TRUE(pull());
    EXPECT_EQ(value("SELECT group_concat(id) FROM sales").toString(), "mine");
    EXPECT_EQ(cursor(), 9);
    const QString error = lastError().toString();
    EXPECT_TRUE(error.startsWith("pull_rows_skipped 1: sales/theirs: ")) << error.toStdString();
    EXPECT_TRUE(error.contains("sale_number")) << error.toStdString();
    EXPECT_TRUE(logged("Pull error for business A: pull_rows_skipped 1: sales/theirs"));
}

// A server that lost its data gave this terminal the code of an older device,
// and it sold under it before it heard of that device.
TEST_F(SyncPullTest, ASaleNumberGivenTwiceMovesThisTerminalsOwnSaleSoBothAreKept) {
    exec("INSERT INTO business_devices (id, business_id, device_code, created_at, sync_status) VALUES "
         "('mine-d', 'A', 'T2', 200, 'synced')");
    preferences.setString(numberingDevicePreferenceKey("A"), "mine-d");
    exec("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
         "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
         "payment_status, order_status, sync_status) VALUES ('mine', 'A', 500, 500, 'Cash', 1, 'mine-d', "
         "'T2', "
         "1, 'QV-T2-00001', 'retail', 500, 0, 'paid', 'closed', 'synced')");
    setCursor(5);
    answer(
        {change("business_devices", "theirs-d",
                R"({"id":"theirs-d","business_id":"A","device_code":"T2","created_at":100})"),
         change(
             "sales", "theirs",
             R"({"business_id":"A","total_amount":7,"final_amount":7,"payment_method":"Cash","created_at":2,)"
             R"("device_id":"theirs-d","device_code":"T2","device_sequence":1,"sale_number":"QV-T2-00001",)"
             R"("sale_type":"retail","paid_amount":7,"balance_amount":0,"payment_status":"paid",)"
             R"("order_status":"closed"})")},
        9);
    ASSERT_TRUE(pull());
    const QString code = value("SELECT device_code FROM business_devices WHERE id = 'mine-d'").toString();
    ASSERT_NE(code, "T2");
    EXPECT_EQ(
        value("SELECT sale_number || ' ' || device_code || ' ' || sync_status FROM sales WHERE id = 'mine'")
            .toString(),
        QStringLiteral("QV-%1-00001 %1 pending").arg(code));
    EXPECT_EQ(value("SELECT sale_number FROM sales WHERE id = 'theirs'").toString(), "QV-T2-00001");
    EXPECT_TRUE(lastError().isNull()) << lastError().toString().toStdString();
    EXPECT_EQ(cursor(), 9);
}

TEST_F(SyncPullTest, AChangeStopsHoldingTheCursorOnItsThirdPull) {
    const QJsonArray changes{change(
        "products", "p1",
        R"({"business_id":"A","name":"Tea","price":1,"image":"sync_asset:products/p1/image/k","created_at":1,"updated_at":1})")};
    for (const qint64 expected : {0, 0, 7}) {
        answer(changes, 7);
        ASSERT_TRUE(pull());
        EXPECT_EQ(cursor(), expected);
    }
    EXPECT_TRUE(logged("Skipped change products/p1 after it held the pull back 3 times"));
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p1'").toString(), "Tea");
}

TEST_F(SyncPullTest, AHigherServerEpochWaitsForPendingRowsThenSignsOutOrIsRecorded) {
    const auto epoch = [&] {
        return db.async(&SyncDao::lastKnownAuthEpochForBusiness, QStringLiteral("A")).result();
    };
    addProduct("p1", 1, "pending");
    answer({}, 1, 4);
    ASSERT_TRUE(pull());
    EXPECT_EQ(epoch(), 0);
    EXPECT_TRUE(wipes.isEmpty());

    exec("UPDATE products SET sync_status = 'synced'");
    signedInBusiness = "A";
    answer({}, 1, 4);
    ASSERT_TRUE(pull());
    EXPECT_EQ(wipes, QStringList{"A"});
    EXPECT_EQ(epoch(), 0);

    signedInBusiness.clear();
    answer({}, 1, 4);
    ASSERT_TRUE(pull());
    EXPECT_EQ(epoch(), 4);
    EXPECT_EQ(wipes.size(), 1);
}

} // namespace quorvane::test

namespace quorvane::test {

TEST(SyncPullAssets, NamesDownloadedPicturesInsideTheirFolder) {
    const struct {
        const char* table;
        const char* row;
        const char* column;
        const char* hash;
        const char* ext;
        const char* name;
    } cases[] = {
        {"products", "P", "image", "0123456789abcdef", "png", "products_P_image_0123456789ab.png"},
        {"products", "P", "image", "", "", "products_P_image.jpg"},
        {"products", "../x", "image", "", ".webp", "products____x_image.webp"},
        {"businesses", "B", "logo", "abc", " .png ", "businesses_B_logo_abc.png"},
        {"products", "P", "image", "a/b", "p/../ng", "products_P_image_a_b.p____ng"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncPull::assetFileName(c.table, c.row, c.column, c.hash, c.ext), c.name) << c.row;
}

TEST_F(SyncPullTest, BringsAPulledPictureHomeBeforeWritingItsRow) {
    const QJsonArray changes{change(
        "products", "p1",
        R"({"business_id":"A","name":"Tea","price":1,"image":"sync_asset:k1","created_at":1,"updated_at":1})")};
    answer(changes, 7);
    server.queue({.status = 200,
                  .body = "PNGDATA",
                  .headers = {{"x-asset-ext", "png"}, {"x-content-hash", "0123456789abcdef"}},
                  .contentType = "application/octet-stream"});
    ASSERT_TRUE(pull());
    const QString stored = value("SELECT image FROM products WHERE id = 'p1'").toString();
    EXPECT_EQ(stored, "product_images/products_p1_image_0123456789ab.png");
    QFile file(LocalAssetPaths::supportRoot().filePath(stored));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "PNGDATA");
    EXPECT_EQ(cursor(), 7);
    EXPECT_EQ(server.requestsTo("/download_asset.php").last().query.queryItemValue("asset_key"), "k1");

    // An empty body stores nothing and the change is asked for again.
    answer(
        {change(
            "products", "p2",
            R"({"business_id":"A","name":"Tea","price":1,"image":"sync_asset:k2","created_at":1,"updated_at":1})")},
        9);
    server.queue({.status = 200, .body = ""});
    ASSERT_TRUE(pull());
    EXPECT_TRUE(logged("download_asset empty body for key=k2"));
    EXPECT_TRUE(value("SELECT image FROM products WHERE id = 'p2'").isNull());
    EXPECT_EQ(cursor(), 7);
}

TEST_F(SyncPullTest, RemembersALogoThatCouldNotBeFetchedUntilARepairBringsItHome) {
    const QString pendingKey = SyncPull::pendingBusinessLogoAssetRefKey("A");
    answer({change("businesses", "A", R"({"name":"Shop A","logo":" sync_asset:logo1 ","created_at":0})")}, 3);
    server.queue({.status = 404, .body = R"({"error":"unknown asset"})"});
    ASSERT_TRUE(pull());
    EXPECT_EQ(preferences.getString(pendingKey), "sync_asset:logo1");
    EXPECT_TRUE(value("SELECT logo FROM businesses WHERE id = 'A'").isNull());
    EXPECT_EQ(cursor(), 0);

    // A product still holding a marker and the remembered logo are fetched
    // by the repair that follows the next pull.
    addProduct("p9", 1);
    exec("UPDATE products SET image = 'sync_asset:img9', sync_status = 'failed' WHERE id = 'p9'");
    exec("UPDATE products SET sync_status = 'synced' WHERE id = 'p9'");
    answer({}, 4);
    server.queue({.status = 200, .body = "IMG", .contentType = "application/octet-stream"});
    server.queue({.status = 200,
                  .body = "LOGO",
                  .headers = {{"x-asset-ext", "png"}},
                  .contentType = "application/octet-stream"});
    ASSERT_TRUE(pull());
    EXPECT_EQ(value("SELECT image FROM products WHERE id = 'p9'").toString(),
              "product_images/products_p9_image.jpg");
    EXPECT_EQ(value("SELECT logo FROM businesses WHERE id = 'A'").toString(),
              "business_logos/businesses_A_logo.png");
    EXPECT_FALSE(preferences.getString(pendingKey).has_value());
    // The first pull's own repair tried the logo once more (an empty answer).
    const auto keys = server.requestsTo("/download_asset.php");
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys[2].query.queryItemValue("asset_key"), "img9");
    EXPECT_EQ(keys[3].query.queryItemValue("asset_key"), "logo1");

    // Nothing left to fetch: no request.
    answer({}, 5);
    ASSERT_TRUE(pull());
    EXPECT_EQ(server.requestsTo("/download_asset.php").size(), 4);
}

} // namespace quorvane::test
