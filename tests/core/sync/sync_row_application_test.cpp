#include "core/database/app_database.h"
#include "core/database/sale_numbering.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/sync_row_application.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

class SyncRowApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        exec(
            "INSERT INTO businesses (id, name, created_at, sync_status) VALUES ('A', 'Shop A', 0, 'synced')");
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        db.customStatement(sql, params).waitForFinished();
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        const auto rows = db.customSelect(sql, params).result();
        return rows.isEmpty() ? QVariant(QStringLiteral("<no row>")) : rows.first().value(0);
    }
    bool upsert(const QString& table, const QJsonObject& payload) {
        return db.run([&](SqlConnection& c) { return rows.upsertFromPayload(c, table, payload); }).result();
    }
    bool remove(const QString& table, const QString& id, const QJsonObject& payload,
                const QString& businessId = "A") {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        return db
            .run([&](SqlConnection& c) {
                return rows.applyDeleteFromPayload(c, businessId, payload, id, table, now);
            })
            .result();
    }
    // Line i1 meets a version of it arriving with these amounts and step:
    // whether it was merged, and the line as it then stands.
    std::pair<bool, QString> mergeArrivingLine(qint64 quantity, const char* status,
                                               std::optional<qint64> count = std::nullopt) {
        QJsonObject payload = json(R"({"id":"i1","sale_id":"s","product_id":"p","price":1})");
        payload["quantity"] = quantity;
        payload["total"] = double(quantity);
        payload["item_status"] = QString::fromLatin1(status);
        if (count) payload["quantity_stamp"] = *count;
        const bool merged = db.run([&](SqlConnection& c) {
                                  return SyncRowApplication::mergeLine(c, "i1", payload);
                              }).result();
        return {merged,
                value("SELECT quantity || ' ' || total || ' ' || item_status || ' ' || sync_status FROM "
                      "sale_items")
                    .toString()};
    }
    bool logged(const QString& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
    }

    QTemporaryDir dir;
    FakeClock clock;
    AppDatabase db{"quorvane.db", clock, dir.path()};
    QStringList lines;
    SyncRowApplication rows{[this](const QString& line) { lines << line; }};
};

} // namespace

TEST_F(SyncRowApplicationTest, WritesKnownColumnsWithMoneyInHundredthsAndEndsSynced) {
    ASSERT_TRUE(upsert("products", json(R"({"id":"p1","business_id":"A","name":"Tea","price":12.34,)"
                                        R"("cost_price":"7.5","stock_qty":3,"created_at":1700000000,)"
                                        R"("updated_at":1700000000,"evil":"x","sync_status":"pending"})")));
    EXPECT_EQ(value("SELECT price FROM products WHERE id = 'p1'").toLongLong(), 1234);
    // A money text is written as received.
    EXPECT_EQ(value("SELECT cost_price FROM products WHERE id = 'p1'").toString(), "7.5");
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p1'").toString(), "synced");

    // An update of a synced row stays synced instead of being sent back.
    ASSERT_TRUE(
        upsert("products", json(R"({"id":"p1","business_id":"A","name":"Green tea","price":2,"created_at":1,)"
                                R"("updated_at":1700000001})")));
    EXPECT_EQ(value("SELECT name FROM products WHERE id = 'p1'").toString(), "Green tea");
    EXPECT_EQ(value("SELECT price FROM products WHERE id = 'p1'").toLongLong(), 200);
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p1'").toString(), "synced");
}

TEST_F(SyncRowApplicationTest, KeepsTheLaterEditOfARowThatDatesItsEdits) {
    exec(
        "INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at, sync_status) "
        "VALUES ('p1', 'A', 'Tea', 250, 7, 0, 1000, 'synced')");
    exec("INSERT INTO expenses (id, business_id, category, amount, expense_date, created_at, updated_at, "
         "sync_status) VALUES ('e1', 'A', 'Rent', 500, 0, 0, 1000, 'synced')");
    struct Case {
        const char* table;
        const char* payload;
        bool written;
        const char* check;
        const char* expected;
    };
    const Case cases[] = {
        {"products",
         R"({"id":"p1","business_id":"A","created_at":0,"name":"Old tea","price":1,"updated_at":999})", false,
         "SELECT name || ' ' || price || ' ' || stock_qty FROM products", "Tea 250 7"},
        {"products",
         R"({"id":"p1","business_id":"A","created_at":0,"name":"Same second","price":3,"updated_at":1000})",
         true, "SELECT name || ' ' || price || ' ' || stock_qty FROM products", "Same second 300 7"},
        {"products",
         R"({"id":"p1","business_id":"A","created_at":0,"name":"New tea","price":4,"updated_at":1001})", true,
         "SELECT name || ' ' || price || ' ' || stock_qty FROM products", "New tea 400 7"},
        {"expenses",
         R"({"id":"e1","business_id":"A","created_at":0,"expense_date":0,"category":"Old","amount":1,"updated_at":900})",
         false, "SELECT category || ' ' || amount FROM expenses", "Rent 500"},
        {"expenses",
         R"({"id":"e1","business_id":"A","created_at":0,"expense_date":0,"category":"Power","amount":2,"updated_at":1100})",
         true, "SELECT category || ' ' || amount FROM expenses", "Power 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(upsert(c.table, json(c.payload)), c.written);
        EXPECT_EQ(value(c.check).toString(), c.expected);
        EXPECT_EQ(value(QStringLiteral("SELECT sync_status FROM %1").arg(c.table)).toString(), "synced");
    }
}

// Whoever sent it and whenever it arrives, a version that had not seen a step
// this terminal holds does not undo it; one the order cannot tell from the
// held one is taken as it arrives.
TEST_F(SyncRowApplicationTest, KeepsARowFurtherOnThanTheVersionThatArrives) {
    const char* const sale =
        "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
        "sale_number, device_id, device_code, device_sequence, paid_amount, balance_amount, payment_status, "
        "order_status, refunded_at) VALUES ('s1', 'A', 10485, 10485, 'Cash', 0, 'N1', 'd', 'T1', 1, %1, "
        "%2, '%3', '%4', %5)";
    const char* const saleCheck =
        "SELECT order_status || ' ' || paid_amount || ' ' || balance_amount || ' ' || "
        "(refunded_at IS NOT NULL) FROM sales";
    const auto arriving = [](const char* fields) {
        return QByteArray(R"({"id":"s1","business_id":"A","total_amount":104.85,"final_amount":104.85,)"
                          R"("payment_method":"Cash","created_at":0,"sale_number":"N1","device_id":"d",)"
                          R"("device_code":"T1","device_sequence":1,)") +
               fields + '}';
    };
    const struct {
        const char* name;
        QString local;
        QByteArray payload;
        const char* table;
        bool written;
        const char* check;
        const char* expected;
    } cases[] = {
        {"an open version of a closed order",
         QString::fromLatin1(sale).arg("1485", "9000", "partial", "closed", "NULL"),
         arriving(
             R"("paid_amount":0,"balance_amount":104.85,"payment_status":"unpaid","order_status":"open")"),
         "sales", false, saleCheck, "closed 1485 9000 0"},
        // Compared as amounts: 14.85 is less than 104.85 whatever its digits.
        {"a balance collected", QString::fromLatin1(sale).arg("10485", "0", "paid", "closed", "NULL"),
         arriving(
             R"("paid_amount":14.85,"balance_amount":90,"payment_status":"partial","order_status":"closed")"),
         "sales", false, saleCheck, "closed 10485 0 0"},
        {"a refund", QString::fromLatin1(sale).arg("1485", "9000", "partial", "closed", "500"),
         arriving(
             R"("paid_amount":104.85,"balance_amount":0,"payment_status":"paid","order_status":"closed",)"
             R"("refunded_at":null)"),
         "sales", false, saleCheck, "closed 1485 9000 1"},
        {"more paid arriving", QString::fromLatin1(sale).arg("1485", "9000", "partial", "closed", "NULL"),
         arriving(
             R"("paid_amount":104.85,"balance_amount":0,"payment_status":"paid","order_status":"closed")"),
         "sales", true, saleCheck, "closed 10485 0 0"},
        {"a kitchen step",
         "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status) VALUES "
         "('i1', 's', 'p', 1, 100, 100, 'ready')",
         R"({"id":"i1","sale_id":"s","product_id":"p","quantity":1,"price":1,"total":1,"item_status":"preparing"})",
         "sale_items", false, "SELECT item_status FROM sale_items", "ready"},
        {"an expense removed",
         "INSERT INTO expenses (id, business_id, category, amount, expense_date, created_at, updated_at, "
         "deleted_at) VALUES ('e1', 'A', 'Rent', 500, 0, 0, 10, 20)",
         R"({"id":"e1","business_id":"A","category":"Rent","amount":5,"expense_date":0,"created_at":0,)"
         R"("updated_at":10,"deleted_at":null})",
         "expenses", false, "SELECT deleted_at FROM expenses", "20"},
        // Nothing orders two names: the one that arrived came later.
        {"a rename", "INSERT INTO customers (id, business_id, name, created_at) VALUES ('c1', 'A', 'Bob', 0)",
         R"({"id":"c1","business_id":"A","name":"Ada","created_at":0})", "customers", true,
         "SELECT name FROM customers", "Ada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM %1").arg(c.table));
        exec(c.local);
        exec(QStringLiteral("UPDATE %1 SET sync_status = 'synced'").arg(c.table));
        EXPECT_EQ(upsert(c.table, QJsonDocument::fromJson(c.payload).object()), c.written);
        EXPECT_EQ(value(c.check).toString(), c.expected);
    }
}

// A line's kitchen status and its quantity are settled apart: the status
// moves on, and a quantity changed on one terminal stays over a version that
// still carries the one from before it. A merged line goes out again.
TEST_F(SyncRowApplicationTest, SettlesALinesKitchenStatusAndQuantityApart) {
    struct Before {
        qint64 quantity;
        bool changedHere; // else taken from another terminal's version
    };
    const struct {
        const char* name;
        qint64 quantity;
        const char* status;
        std::optional<Before> before; // the quantity before the latest change known here
        qint64 arrivingQuantity;
        const char* arrivingStatus;
        bool merged;
        const char* expected; // quantity, total, status, sync status
    } cases[] = {
        {"a raised quantity meets the step made here",
         1,
         "preparing",
         {},
         2,
         "new",
         true,
         "2 200 preparing pending"},
        {"a quantity lowered here meets a step", 1, "new", Before{2, true}, 2, "ready", true,
         "1 100 ready pending"},
        // Both changed it: the greater, on every terminal alike.
        {"both changed the quantity, the greater here", 3, "new", Before{2, true}, 1, "preparing", true,
         "3 300 preparing pending"},
        {"both changed the quantity, the greater there", 1, "new", Before{2, true}, 3, "preparing", false,
         "1 100 new synced"},
        // Taken from one version, the quantity stays over another that had
        // not seen it, and gives way to a change made since.
        {"a version from before the quantity taken", 2, "ready", Before{1, false}, 1, "preparing", false,
         "2 200 ready synced"},
        {"a change since the quantity taken", 3, "preparing", Before{1, false}, 2, "new", true,
         "2 200 preparing pending"},
        // One version holds both changes, or no step parts them: rivalOf decides.
        {"the step and the quantity arrive together",
         1,
         "new",
         {},
         2,
         "preparing",
         false,
         "1 100 new synced"},
        {"no step between them", 1, "new", Before{2, true}, 3, "new", false, "1 100 new synced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sale_items");
        exec("DELETE FROM sync_line_quantity_bases");
        exec("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status, "
             "sync_status) VALUES ('i1', 's', 'p', ?, 100, ?, ?, 'synced')",
             {c.quantity, c.quantity * 100, QString::fromLatin1(c.status)});
        if (c.before)
            exec("INSERT INTO sync_line_quantity_bases (item_id, quantity, changed_here) VALUES ('i1', ?, ?)",
                 {c.before->quantity, c.before->changedHere ? 1 : 0});
        EXPECT_EQ(mergeArrivingLine(c.arrivingQuantity, c.arrivingStatus),
                  std::pair(c.merged, QString(c.expected)));
    }
}

// Where both versions count the choice that set the quantity, the later
// choice stays whatever the terminal sent before: a quantity chosen again
// is not an old one carried back. Of two choices made apart, the greater.
TEST_F(SyncRowApplicationTest, WeighsALinesQuantityByTheCountOfItsChoice) {
    const struct {
        const char* name;
        qint64 quantity;
        const char* status;
        qint64 count; // of the choice that set the quantity here
        qint64 arrivingQuantity;
        const char* arrivingStatus;
        qint64 arrivingCount;
        bool merged;
        const char* expected; // quantity, total, status, sync status
    } cases[] = {
        // With values alone the base (2, changed here) made the arriving 2 an
        // echo; counted, it is the later choice.
        {"a quantity chosen again there", 3, "preparing", 4, 2, "new", 5, true, "2 200 preparing pending"},
        {"an older choice carried with a step", 3, "new", 4, 2, "ready", 3, true, "3 300 ready pending"},
        {"the later choice with the further step", 3, "new", 4, 2, "ready", 5, false, "3 300 new synced"},
        {"an older choice, no step between them", 3, "new", 4, 2, "new", 3, true, "3 300 new pending"},
        {"two choices made apart, the greater here", 3, "new", 4, 2, "preparing", 4, true,
         "3 300 preparing pending"},
        {"two choices made apart, the greater there", 2, "preparing", 4, 3, "new", 4, true,
         "3 300 preparing pending"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sale_items");
        exec("DELETE FROM sync_line_quantity_bases");
        exec("DELETE FROM sync_line_stamps");
        exec("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status, "
             "sync_status) VALUES ('i1', 's', 'p', ?, 100, ?, ?, 'synced')",
             {c.quantity, c.quantity * 100, QString::fromLatin1(c.status)});
        exec("INSERT INTO sync_line_quantity_bases (item_id, quantity, changed_here, sent) VALUES ('i1', 1, "
             "2, "
             "'2 3')");
        exec("INSERT INTO sync_line_stamps (item_id, stamp, clock) VALUES ('i1', ?, ?)", {c.count, c.count});
        EXPECT_EQ(mergeArrivingLine(c.arrivingQuantity, c.arrivingStatus, c.arrivingCount),
                  std::pair(c.merged, QString(c.expected)));
    }
}

// A version weighed here moves the count the next choice here starts from;
// the quantity held takes its count unless the line still holds back its own
// version against it, or belongs to another business.
TEST_F(SyncRowApplicationTest, NotesTheCountOfAWeighedVersion) {
    exec("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
         "sale_number, device_id, device_code, device_sequence) VALUES ('s', 'A', 100, 100, 'Cash', 0, 'N1', "
         "'d', 'T1', 1)");
    exec(
        "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total) VALUES ('i1', 's', 'p', 1, "
        "100, 100)");
    const auto note = [&](const char* business, qint64 count, bool held) {
        db.run([&](SqlConnection& c) {
              SyncRowApplication::noteLineStamp(c, QString::fromLatin1(business), "i1", count, held);
          }).waitForFinished();
        return value("SELECT stamp || ' ' || clock FROM sync_line_stamps WHERE item_id = 'i1'").toString();
    };
    EXPECT_EQ(note("A", 3, true), "3 3");
    EXPECT_EQ(note("A", 5, false), "3 5");
    EXPECT_EQ(note("A", 2, true), "3 5");
    EXPECT_EQ(note("B", 9, true), "3 5");
    EXPECT_EQ(note("A", 6, true), "6 6");
    EXPECT_EQ(SyncRowApplication::lineStampOf(json(R"({"quantity_stamp":-1})")), std::nullopt);
    EXPECT_EQ(SyncRowApplication::lineStampOf(json(R"({"quantity_stamp":"4"})")), std::nullopt);
    EXPECT_EQ(SyncRowApplication::lineStampOf(json(R"({})")), std::nullopt);
}

TEST_F(SyncRowApplicationTest, ABusinessHeldHereKeepsItsPairingCodeUnlessJoinedByTheArrivingOne) {
    exec("UPDATE businesses SET sync_code = 'P8X7MGYG4M' WHERE id = 'A'");
    exec("UPDATE businesses SET sync_status = 'synced' WHERE id = 'A'");
    // A version from a terminal shut out by a regeneration, or from one whose
    // own regeneration the server replaced since: its other values are taken.
    for (const char* arriving : {"22PEHFGTXD", "ZZZZZZZZZZ", "000000"}) {
        SCOPED_TRACE(arriving);
        QJsonObject payload = json(R"({"id":"A","name":"Shop A","created_at":0})");
        payload.insert("name", QStringLiteral("Shop ") + arriving);
        payload.insert("sync_code", arriving);
        ASSERT_TRUE(upsert("businesses", payload));
        EXPECT_EQ(value("SELECT name FROM businesses WHERE id = 'A'").toString(),
                  QStringLiteral("Shop ") + arriving);
        EXPECT_EQ(value("SELECT sync_code FROM businesses WHERE id = 'A'").toString(), "P8X7MGYG4M");
        EXPECT_EQ(value("SELECT sync_status FROM businesses WHERE id = 'A'").toString(), "synced");
    }
    // A business new here starts with the code it arrives with; a join by
    // the code the server answers to takes it over the one held.
    ASSERT_TRUE(
        upsert("businesses", json(R"({"id":"B","name":"Shop B","created_at":0,"sync_code":"K7Q2M9AB2C"})")));
    EXPECT_EQ(value("SELECT sync_code FROM businesses WHERE id = 'B'").toString(), "K7Q2M9AB2C");
    ASSERT_TRUE(db.run([&](SqlConnection& c) {
                      return rows.upsertFromPayload(
                          c, "businesses",
                          json(R"({"id":"A","name":"Shop A","created_at":0,"sync_code":"H4TWX8RB5L"})"),
                          SyncRowApplication::PairingCode::takeArriving);
                  }).result());
    EXPECT_EQ(value("SELECT sync_code FROM businesses WHERE id = 'A'").toString(), "H4TWX8RB5L");
}

TEST_F(SyncRowApplicationTest, LeavesRowsWaitingToBeSentAsTheyAre) {
    exec(
        "INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at, sync_status) "
        "VALUES ('p1', 'A', 'Local', 100, 3, 0, 0, 'pending'), ('p2', 'A', 'Local', 100, 3, 0, 0, 'failed')");
    for (const QString id : {"p1", "p2"}) {
        QJsonObject payload =
            json(R"({"business_id":"A","name":"Remote","price":9,"created_at":1,"updated_at":1})");
        payload["id"] = id;
        EXPECT_FALSE(upsert("products", payload)) << id.toStdString();
        EXPECT_EQ(value("SELECT name FROM products WHERE id = ?", {id}).toString(), "Local");
    }
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p1'").toString(), "pending");
    EXPECT_EQ(value("SELECT sync_status FROM products WHERE id = 'p2'").toString(), "failed");
    db.run([&](SqlConnection& c) {
          EXPECT_TRUE(SyncRowApplication::isRowPending(c, "p1", "products"));
          EXPECT_TRUE(SyncRowApplication::isRowPending(c, "p2", "products"));
          EXPECT_FALSE(SyncRowApplication::isRowPending(c, "missing", "products"));
          EXPECT_TRUE(SyncRowApplication::rowExists(c, "p1", "products"));
          EXPECT_FALSE(SyncRowApplication::rowExists(c, "", "products"));
          EXPECT_FALSE(SyncRowApplication::rowExists(c, "p1", "sync_states"));
          EXPECT_FALSE(SyncRowApplication::isRowPending(c, "p1", "products; DROP TABLE sales"));
      }).waitForFinished();
}

TEST_F(SyncRowApplicationTest, SkipsHostileRows) {
    EXPECT_FALSE(upsert("products; DROP TABLE sales", json(R"({"id":"x"})")));
    EXPECT_TRUE(logged("Skip restore for unknown table: products; DROP TABLE sales"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM sales").toInt(), 0); // the table is still there

    EXPECT_FALSE(upsert("products", json(R"({"name":"No id"})")));
    EXPECT_TRUE(logged("Skip restore row for products: id missing"));

    // An array or an object rejects the whole row.
    EXPECT_FALSE(upsert("products", json(R"({"id":"p3","business_id":"A","name":["x"],"price":1})")));
    EXPECT_FALSE(upsert("products", json(R"({"id":"p3","business_id":"A","name":"x","price":{"a":1}})")));
    EXPECT_EQ(value("SELECT COUNT(*) FROM products").toInt(), 0);
}

TEST_F(SyncRowApplicationTest, KeepsOnlyPicturePathsInsideTheImageFolders) {
    const struct {
        const char* image;
        QVariant stored;
    } cases[] = {
        {"/etc/passwd", QVariant()},
        {"../x", QVariant()},
        {"product_images/../../x.png", QVariant()},
        {"product_images\\..\\x.png", QVariant()},
        {"file:///etc/passwd", QVariant()},
        {"sync_asset:products/P/image/abc", QStringLiteral("sync_asset:products/P/image/abc")},
        {"product_images/p1.jpg", QStringLiteral("product_images/p1.jpg")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("p%1").arg(++n);
        QJsonObject payload =
            json(R"({"business_id":"A","name":"Tea","price":1,"created_at":1,"updated_at":1})");
        payload["id"] = id;
        payload["image"] = QString::fromUtf8(c.image);
        ASSERT_TRUE(upsert("products", payload)) << c.image;
        EXPECT_EQ(value("SELECT image FROM products WHERE id = ?", {id}), c.stored) << c.image;
    }
    EXPECT_FALSE(SyncRowApplication::isAcceptableAssetReference("business_logos/"));
    EXPECT_TRUE(SyncRowApplication::isAcceptableAssetReference("business_logos/l.png"));
}

TEST_F(SyncRowApplicationTest, StoresAnOpenOrClosedOrderStatus) {
    const struct {
        const char* status;
        const char* stored;
    } cases[] = {{"null", "closed"}, {R"("x")", "closed"}, {R"("open")", "open"}, {R"("closed")", "closed"}};
    int n = 0;
    for (const auto& c : cases) {
        const QByteArray number = QByteArray::number(++n);
        const QByteArray text = R"({"id":"s)" + number +
                                R"(","business_id":"A","total_amount":12.34,)"
                                R"("final_amount":12.34,"payment_method":"Cash","created_at":1700000000,)"
                                R"("device_id":"d","device_code":"D","device_sequence":)" +
                                number + R"(,"sale_number":"D-)" + number +
                                R"(","sale_type":"retail","paid_amount":12.34,"balance_amount":0,)"
                                R"("payment_status":"paid","order_status":)" +
                                c.status + "}";
        ASSERT_TRUE(upsert("sales", QJsonDocument::fromJson(text).object())) << c.status;
        EXPECT_EQ(
            value("SELECT order_status FROM sales WHERE id = ?", {QStringLiteral("s%1").arg(n)}).toString(),
            c.stored)
            << c.status;
    }
    EXPECT_EQ(value("SELECT final_amount FROM sales WHERE id = 's1'").toLongLong(), 1234);
}

TEST_F(SyncRowApplicationTest, AppliesRemoteDeletesByTable) {
    exec("INSERT INTO payment_methods (id, business_id, name, sort_order, sync_status) VALUES "
         "('m1', 'A', 'Card', 1, 'synced')");
    exec("INSERT INTO categories (id, business_id, name, icon_name, created_at, sync_status) VALUES "
         "('c1', 'A', 'Drinks', 'box', 0, 'synced')");

    EXPECT_FALSE(remove("payment_methods", "m1", json(R"({"deleted_at":1700000000})")));
    EXPECT_TRUE(logged("Skip delete op for payment_methods/m1: missing business_id"));
    EXPECT_TRUE(value("SELECT deleted_at FROM payment_methods WHERE id = 'm1'").isNull());

    EXPECT_TRUE(remove("payment_methods", "m1", json(R"({"business_id":"A","deleted_at":"1700000000"})")));
    EXPECT_EQ(value("SELECT deleted_at FROM payment_methods WHERE id = 'm1'").toLongLong(), 1700000000);
    EXPECT_EQ(value("SELECT sync_status FROM payment_methods WHERE id = 'm1'").toString(), "synced");

    EXPECT_TRUE(remove("categories", "c1", {}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM categories").toInt(), 0);

    EXPECT_FALSE(remove("sales", "s1", json(R"({"business_id":"A"})")));
    EXPECT_TRUE(logged("Delete op ignored for table=sales row=s1 (no local tombstone support)"));
}

TEST(SyncRowApplicationRules, ReadsDateTimes) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    const struct {
        QVariant input;
        std::optional<QDateTime> expected;
    } cases[] = {
        {QVariant(qint64(1700000000)), at},  {QVariant(QStringLiteral(" 1700000000 ")), at},
        {QVariant(1700000000.9), at},        {QVariant(QStringLiteral("2023-11-14T22:13:20Z")), at},
        {QVariant(QString()), std::nullopt}, {QVariant(QStringLiteral("abc")), std::nullopt},
        {QVariant(), std::nullopt},          {QVariant(at), at},
    };
    for (const auto& c : cases) {
        const std::optional<QDateTime> read = SyncRowApplication::toDateTimeOrNull(c.input);
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.input.toString().toStdString();
        if (read) {
            EXPECT_EQ(read->toSecsSinceEpoch(), c.expected->toSecsSinceEpoch());
        }
    }
    // A JSON number read from a server answer.
    EXPECT_EQ(SyncRowApplication::toDateTimeOrNull(QJsonValue(1700000000.0))->toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(
        SyncRowApplication::toSqliteBindValue(QDateTime::fromMSecsSinceEpoch(1700000000999)).toLongLong(),
        1700000000);
}

TEST(SyncRowApplicationRules, TellsWhichBusinessAPayloadBelongsTo) {
    const struct {
        const char* table;
        const char* payload;
        bool forA;
    } cases[] = {
        {"businesses", R"({"id":"A"})", true},
        {"businesses", R"({"id":"B"})", false},
        {"products", R"({"id":"p","business_id":"B"})", false},
        {"products", R"({"id":"p","business_id":"A"})", true},
        {"products", R"({"id":"p"})", true},
        // Null, empty or a number would move the row out of any business.
        {"products", R"({"id":"p","business_id":""})", false},
        {"products", R"({"id":"p","business_id":null})", false},
        {"products", R"({"id":"p","business_id":7})", false},
        {"businesses", R"({"id":null})", false},
        // Checked through their sale against the store.
        {"sale_items", R"({"id":"i","business_id":"B"})", true},
        {"sale_payment_splits", R"({"id":"s"})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncRowApplication::isPayloadForBusiness("A", json(c.payload), c.table), c.forA)
            << c.table << ' ' << c.payload;
}

// Business B's rows on the same terminal, which a write for A must not reach.
class SyncRowOwnershipTest : public SyncRowApplicationTest {
protected:
    void SetUp() override {
        SyncRowApplicationTest::SetUp();
        exec(
            "INSERT INTO businesses (id, name, created_at, sync_status) VALUES ('B', 'Shop B', 0, 'synced')");
        for (const char* business : {"A", "B"}) {
            const QString b = QString::fromLatin1(business);
            exec("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at, "
                 "sync_status) VALUES (?, ?, 'Tea', 100, 5, 0, 0, 'synced')",
                 {"p" + b, b});
            exec("INSERT INTO categories (id, business_id, name, icon_name, created_at, sync_status) VALUES "
                 "(?, ?, 'Drinks', 'box', 0, 'synced')",
                 {"c" + b, b});
            exec("INSERT INTO customers (id, business_id, name, created_at, sync_status) VALUES "
                 "(?, ?, 'Ann', 0, 'synced')",
                 {"u" + b, b});
            exec(
                "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
                "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, "
                "balance_amount, payment_status, order_status, customer_id, sync_status) VALUES "
                "(?, ?, 100, 100, 'Cash', 0, 'd', ?, 1, ?, 'retail', 100, 0, 'paid', 'closed', ?, 'synced')",
                {"s" + b, b, b, "QV-" + b, "u" + b});
            exec("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status, "
                 "sync_status) VALUES (?, ?, ?, 1, 100, 100, 'completed', 'synced')",
                 {"i" + b, "s" + b, "p" + b});
        }
    }
    std::optional<QString> owner(const QString& table, const QString& rowId, const char* payload) {
        return db
            .run([&](SqlConnection& c) {
                return SyncRowApplication::rowOwnerOutside(c, "A", table, rowId, json(payload));
            })
            .result();
    }
};

TEST_F(SyncRowOwnershipTest, NamesTheOtherBusinessAWriteWouldReach) {
    const struct {
        const char* table;
        const char* rowId;
        const char* payload;
        const char* reached; // nullptr: only A's rows
    } cases[] = {
        {"products", "pA", R"({"id":"pA","business_id":"A"})", nullptr},
        {"products", "new", R"({"id":"new","business_id":"A"})", nullptr},
        {"products", "pB", R"({"id":"pB","business_id":"A"})", "B"},
        {"products", "pB", R"({"id":"pB"})", "B"},
        // The change's row id and the payload's id are both looked at.
        {"products", "pA", R"({"id":"pB","business_id":"A"})", "B"},
        {"sale_items", "iB", R"({"id":"iB","sale_id":"sA","quantity":99})", "B"},
        {"sale_items", "iA", R"({"id":"iA","sale_id":"sB"})", "B"},
        {"sale_items", "new", R"({"id":"new","sale_id":"sA"})", nullptr},
        // A sale that has not arrived yet belongs to nobody here.
        {"sale_payment_splits", "new", R"({"id":"new","sale_id":"later"})", nullptr},
        {"businesses", "B", R"({"id":"B"})", "B"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> reached = owner(c.table, c.rowId, c.payload);
        EXPECT_EQ(reached, c.reached ? std::optional<QString>(c.reached) : std::nullopt)
            << c.table << ' ' << c.rowId << ' ' << c.payload;
    }
}

TEST_F(SyncRowOwnershipTest, ADeleteForOneBusinessLeavesTheOthersRows) {
    const struct {
        const char* table;
        const char* id;
    } cases[] = {{"products", "pB"}, {"categories", "cB"}, {"customers", "uB"}, {"sale_items", "iB"}};
    for (const auto& c : cases) {
        remove(c.table, c.id, json(R"({"business_id":"A"})"));
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?").arg(c.table), {c.id}).toInt(),
                  1)
            << c.table;
    }
    EXPECT_EQ(value("SELECT customer_id FROM sales WHERE id = 'sB'").toString(), "uB");
}

TEST_F(SyncRowOwnershipTest, ADeletedRowLeavesNoRowPointingAtNothing) {
    exec("UPDATE products SET category_id = 'cA' WHERE id = 'pA'");
    exec("INSERT INTO products (id, business_id, name, price, created_at, updated_at, sync_status) VALUES "
         "('unsold', 'A', 'Cake', 100, 0, 0, 'synced')");
    exec("INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, "
         "created_at, "
         "sync_status) VALUES ('m1', 'A', 'moved', 3, 'purchase', 0, 'synced')");
    exec("INSERT INTO products (id, business_id, name, price, created_at, updated_at, sync_status) VALUES "
         "('moved', 'A', 'Scone', 100, 0, 0, 'synced')");

    // Sold or moved products stay (their references are RESTRICT).
    EXPECT_FALSE(remove("products", "pA", {}));
    EXPECT_FALSE(remove("products", "moved", {}));
    EXPECT_TRUE(logged("Kept products/pA: sale items or stock movements name it"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM products WHERE id IN ('pA', 'moved')").toInt(), 2);
    EXPECT_TRUE(remove("products", "unsold", {}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM products WHERE id = 'unsold'").toInt(), 0);

    // A category's products and a customer's sales lose the reference (SET NULL).
    EXPECT_TRUE(remove("categories", "cA", {}));
    EXPECT_TRUE(value("SELECT category_id FROM products WHERE id = 'pA'").isNull());
    EXPECT_TRUE(remove("customers", "uA", {}));
    EXPECT_TRUE(value("SELECT customer_id FROM sales WHERE id = 'sA'").isNull());

    const QString dangling =
        "SELECT (SELECT COUNT(*) FROM sale_items WHERE product_id NOT IN (SELECT id FROM products)) + "
        "(SELECT COUNT(*) FROM stock_adjustments WHERE product_id NOT IN (SELECT id FROM products)) + "
        "(SELECT COUNT(*) FROM products WHERE category_id NOT IN (SELECT id FROM categories)) + "
        "(SELECT COUNT(*) FROM sales WHERE customer_id NOT IN (SELECT id FROM customers))";
    EXPECT_EQ(value(dangling).toInt(), 0);
}

TEST_F(SyncRowApplicationTest, RefusesARowWithANumberOutOfItsRange) {
    const struct {
        const char* table;
        const char* payload;
        bool accepted;
    } cases[] = {
        {"businesses", R"({"id":"A","tax_percent":1e300})", false},
        {"businesses", R"({"id":"A","service_charge_percent":-1})", false},
        {"businesses", R"({"id":"A","tax_percent":"1e300"})", false},
        {"businesses",
         R"({"id":"A","name":"Shop A","created_at":0,"tax_percent":100,"service_charge_percent":7.5})", true},
        {"businesses", R"({"id":"A","min_stock_quantity_alert":1e19})", false},
        {"products",
         R"({"id":"p1","business_id":"A","name":"Tea","price":1e300,"created_at":1,"updated_at":1})", false},
        {"products",
         R"({"id":"p1","business_id":"A","name":"Tea","price":1,"created_at":1e300,"updated_at":1})", false},
        {"products",
         R"({"id":"p1","business_id":"A","name":"Tea","price":90000000000000,"created_at":1,"updated_at":1})",
         true},
        {"stock_adjustments",
         R"({"id":"m1","business_id":"A","product_id":"p1","quantity_delta":-1e300,"reason_code":"theft","created_at":1})",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        bool rejected = false;
        try {
            upsert(c.table, json(c.payload));
        } catch (const SyncRowApplication::RejectedRow&) {
            rejected = true;
        }
        EXPECT_EQ(rejected, !c.accepted);
    }
    EXPECT_EQ(value("SELECT tax_percent FROM businesses WHERE id = 'A'").toDouble(), 100);
    EXPECT_EQ(value("SELECT COUNT(*) FROM stock_adjustments").toInt(), 0);
}

TEST_F(SyncRowApplicationTest, AnnouncesOnlySynchronisedTables) {
    const QSet<QString> changed =
        db.run([](SqlConnection& c) {
              c.takeCommittedChanges();
              SyncRowApplication::notifyTablesUpdated(c, {"products", "products", "not_a_table"});
              return c.takeCommittedChanges();
          }).result();
    EXPECT_EQ(changed, QSet<QString>{"products"});
}

} // namespace quorvane::test

namespace quorvane::test {

namespace {
struct HeldTwice {
    const char* name;
    qint64 ownAt;
    const char* ownId;
    qint64 otherAt;
    const char* otherId;
    bool ownNumbers; // this terminal numbers its sales with its row
    const char* ownCodeAfter;
};

class DeviceCodeHeldTwice : public SyncRowApplicationTest, public ::testing::WithParamInterface<HeldTwice> {
protected:
    void SetUp() override {
        SyncRowApplicationTest::SetUp();
        db.setPreferenceStore(&preferences);
    }
    FakePreferenceStore preferences;
};
} // namespace

// Both terminals see the same two rows and must settle alike: exactly one
// keeps the code.
TEST_P(DeviceCodeHeldTwice, TheOlderRowKeepsTheCodeAndTheOtherTerminalMovesOntoAFreeOne) {
    const HeldTwice& c = GetParam();
    exec("INSERT INTO business_devices (id, business_id, device_code, created_at, sync_status) VALUES "
         "(?, 'A', 'T1', ?, 'synced'), ('third', 'A', 'T2', 50, 'synced')",
         {c.ownId, c.ownAt});
    if (c.ownNumbers) preferences.setString(numberingDevicePreferenceKey("A"), c.ownId);
    QJsonObject other{
        {"id", c.otherId}, {"business_id", "A"}, {"device_code", "T1"}, {"created_at", c.otherAt}};

    const bool stored = db.run([&](SqlConnection& conn) {
                              SyncRowApplication::yieldDeviceCodeTo(conn, db, "A", other, {});
                              try {
                                  return rows.upsertFromPayload(conn, "business_devices", other);
                              } catch (const std::exception&) {
                                  return false;
                              }
                          }).result();

    const bool moved = QString::fromLatin1(c.ownCodeAfter) != QLatin1String("T1");
    EXPECT_EQ(value("SELECT device_code FROM business_devices WHERE id = ?", {c.ownId}).toString(),
              c.ownCodeAfter);
    EXPECT_EQ(value("SELECT sync_status FROM business_devices WHERE id = ?", {c.ownId}).toString(),
              moved ? "pending" : "synced");
    EXPECT_EQ(stored, moved);
}

INSTANTIATE_TEST_SUITE_P(
    , DeviceCodeHeldTwice,
    ::testing::Values(HeldTwice{"OwnOlderKeeps", 100, "d-own", 200, "d-other", true, "T1"},
                      HeldTwice{"OtherOlderTakesIt", 200, "d-own", 100, "d-other", true, "T3"},
                      HeldTwice{"SameSecondEarlierIdKeeps", 100, "d-a", 100, "d-b", true, "T1"},
                      HeldTwice{"SameSecondLaterIdGivesWay", 100, "d-b", 100, "d-a", true, "T3"},
                      // Another terminal's row is for that terminal to move.
                      HeldTwice{"ARowThisTerminalDoesNotNumberWith", 200, "d-own", 100, "d-other", false,
                                "T1"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
struct RivalVersions {
    const char* name;
    const char* table;
    const char* local; // the stored row, as an INSERT's columns and values
    const char* remote;
    SyncRowApplication::Rival kept;
};

class RivalOrder : public SyncRowApplicationTest, public ::testing::WithParamInterface<RivalVersions> {
protected:
    SyncRowApplication::Rival rivalOf(const RivalVersions& c) {
        exec(QStringLiteral("INSERT INTO %1 %2").arg(c.table, c.local));
        return db
            .run([&](SqlConnection& conn) {
                return SyncRowApplication::rivalOf(conn, c.table, "r1", json(c.remote));
            })
            .result();
    }
};
} // namespace

TEST_P(RivalOrder, BothTerminalsKeepTheSameVersion) {
    const RivalVersions& c = GetParam();
    EXPECT_EQ(rivalOf(c), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    , RivalOrder,
    ::testing::Values(
        // Money arrives as amounts and is compared in hundredths; pictures
        // and local stock take no part.
        RivalVersions{"SameValuesInAnotherForm", "products",
                      "(id, business_id, name, price, stock_qty, image, created_at, updated_at) VALUES "
                      "('r1', 'A', 'Tea', 250, 7, 'product_images/a.jpg', 0, 100)",
                      R"({"id":"r1","business_id":"A","name":"Tea","price":2.5,"image":"sync_asset:k",)"
                      R"("created_at":0,"updated_at":100})",
                      SyncRowApplication::Rival::same},
        RivalVersions{
            "TheLaterDatedEditOfAProduct", "products",
            "(id, business_id, name, price, created_at, updated_at) VALUES "
            "('r1', 'A', 'Tea', 250, 0, 100)",
            R"({"id":"r1","business_id":"A","name":"A tea","price":1,"created_at":0,"updated_at":99})",
            SyncRowApplication::Rival::local},
        RivalVersions{
            "AClosedOrderOverAnOpenOne", "sales",
            "(id, business_id, total_amount, final_amount, payment_method, created_at, sale_number, "
            "device_id, device_code, device_sequence, paid_amount, balance_amount, payment_status, "
            "order_status) VALUES ('r1', 'A', 100, 100, '', 0, 'N1', 'd', 'T1', 1, 0, 100, 'unpaid', "
            "'open')",
            R"({"id":"r1","business_id":"A","total_amount":1,"final_amount":1,"payment_method":"Cash",)"
            R"("created_at":0,"sale_number":"N1","paid_amount":1,"balance_amount":0,)"
            R"("payment_status":"paid","order_status":"closed"})",
            SyncRowApplication::Rival::remote},
        RivalVersions{
            "ARefundOverNone", "sales",
            "(id, business_id, total_amount, final_amount, payment_method, created_at, sale_number, "
            "device_id, device_code, device_sequence, paid_amount, balance_amount, payment_status, "
            "order_status, refunded_at) VALUES ('r1', 'A', 100, 100, 'Cash', 0, 'N1', 'd', 'T1', 1, "
            "100, 0, 'paid', 'closed', 500)",
            R"({"id":"r1","business_id":"A","total_amount":1,"final_amount":1,"payment_method":"Cash",)"
            R"("created_at":0,"sale_number":"N1","paid_amount":1,"balance_amount":0,)"
            R"("payment_status":"paid","order_status":"closed","refunded_at":null})",
            SyncRowApplication::Rival::local},
        RivalVersions{
            "MorePaidWhateverItsDigits", "sales",
            "(id, business_id, total_amount, final_amount, payment_method, created_at, sale_number, "
            "device_id, device_code, device_sequence, paid_amount, balance_amount, payment_status, "
            "order_status) VALUES ('r1', 'A', 10485, 10485, 'Cash', 0, 'N1', 'd', 'T1', 1, 10485, 0, 'paid', "
            "'closed')",
            R"({"id":"r1","business_id":"A","total_amount":104.85,"final_amount":104.85,"payment_method":"Cash",)"
            R"("created_at":0,"sale_number":"N1","paid_amount":14.85,"balance_amount":90,)"
            R"("payment_status":"partial","order_status":"closed"})",
            SyncRowApplication::Rival::local},
        RivalVersions{"AKitchenItemFurtherOn", "sale_items",
                      "(id, sale_id, product_id, quantity, price, total, item_status) VALUES "
                      "('r1', 's', 'p', 1, 100, 100, 'preparing')",
                      R"({"id":"r1","sale_id":"s","product_id":"p","quantity":1,"price":1,"total":1,)"
                      R"("item_status":"ready"})",
                      SyncRowApplication::Rival::remote},
        RivalVersions{"AnUnknownKitchenStatusReadsAsCompleted", "sale_items",
                      "(id, sale_id, product_id, quantity, price, total, item_status) VALUES "
                      "('r1', 's', 'p', 1, 100, 100, 'served')",
                      R"({"id":"r1","sale_id":"s","product_id":"p","quantity":1,"price":1,"total":1,)"
                      R"("item_status":"ready"})",
                      SyncRowApplication::Rival::local},
        RivalVersions{"OtherwiseTheGreaterValues", "customers",
                      "(id, business_id, name, phone, created_at) VALUES ('r1', 'A', 'Ada', '555', 0)",
                      R"({"id":"r1","business_id":"A","name":"Ada","phone":"556","created_at":0})",
                      SyncRowApplication::Rival::remote},
        RivalVersions{"AValueOverNone", "customers",
                      "(id, business_id, name, phone, created_at) VALUES ('r1', 'A', 'Ada', NULL, 0)",
                      R"({"id":"r1","business_id":"A","name":"Ada","phone":"","created_at":0})",
                      SyncRowApplication::Rival::remote},
        // Two crossing regenerations: the greater code is as likely the one
        // the server replaced, either way round.
        RivalVersions{"APairingCodeSortingBeforeTakesNoPart", "businesses",
                      "(id, name, created_at, sync_code) VALUES ('r1', 'Cafe', 0, 'P8X7MGYG4M')",
                      R"({"id":"r1","name":"Cafe","created_at":0,"sync_code":"22PEHFGTXD"})",
                      SyncRowApplication::Rival::same},
        RivalVersions{"APairingCodeSortingAfterTakesNoPart", "businesses",
                      "(id, name, created_at, sync_code) VALUES ('r1', 'Cafe', 0, '22PEHFGTXD')",
                      R"({"id":"r1","name":"Cafe","created_at":0,"sync_code":"P8X7MGYG4M"})",
                      SyncRowApplication::Rival::same}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace quorvane::test
