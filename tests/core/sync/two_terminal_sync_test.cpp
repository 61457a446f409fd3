#include "core/database/daos/sale_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/sync/account_deletion.h"
#include "core/sync/sync_service.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "support/fake_cloud_server.h"
#include "support/fake_scheduler.h"
#include "support/sync_terminal.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// Row counts and money sums per table, to compare two terminals.
QStringList fingerprint(SyncTerminal& t) {
    QStringList out;
    const QStringList queries{
        "SELECT 'businesses', COUNT(*), 0 FROM businesses",
        "SELECT 'payment_methods', COUNT(*), 0 FROM payment_methods",
        "SELECT 'products', COUNT(*), SUM(price) + SUM(stock_qty) FROM products",
        "SELECT 'stock_adjustments', COUNT(*), SUM(quantity_delta) FROM stock_adjustments",
        "SELECT 'sales', COUNT(*), SUM(final_amount) + SUM(paid_amount) + SUM(total_amount) FROM sales",
        "SELECT 'sale_items', COUNT(*), SUM(total) FROM sale_items",
        "SELECT 'sale_payment_splits', COUNT(*), SUM(amount) FROM sale_payment_splits",
    };
    for (const QString& sql : queries) {
        const SqlRow row = t.db().customSelect(sql).result().first();
        out << QStringLiteral("%1 %2 %3")
                   .arg(row.value(0).toString(), row.value(1).toString(), row.value(2).toString());
    }
    return out;
}

qint64 pendingRows(SyncTerminal& t) {
    return t.db().async(&SyncDao::pendingSyncCountsForBusiness, QStringLiteral("biz")).result().total;
}

class TwoTerminalSync : public ::testing::Test {
protected:
    void SetUp() override {
        a.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
               "('biz', 'Corner Cafe', 0, 1, ?)",
               {kSyncCode});
        a.exec("INSERT INTO payment_methods (id, business_id, name, sort_order) VALUES ('m1', 'biz', 'Cash', "
               "0)");
        a.exec(
            "INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at) VALUES "
            "('p1', 'biz', 'Tea', 250, 10, 0, 0)");
        a.exec("INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, "
               "created_at) VALUES ('adj0', 'biz', 'p1', 10, 'opening', 0)");
    }
    void TearDown() override {
        if (HasFailure()) {
            a.dumpLog();
            b.dumpLog();
        }
    }
    // A sale of two teas paid half cash, half card, as the sale screen writes it.
    static void sell(SqlConnection& c, const QString& id, int sequence, const QString& orderStatus = "closed",
                     const QString& device = "dev-a") {
        c.execute(
            "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
            "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
            "payment_status, order_status) VALUES (?, 'biz', 500, 500, 'Split', 100, ?, 'T1', ?, ?, "
            "'retail', 500, 0, 'paid', ?)",
            {id, device, sequence, id.toUpper(), orderStatus});
        c.execute(
            "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total) VALUES (?, ?, 'p1', 2, "
            "250, 500)",
            {id + "-i", id});
        c.execute(
            "INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) VALUES (?, ?, 'Cash', 250), "
            "(?, ?, 'Card', 250)",
            {id + "-c", id, id + "-k", id});
        c.execute("INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, "
                  "created_at) VALUES (?, 'biz', 'p1', -2, 'sale', 100)",
                  {id + "-adj"});
        c.execute("UPDATE products SET stock_qty = stock_qty - 2 WHERE id = 'p1'");
    }
    static void sell(SyncTerminal& t, const QString& id, int sequence,
                     const QString& orderStatus = "closed") {
        const QString device = "dev-" + t.name.toLower();
        t.db()
            .transaction([&](SqlConnection& c) { sell(c, id, sequence, orderStatus, device); })
            .waitForFinished();
    }
    void sellOnA(const QString& id, int sequence, const QString& orderStatus) {
        sell(a, id, sequence, orderStatus);
    }
    // B joins the business A has sent.
    void joinB() {
        std::exception_ptr failure;
        const std::optional<int> restored =
            b.await(b.engine->restoreBusinessFromSyncCode(kSyncCode), &failure);
        ASSERT_TRUE(restored.has_value()) << SyncTerminal::what(failure).toStdString();
        ASSERT_GT(*restored, 0);
    }
    // The server dies and starts again on its port without its data.
    void restartEmpty(bool namesHistory = true) {
        const quint16 port = server->port();
        server.reset();
        server = std::make_unique<FakeCloudServer>(FakeCloudServer::Mode::store, port);
        ASSERT_EQ(server->port(), port);
        server->startNewHistory();
        server->setNamesHistory(namesHistory);
    }
    // One run, whatever failed before.
    static void runOne(SyncTerminal& t) {
        t.engine->clearRetryBackoff();
        ASSERT_TRUE(t.run());
    }
    // Removes a business as the program does when its code was rotated
    // elsewhere, and notes it.
    static void noteWipes(SyncTerminal& t, QStringList& wiped) {
        t.engine->setSessionHooks({
            .wipeBusiness = [&t, &wiped](QString id) -> QCoro::Task<void> {
                wiped << id;
                QFuture<void> done = t.db().async(&SyncDao::wipeBusinessData, id);
                co_await done;
            },
        });
    }
    // Against the stand-in that keeps the newest edit, or a plain server that
    // only keeps what arrives; both terminals note what they wipe.
    void watchRotation(bool plain) {
        server->setPlain(plain);
        noteWipes(a, wipedOnA);
        noteWipes(b, wipedOnB);
    }
    QString regenerateOnA() {
        return a.await(a.engine->regeneratePairingCode(QStringLiteral("biz"))).value_or(QString());
    }
    // One run each, whatever failed before.
    void runBoth() {
        for (SyncTerminal* t : {&a, &b}) {
            t->engine->clearRetryBackoff();
            ASSERT_TRUE(t->run());
        }
    }

    // Both terminals with nothing left to send and these sales alike, and
    // the server holding each of them once.
    void expectInStepWith(const QStringList& sales) {
        for (SyncTerminal* t : {&a, &b}) {
            SCOPED_TRACE(t->name.toStdString());
            EXPECT_EQ(pendingRows(*t), 0);
            EXPECT_EQ(t->value("SELECT group_concat(id) FROM (SELECT id FROM sales ORDER BY id)").toString(),
                      sales.join(QLatin1Char(',')));
        }
        EXPECT_EQ(fingerprint(b), fingerprint(a));
        const FakeCloudServer::StoredBusiness* stored = server->business(kSyncCode);
        ASSERT_NE(stored, nullptr);
        for (const QString& id : sales)
            EXPECT_EQ(stored->rows.count({"sales", id}), 1) << id.toStdString();
    }

    std::unique_ptr<FakeCloudServer> server = std::make_unique<FakeCloudServer>(FakeCloudServer::Mode::store);
    std::function<QString()> url = [this] { return server->baseUrl(); };
    SyncTerminal a{url, Scheduler::system(), "A"};
    SyncTerminal b{url, Scheduler::system(), "B"};
    QStringList wipedOnA;
    QStringList wipedOnB;
};

} // namespace

TEST_F(TwoTerminalSync, ASaleOnOneTerminalArrivesOnceOnTheOtherAndNothingEchoes) {
    // The first run sends the business and claims a device code, sent by the second.
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    ASSERT_EQ(pendingRows(a), 0);
    std::exception_ptr failure;
    const std::optional<int> restored = b.await(b.engine->restoreBusinessFromSyncCode(kSyncCode), &failure);
    ASSERT_TRUE(restored.has_value()) << SyncTerminal::what(failure).toStdString();
    ASSERT_GT(*restored, 0);
    EXPECT_EQ(b.value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 10);

    sellOnA("s1", 1, "closed");
    sellOnA("s2", 2, "open");
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(b.run());
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM sales").toInt(), 2);
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM sale_payment_splits WHERE sale_id = 's1'").toInt(), 2);
    EXPECT_EQ(b.value("SELECT total FROM sale_items WHERE id = 's1-i'").toLongLong(), 500);
    // Two sales of two: the stock moved once per adjustment.
    EXPECT_EQ(b.value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 6);
    EXPECT_EQ(b.value("SELECT final_amount FROM sales WHERE id = 's2'").toLongLong(), 500);

    // A price change on B goes the other way.
    b.exec("UPDATE products SET price = 300 WHERE id = 'p1'");
    ASSERT_TRUE(b.run());
    ASSERT_TRUE(a.run());
    EXPECT_EQ(a.value("SELECT price FROM products WHERE id = 'p1'").toInt(), 300);

    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(a.run());
        ASSERT_TRUE(b.run());
    }
    // The server goes down and comes back with what it stored.
    auto restarted = std::make_unique<FakeCloudServer>(FakeCloudServer::Mode::store, server->port());
    restarted->adoptStoreOf(*server);
    server = std::move(restarted);
    const qsizetype changesBefore = server->business(kSyncCode)->changes.size();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a.run());
        ASSERT_TRUE(b.run());
    }
    EXPECT_EQ(server->business(kSyncCode)->changes.size(), changesBefore)
        << "a terminal sent back what it pulled";
    EXPECT_EQ(pendingRows(a), 0);
    EXPECT_EQ(pendingRows(b), 0);
    EXPECT_EQ(fingerprint(a), fingerprint(b));
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM sales").toInt(), 2);
    EXPECT_EQ(b.value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 6);
}

TEST_F(TwoTerminalSync, ABillRefundedOnOneTerminalLeavesTheKitchenQueueOfBoth) {
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    sellOnA("s1", 1, "closed");
    a.exec("UPDATE sale_items SET item_status = 'new' WHERE id = 's1-i'");
    runOne(a);
    runOne(b);
    const auto queued = [](SyncTerminal& t) {
        return t.db()
            .run([](SqlConnection& c) { return KitchenRepositoryImpl::listItems(c, "biz", false); })
            .result()
            .size();
    };
    ASSERT_EQ(queued(a), 1);
    ASSERT_EQ(queued(b), 1);

    a.db()
        .async(&SaleDao::refundSale, QStringLiteral("biz"), QStringLiteral("s1"), std::optional<QString>())
        .waitForFinished();
    runOne(a);
    runOne(b);
    EXPECT_EQ(queued(a), 0);
    EXPECT_EQ(queued(b), 0);
    EXPECT_EQ(pendingRows(a), 0);
    EXPECT_FALSE(b.value("SELECT refunded_at FROM sales WHERE id = 's1'").isNull());
}

TEST_F(TwoTerminalSync, AnOpenOrderKeepsItsAmountsWhenTaxIsTurnedOnUntilItsItemsChange) {
    // Sent to the kitchen before the shop set its tax: two teas, 5.00 to pay.
    a.exec("INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
           "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, balance_amount, "
           "payment_status, order_status) VALUES ('o1', 'biz', 500, 500, 'Pending', 100, 'dev-a', 'T1', 1, "
           "'O1', 'cash', 0, 500, 'unpaid', 'open')");
    a.exec("INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total) VALUES "
           "('o1-i', 'o1', 'p1', 2, 250, 500)");
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    a.exec("UPDATE businesses SET tax_percent = 10 WHERE id = 'biz'");
    for (int i = 0; i < 3; ++i)
        runBoth();
    const QString amounts = "SELECT total_amount || ' ' || tax_amount || ' ' || final_amount || ' ' || "
                            "balance_amount FROM sales WHERE id = 'o1'";
    EXPECT_EQ(b.value("SELECT tax_percent FROM businesses").toDouble(), 10.0);
    EXPECT_EQ(a.value(amounts).toString(), "500 0 500 500");
    EXPECT_EQ(b.value(amounts).toString(), "500 0 500 500");

    // A tea added on B re-prices the order there, under today's tax; A takes
    // those amounts as sent.
    b.db()
        .async(&SaleDao::addItemsToOpenOrder, false, QStringLiteral("biz"),
               QList<SaleLineDraft>{{"p1", 1, 2.50}}, QStringLiteral("o1"), std::optional<QString>())
        .waitForFinished();
    EXPECT_EQ(b.value(amounts).toString(), "750 75 825 825");
    // A's own change to the order may hold its row back, so that only the new
    // item lands: the order is then re-totalled from its items.
    a.exec("UPDATE sales SET table_name = 'Garden 2' WHERE id = 'o1'");
    ASSERT_TRUE(b.run());
    ASSERT_TRUE(a.run());
    EXPECT_EQ(a.value(amounts).toString(), "750 75 825 825");
    for (int i = 0; i < 3; ++i)
        runBoth();
    EXPECT_EQ(pendingRows(a), 0);
    EXPECT_EQ(pendingRows(b), 0);
    EXPECT_EQ(fingerprint(a), fingerprint(b));
}

TEST_F(TwoTerminalSync, APairingCodeRotatedElsewhereRemovesOnlyThatBusinessOnceItsRowsAreSent) {
    a.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
           "('other', 'Second shop', 0, 0, '000000')");
    QStringList wiped;
    noteWipes(a, wiped);
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());

    // Rotated on another terminal while a sale here still waits and cannot be sent.
    server->businessFor(kSyncCode).authEpoch = 2;
    sellOnA("s1", 1, "closed");
    server->loseAnswers("/sync_push.php", false);
    ASSERT_TRUE(a.run());
    EXPECT_TRUE(wiped.isEmpty());
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM sales").toInt(), 1);
    EXPECT_EQ(a.engine->consecutiveFailures(), 1);

    server->restoreAnswers("/sync_push.php");
    a.engine->clearRetryBackoff();
    ASSERT_TRUE(a.run());
    EXPECT_EQ(wiped, QStringList{"biz"});
    EXPECT_EQ(server->business(kSyncCode)->rows.count({"sales", "s1"}), 1);
    EXPECT_EQ(a.value("SELECT group_concat(id) FROM businesses").toString(), "other");
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM sales").toInt(), 0);
}

// Against the stand-in that keeps the newest edit and one that only keeps what arrives.
class CodeRotation : public TwoTerminalSync, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        TwoTerminalSync::SetUp();
        watchRotation(GetParam());
    }
};

TEST_P(CodeRotation, ARegeneratedCodeWipesTheTerminalLeftAtThePinScreenUntilItJoinsWithTheNewCode) {
    ASSERT_TRUE(a.run());
    joinB();
    ASSERT_TRUE(b.run());

    const QString code = regenerateOnA();
    ASSERT_EQ(code.size(), 10);
    sellOnA("s1", 1, "closed");
    ASSERT_TRUE(a.run());
    ASSERT_NE(server->business(code), nullptr) << "the business moved to the new code";
    EXPECT_EQ(server->business(kSyncCode), nullptr);
    EXPECT_EQ(server->business(code)->rows.count({"sales", "s1"}), 1);

    // Nobody is signed in on B: its pull brings the new code and the new
    // count, and leaves nothing there to sign in to.
    ASSERT_TRUE(b.run());
    EXPECT_EQ(wipedOnB, QStringList{"biz"});
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM businesses").toInt(), 0);
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM sales").toInt(), 0);
    ASSERT_TRUE(a.run());
    EXPECT_TRUE(wipedOnA.isEmpty()) << "the terminal that made the code stays";

    ASSERT_GT(b.await(b.engine->restoreBusinessFromSyncCode(code)).value_or(-1), 0);
    sell(b, "s2", 1);
    for (int i = 0; i < 2; ++i)
        runBoth();
    EXPECT_EQ(b.value("SELECT sync_code FROM businesses").toString(), code);
    EXPECT_TRUE(wipedOnA.isEmpty());
    EXPECT_EQ(wipedOnB, QStringList{"biz"}) << "the new code is not a rotation again";
    EXPECT_EQ(server->business(code)->rows.count({"sales", "s2"}), 1);
    EXPECT_EQ(fingerprint(b), fingerprint(a));
}

TEST_P(CodeRotation, TheTerminalThatRegeneratedTheCodeStaysWhenThePushThatMovedTheBusinessLostItsAnswer) {
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    const QString code = regenerateOnA();
    server->loseAnswers("/sync_push.php", true);
    ASSERT_TRUE(a.run());
    ASSERT_NE(server->business(code), nullptr) << "the server moved the business";
    ASSERT_EQ(server->business(code)->authEpoch, 1);

    server->restoreAnswers("/sync_push.php");
    sellOnA("s1", 1, "closed");
    runOne(a);
    runOne(a);
    EXPECT_TRUE(wipedOnA.isEmpty());
    EXPECT_EQ(pendingRows(a), 0);
    EXPECT_EQ(server->business(code)->rows.count({"sales", "s1"}), 1);

    // Its count is the code's own now: a later rotation elsewhere still wipes it.
    server->businessFor(code).authEpoch = 2;
    runOne(a);
    EXPECT_EQ(wipedOnA, QStringList{"biz"});
}

TEST_P(CodeRotation, AJoinWithTheReplacedCodeIsRefusedAndTheBusinessKeepsTheNewCode) {
    ASSERT_TRUE(a.run());
    joinB();
    ASSERT_TRUE(b.run());
    const QString code = regenerateOnA();
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(b.run());
    ASSERT_EQ(wipedOnB, QStringList{"biz"});

    // On B's welcome screen, "Join existing business" with the old code.
    server->clearRequests();
    std::exception_ptr failure;
    const std::optional<int> joined = b.await(b.engine->restoreBusinessFromSyncCode(kSyncCode), &failure);
    EXPECT_FALSE(joined.has_value()) << "joined with " << joined.value_or(-1) << " rows";
    EXPECT_TRUE(SyncTerminal::failedWith<PairingCodeReplacedException>(failure))
        << SyncTerminal::what(failure).toStdString();
    for (const char* table : {"businesses", "products", "sales", "business_devices"})
        EXPECT_EQ(b.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table;

    sell(a, "s1", 1);
    for (int i = 0; i < 2; ++i)
        runBoth();
    EXPECT_TRUE(wipedOnA.isEmpty());
    EXPECT_EQ(a.value("SELECT sync_code FROM businesses WHERE id = 'biz'").toString(), code);
    ASSERT_NE(server->business(code), nullptr);
    EXPECT_EQ(server->business(kSyncCode), nullptr);
    EXPECT_EQ(server->business(code)->rows.value({"businesses", "biz"}).value("sync_code").toString(), code);
    EXPECT_EQ(server->business(code)->rows.count({"sales", "s1"}), 1);
    QStringList sentUnder;
    for (const FakeCloudServer::Request& request : server->requests()) {
        const QString header = QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
        if (!header.isEmpty() && !sentUnder.contains(header)) sentUnder << header;
    }
    EXPECT_EQ(sentUnder, (QStringList{kSyncCode, code})) << "the refused join's request, then A's";
}

TEST_P(CodeRotation, TwoTerminalsRegeneratingAtOnceEndWithTheCodeTheServerHolds) {
    ASSERT_TRUE(a.run());
    joinB();
    ASSERT_TRUE(b.run());
    const QString first = regenerateOnA();
    // B's regeneration crosses A's. Its code sorts before A's: settling the
    // two business rows by their text would hand B the code A made.
    QString second;
    do {
        second = b.await(b.engine->regeneratePairingCode(QStringLiteral("biz"))).value_or(QString());
        ASSERT_EQ(second.size(), 10);
    } while (second >= first);
    ASSERT_TRUE(a.run()); // the server moves to A's code
    ASSERT_TRUE(b.run()); // and then to B's, the later one
    for (int i = 0; i < 3; ++i)
        runBoth();

    ASSERT_NE(server->business(second), nullptr);
    EXPECT_EQ(server->business(first), nullptr);
    EXPECT_EQ(server->business(second)->rows.value({"businesses", "biz"}).value("sync_code").toString(),
              second);
    EXPECT_EQ(wipedOnA, QStringList{"biz"}) << "the earlier regeneration was replaced";
    EXPECT_TRUE(wipedOnB.isEmpty());
    EXPECT_EQ(b.value("SELECT sync_code FROM businesses WHERE id = 'biz'").toString(), second);
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM businesses").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(, CodeRotation, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "PlainServer" : "Server"); });

// B comes back with a business row and a sale made offline, after the owner's
// new code reached the server or before it; against both servers.
class ShutOutTerminal : public TwoTerminalSync, public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        TwoTerminalSync::SetUp();
        watchRotation(std::get<0>(GetParam()));
    }
    bool backAfterTheNewCode() const { return std::get<1>(GetParam()); }
    // Pushes that carried B's renamed business row, by the code they went under.
    QStringList renamesSentUnder() const {
        QStringList codes;
        for (const FakeCloudServer::Request& request : server->requestsTo("/sync_push.php")) {
            for (const QJsonValue& record : request.json().value("records").toArray()) {
                const QJsonObject payload = record.toObject().value("payload").toObject();
                if (record.toObject().value("table") == QLatin1String("businesses") &&
                    payload.value("name") == QLatin1String("Corner Cafe & Bakery"))
                    codes << QString::fromUtf8(request.header("X-Quorvane-Sync-Code"));
            }
        }
        return codes;
    }
    // A device joining with the replaced code is refused and writes nothing;
    // one joining with the current code gets the business and B's sale.
    void expectJoinsTakeOnly(const QString& code) {
        const struct {
            const char* name;
            QString code;
            bool joins;
        } joiners[] = {
            {"the replaced code", kSyncCode, false},
            {"the current code", code, true},
        };
        for (const auto& joiner : joiners) {
            SCOPED_TRACE(joiner.name);
            SyncTerminal c{url, Scheduler::system(), "C"};
            QStringList wipedOnC;
            noteWipes(c, wipedOnC);
            const qsizetype claims = server->requestsTo("/claim_device.php").size();
            std::exception_ptr failure;
            const std::optional<int> joined =
                c.await(c.engine->restoreBusinessFromSyncCode(joiner.code), &failure);
            if (!joiner.joins) {
                EXPECT_FALSE(joined.has_value()) << "joined with " << joined.value_or(-1) << " rows";
                EXPECT_TRUE(SyncTerminal::failedWith<PairingCodeReplacedException>(failure))
                    << SyncTerminal::what(failure).toStdString();
                for (const char* table : {"businesses", "products", "sales", "business_devices"})
                    EXPECT_EQ(c.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table;
                EXPECT_EQ(server->requestsTo("/claim_device.php").size(), claims) << "no device code taken";
                continue;
            }
            ASSERT_GT(joined.value_or(-1), 0) << SyncTerminal::what(failure).toStdString();
            ASSERT_TRUE(c.run());
            EXPECT_TRUE(wipedOnC.isEmpty());
            EXPECT_EQ(c.value("SELECT sync_code FROM businesses WHERE id = 'biz'").toString(), code);
            EXPECT_EQ(c.value("SELECT COUNT(*) FROM sales WHERE id = 's2'").toInt(), 1);
            if (HasFailure()) c.dumpLog();
        }
    }
    // B joins; offline, the owner renames the business on B and B sells, while
    // A replaces the code and changes the phone (and syncs it, when B comes
    // back after the new code).
    void renameOnBWhileACodeReplacesIts(QString& code) {
        ASSERT_TRUE(a.run());
        joinB();
        ASSERT_TRUE(b.run());
        b.exec("UPDATE businesses SET name = 'Corner Cafe & Bakery', address = '1 Quay St' WHERE id = 'biz'");
        sell(b, "s2", 1);
        code = regenerateOnA();
        ASSERT_EQ(code.size(), 10);
        a.exec("UPDATE businesses SET phone = '555 0100' WHERE id = 'biz'");
        if (backAfterTheNewCode()) ASSERT_TRUE(a.run());
    }
};

TEST_P(ShutOutTerminal, ItsLastPushLeavesJoinsToTheCurrentCode) {
    QString code;
    ASSERT_NO_FATAL_FAILURE(renameOnBWhileACodeReplacesIts(code));
    ASSERT_TRUE(b.run());
    ASSERT_TRUE(a.run());
    runBoth();

    EXPECT_EQ(wipedOnB, QStringList{"biz"});
    EXPECT_TRUE(wipedOnA.isEmpty());
    EXPECT_EQ(a.value("SELECT sync_code FROM businesses WHERE id = 'biz'").toString(), code);
    ASSERT_NE(server->business(code), nullptr);
    EXPECT_EQ(server->business(kSyncCode), nullptr);
    const QJsonObject row = server->business(code)->rows.value({"businesses", "biz"});
    EXPECT_EQ(row.value("sync_code").toString(), code);
    EXPECT_EQ(server->business(code)->rows.count({"sales", "s2"}), 1) << "B's offline sale";
    // While its code was current B's row went like any other. Once the code
    // was replaced it is not sent, and the owner's change made with the new
    // code stands.
    EXPECT_EQ(renamesSentUnder().contains(kSyncCode), !backAfterTheNewCode());
    if (backAfterTheNewCode()) {
        EXPECT_EQ(a.value("SELECT name FROM businesses WHERE id = 'biz'").toString(), "Corner Cafe");
        EXPECT_EQ(row.value("name").toString(), "Corner Cafe");
        EXPECT_EQ(row.value("phone").toString(), "555 0100");
    }

    expectJoinsTakeOnly(code);
    runBoth();
    EXPECT_TRUE(wipedOnA.isEmpty());
    EXPECT_EQ(server->business(code)->rows.value({"businesses", "biz"}).value("sync_code").toString(), code);
}

// The metadata request that tells B its code was replaced gets no answer
// while B's push goes through: B's business row waits, everything else goes.
TEST_P(ShutOutTerminal, ItsBusinessRowWaitsWhileTheCheckGetsNoAnswer) {
    QString code;
    ASSERT_NO_FATAL_FAILURE(renameOnBWhileACodeReplacesIts(code));

    server->loseAnswers("/export_business.php", false);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        runOne(b);
        EXPECT_EQ(pendingRows(b), 1) << "only the business row waits";
        EXPECT_EQ(b.value("SELECT sync_status FROM businesses WHERE id = 'biz'").toString(), "pending");
        EXPECT_EQ(b.value("SELECT name FROM businesses WHERE id = 'biz'").toString(), "Corner Cafe & Bakery");
        const QString heldUnder = backAfterTheNewCode() ? code : kSyncCode;
        ASSERT_NE(server->business(heldUnder), nullptr);
        EXPECT_EQ(server->business(heldUnder)->rows.count({"sales", "s2"}), 1) << "B's offline sale";
    }
    EXPECT_TRUE(wipedOnB.isEmpty()) << "not before its last rows are settled";
    server->restoreAnswers("/export_business.php");
    if (!backAfterTheNewCode()) ASSERT_TRUE(a.run());
    runOne(b);
    ASSERT_TRUE(a.run());
    runBoth();

    EXPECT_TRUE(renamesSentUnder().isEmpty());
    EXPECT_EQ(wipedOnB, QStringList{"biz"});
    EXPECT_TRUE(wipedOnA.isEmpty());
    ASSERT_NE(server->business(code), nullptr);
    const QJsonObject row = server->business(code)->rows.value({"businesses", "biz"});
    EXPECT_EQ(row.value("sync_code").toString(), code);
    EXPECT_EQ(row.value("name").toString(), "Corner Cafe");
    EXPECT_EQ(row.value("phone").toString(), "555 0100");
    EXPECT_EQ(server->business(code)->rows.count({"sales", "s2"}), 1);
    expectJoinsTakeOnly(code);
}

INSTANTIATE_TEST_SUITE_P(, ShutOutTerminal, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "PlainServer" : "Server") +
                                    (std::get<1>(info.param) ? "BackAfterTheNewCode" : "BackBeforeIt");
                         });

TEST_F(TwoTerminalSync, ABacklogOfSeveralPagesCrossesInOneRun) {
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    ASSERT_TRUE(b.run());
    // 200 sales at once: 1,000 rows, more than two pages of changes.
    const int sales = 200;
    a.db()
        .transaction([&](SqlConnection& c) {
            c.execute(
                "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, "
                "created_at) VALUES ('restock', 'biz', 'p1', 1000, 'restock', 50)");
            c.execute("UPDATE products SET stock_qty = stock_qty + 1000 WHERE id = 'p1'");
            for (int i = 1; i <= sales; ++i)
                sell(c, QStringLiteral("s%1").arg(i), i);
        })
        .waitForFinished();

    ASSERT_TRUE(a.run());
    EXPECT_EQ(pendingRows(a), 0) << "all of it went in one run";
    server->clearRequests();
    ASSERT_TRUE(b.run());
    EXPECT_EQ(server->requestsTo("/sync_pull.php").size(), 3);
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM sales").toInt(), sales);
    EXPECT_EQ(b.value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 10 + 1000 - 2 * sales);
    EXPECT_EQ(fingerprint(b), fingerprint(a));
}

// The program is killed while a year's history goes up: what it had stored
// is all a restart has, so a batch the server took but this terminal never
// marked goes again. Each row reaches the server, in push order, and a
// terminal joining afterwards holds the same rows.
TEST_F(TwoTerminalSync, AnUploadKilledSeveralTimesLosesDuplicatesAndReordersNothing) {
    const int sales = 500; // 2,500 rows: 17 batches
    a.db()
        .transaction([&](SqlConnection& c) {
            c.execute("UPDATE products SET stock_qty = 5000 WHERE id = 'p1'");
            for (int i = 1; i <= sales; ++i)
                sell(c, QStringLiteral("s%1").arg(i, 4, 10, QLatin1Char('0')), i);
        })
        .waitForFinished();

    // The terminal under way, and the stores it leaves when killed.
    std::vector<std::unique_ptr<SyncTerminal>> lives;
    lives.push_back(std::make_unique<SyncTerminal>(url, Scheduler::system(), "A"));
    SyncTerminal* live = lives.back().get();
    const auto copyStore = [](SyncTerminal& from, SyncTerminal& to) {
        const QString file = to.dir.filePath(QStringLiteral("quorvane.db.sqlite"));
        // Through SQLite, between two of its transactions: what a kill leaves on disk.
        from.exec(QStringLiteral("VACUUM INTO ?"), {file});
        to.preferences.values = from.preferences.values;
    };
    copyStore(a, *live);

    const QList<int> killAt{3, 8, 9, 14}; // pushes seen by the server, killed as each arrives
    int pushes = 0;
    std::unique_ptr<SyncTerminal> next;
    server->onRequest = [&](const FakeCloudServer::Request& request) {
        if (request.path != QLatin1String("/sync_push.php")) return;
        ++pushes;
        if (!killAt.contains(pushes) || next) return;
        next = std::make_unique<SyncTerminal>(url, Scheduler::system(), "A");
        copyStore(*live, *next);
        // Gone: its run stops at its next step, and what it would still
        // write lands in a store nobody opens again.
        live->engine.reset();
    };
    int runs = 0;
    while (runs < 40) {
        if (next) {
            lives.push_back(std::move(next));
            live = lives.back().get();
        }
        live->engine->clearRetryBackoff();
        ASSERT_TRUE(live->run());
        ++runs;
        if (!next && pendingRows(*live) == 0) break;
    }
    server->onRequest = nullptr;
    EXPECT_EQ(lives.size(), size_t(killAt.size() + 1));
    EXPECT_EQ(pendingRows(*live), 0);

    // Every row of every table reached the server once, as stored.
    const FakeCloudServer::StoredBusiness* stored = server->business(kSyncCode);
    ASSERT_NE(stored, nullptr);
    for (const char* table : {"sales", "sale_items", "sale_payment_splits", "stock_adjustments"}) {
        SCOPED_TRACE(table);
        QStringList local;
        for (const SqlRow& row :
             live->db().customSelect(QStringLiteral("SELECT id FROM %1").arg(table)).result())
            local << row.value(0).toString();
        QStringList remote;
        for (auto it = stored->rows.cbegin(); it != stored->rows.cend(); ++it)
            if (it.key().first == QLatin1String(table)) remote << it.key().second;
        local.sort();
        remote.sort();
        EXPECT_EQ(remote, local);
    }

    // Rows arrived first in the order they are sent in: tables by name, rows
    // by key; a batch sent again after a kill repeats what came before.
    QStringList firstArrivals;
    QSet<QString> seen;
    qsizetype arrivals = 0;
    for (const FakeCloudServer::Request& request : server->requestsTo("/sync_push.php")) {
        for (const QJsonValue record : request.json().value("records").toArray()) {
            const QJsonObject r = record.toObject();
            const QString table = r.value("table").toString();
            const QString key =
                table == QLatin1String("sale_items") || table == QLatin1String("sale_payment_splits")
                    ? r.value("payload").toObject().value("sale_id").toString() + '/' +
                          r.value("row_id").toString()
                    : r.value("row_id").toString();
            const QString arrival = table + '|' + key;
            ++arrivals;
            if (table == QLatin1String("businesses") || seen.contains(arrival)) continue;
            seen.insert(arrival);
            firstArrivals << arrival;
        }
    }
    // The backlog: the payment method, the product, its opening stock and
    // the sales. Rows the terminal makes as it goes come with a later pass.
    const QStringList backlog = firstArrivals.filter(QRegularExpression(
        "^(payment_methods|products|stock_adjustments|sales|sale_items|sale_payment_splits)\\|"));
    EXPECT_EQ(backlog.size(), 3 + sales * 5);
    EXPECT_GT(arrivals, firstArrivals.size()) << "the batches under way at the kills went again";
    for (qsizetype i = 1; i < backlog.size(); ++i)
        ASSERT_LT(backlog.at(i - 1), backlog.at(i)) << "arrival " << i;

    // A terminal joining now holds the same rows.
    joinB();
    ASSERT_TRUE(b.run());
    EXPECT_EQ(fingerprint(b), fingerprint(*live));
    for (const char* table : {"sales", "sale_items", "sale_payment_splits", "stock_adjustments"}) {
        const QString ids =
            QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM %1 ORDER BY id)").arg(table);
        EXPECT_EQ(b.value(ids), live->value(ids)) << table;
    }
}

TEST_F(TwoTerminalSync, AJoinedTerminalNeverFetchesTheWholeBusinessAgain) {
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    server->clearRequests();
    // Quiet runs, busy runs: the business grows on both sides, and only
    // changes cross. A whole copy now would hold B's runs and its database
    // for as long as the business is large.
    for (int i = 1; i <= 3; ++i) {
        sell(a, QStringLiteral("s%1").arg(i), i);
        sell(b, QStringLiteral("t%1").arg(i), i);
        runBoth();
        runBoth();
    }
    EXPECT_EQ(server->requestsTo("/export_business.php").size(), 0);
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM sales").toInt(), 6);
    EXPECT_EQ(fingerprint(b), fingerprint(a));
}

TEST(SyncRunsGoOn, AServerThatStopsAnsweringMidRunDoesNotStopLaterRuns) {
    FakeCloudServer server(FakeCloudServer::Mode::store);
    SyncTerminal a([&server] { return server.baseUrl(); }, Scheduler::system(), "A",
                   HttpLimits{.connect = 500ms, .response = 500ms, .read = 500ms});
    a.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
           "('biz', 'Corner Cafe', 0, 1, ?)",
           {kSyncCode});
    // Frozen: it takes every request and never answers.
    server.setSilent(true);
    a.engine->start();
    ASSERT_TRUE(
        waitUntil([&] { return a.lines.filter("Sync run finished with failures").size() >= 1; }, 30s));
    EXPECT_EQ(pendingRows(a), 1);
    // Back, and the wait after the failure over: the engine's own schedule
    // sends the row, nobody asks it to.
    server.setSilent(false);
    a.clock.advance(SyncEngine::retryDelayAfter(0) + 1s);
    // A loaded machine can time out the first try after the return too: the
    // longer wait after that failure passes as well, now and then.
    QElapsedTimer sinceAdvance;
    sinceAdvance.start();
    const bool sent = waitUntil(
        [&] {
            if (pendingRows(a) == 0) return true;
            if (sinceAdvance.elapsed() > 2000) {
                a.clock.advance(SyncEngine::retryDelayAfter(8) + 1s);
                sinceAdvance.restart();
            }
            return false;
        },
        40s);
    if (!sent) a.dumpLog();
    EXPECT_TRUE(sent);
    EXPECT_NE(server.business(kSyncCode), nullptr);
    // A run still under way logs into this terminal: it ends before the terminal does.
    a.engine->stop();
    EXPECT_TRUE(waitUntil([&] { return !a.engine->isRunning(); }, 30s));
}

namespace {
// Whether B is away while A sends everything again, so that B comes back to a
// server that knows the business again yet not what B had sent it; and
// whether the server names its history (an older one does not).
class ServerLoss : public TwoTerminalSync, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};
} // namespace

TEST_P(ServerLoss, AServerRestartedWithoutItsDataGetsBothTerminalsBackInStep) {
    const auto [away, namesHistory] = GetParam();
    server->setNamesHistory(namesHistory);
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    sell(a, "s1", 1);
    sell(b, "t1", 1);
    runBoth();
    runBoth();
    ASSERT_EQ(fingerprint(b), fingerprint(a));
    ASSERT_EQ(a.value("SELECT COUNT(*) FROM sales").toInt(), 2);

    // The server dies and starts again empty, while both go on selling.
    restartEmpty(namesHistory);
    sell(a, "s2", 2);
    sell(b, "t2", 2);
    if (away) {
        for (int i = 0; i < 3; ++i) {
            a.engine->clearRetryBackoff();
            ASSERT_TRUE(a.run());
        }
        ASSERT_NE(server->business(kSyncCode), nullptr);
    }
    for (int i = 0; i < 4; ++i)
        runBoth();

    expectInStepWith({"s1", "s2", "t1", "t2"});
    for (SyncTerminal* t : {&a, &b}) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_EQ(t->value("SELECT COUNT(*) FROM sale_items").toInt(), 4);
        EXPECT_EQ(t->value("SELECT COUNT(*) FROM stock_adjustments").toInt(), 5);
        EXPECT_EQ(t->value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 2);
    }
    ASSERT_NE(server->business(kSyncCode), nullptr);
    EXPECT_EQ(server->business(kSyncCode)->rows.count({"stock_adjustments", "adj0"}), 1);
    // B comes back to a server that knows the business again: it learns of
    // the loss from the history's name, or else from a cursor behind its own.
    const QString noticed = namesHistory ? "it lost what it had" : "is behind this terminal's";
    EXPECT_EQ(b.lines.filter(noticed).size(), away ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(, ServerLoss, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)
                                                    ? "OneTerminalAwayWhileTheOtherResends"
                                                    : "BothMeetTheEmptyServer") +
                                    (std::get<1>(info.param) ? "" : "OfAnOlderServer");
                         });

// Against a server that names its history and one that answers only with cursors.
class SecondLoss : public TwoTerminalSync, public ::testing::WithParamInterface<bool> {
protected:
    void restartEmptyAsParam() {
        restartEmpty(!GetParam());
        server->setPlain(GetParam());
    }
};

TEST_P(SecondLoss, ASecondEmptyRestartWhileATerminalSendsEverythingAgainLosesNothing) {
    server->setPlain(GetParam());
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    sell(a, "s1", 1);
    sell(b, "t1", 1);
    runBoth();
    runBoth();
    ASSERT_EQ(fingerprint(b), fingerprint(a));

    restartEmptyAsParam();
    sell(a, "s2", 2);
    runOne(a); // finds the business gone
    // A sends nothing while it cannot read: from cursor 0 no answer could
    // show that the server lost what A sent it.
    server->loseAnswers("/sync_pull.php", false);
    runOne(a);
    ASSERT_GT(pendingRows(a), 0);
    ASSERT_EQ(a.value("SELECT last_pulled_cursor FROM sync_states").toLongLong(), 0);

    // Empty again: B brings the business back first, with what it holds.
    restartEmptyAsParam();
    runOne(b);
    runOne(b);
    ASSERT_NE(server->business(kSyncCode), nullptr);
    for (int i = 0; i < 4; ++i)
        runBoth();

    expectInStepWith({"s1", "s2", "t1"});
}

INSTANTIATE_TEST_SUITE_P(, SecondLoss, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PlainServer" : "NamedHistories"; });

// Against the stand-in that names its history and one that only keeps what arrives.
class EmptyReturn : public TwoTerminalSync, public ::testing::WithParamInterface<bool> {};

TEST_P(EmptyReturn, ATerminalSendsEverythingAgainWithinTwoSecondsOfFindingTheServerEmptyWhateverItsWait) {
    server->setPlain(GetParam());
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    // Down long enough for the refused runs to grow the wait to 32 s.
    server->setMode(FakeCloudServer::Mode::scripted);
    server->setDefaultAnswer({.status = 503, .body = R"({"ok":false})"});
    sell(a, "s1", 1);
    for (int i = 0; i < 6; ++i) {
        if (const auto retryAt = a.engine->nextRetryAt()) a.clock.set(*retryAt);
        ASSERT_TRUE(a.run());
    }
    ASSERT_EQ(a.clock.now().secsTo(*a.engine->nextRetryAt()), 32);

    // Back without its data: the first run finds that out and sets
    // everything to go again.
    restartEmpty(!GetParam());
    server->setPlain(GetParam());
    a.clock.set(*a.engine->nextRetryAt());
    ASSERT_TRUE(a.run());
    ASSERT_EQ(a.lines.filter("Marked local tree pending for re-seed").size(), 1);
    ASSERT_TRUE(a.engine->nextRetryAt());
    EXPECT_LE(a.clock.now().secsTo(*a.engine->nextRetryAt()), 2);

    a.clock.advance(2s);
    ASSERT_TRUE(a.run());
    EXPECT_EQ(pendingRows(a), 0);
    ASSERT_NE(server->business(kSyncCode), nullptr);
    for (const auto& [table, id] :
         {std::pair{"businesses", "biz"}, {"products", "p1"}, {"stock_adjustments", "adj0"}, {"sales", "s1"}})
        EXPECT_EQ(server->business(kSyncCode)->rows.count({table, id}), 1) << table;
}

INSTANTIATE_TEST_SUITE_P(, EmptyReturn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PlainServer" : "Server"; });

TEST_F(TwoTerminalSync, TheFirstCheckAgainstTheServersCopyRightAfterAnEmptyRestartSendsWhatTheServerLost) {
    // A's once-only check against the server's copy cannot finish until the server restarts.
    server->loseAnswers("/export_business.php", false);
    runOne(a);
    runOne(a);
    server->restoreAnswers("/export_business.php");
    joinB();
    server->loseAnswers("/export_business.php", false);
    sell(a, "s1", 1);
    a.exec("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at) VALUES "
           "('p2', 'biz', 'Coffee', 300, 0, 0, 0)");
    runOne(a);
    ASSERT_EQ(pendingRows(a), 0);
    ASSERT_EQ(server->business(kSyncCode)->rows.count({"sales", "s1"}), 1);

    // Empty again: B brings the business back without A's sale; then A's
    // first quiet run reads that copy.
    restartEmpty();
    runOne(b);
    runOne(b);
    ASSERT_NE(server->business(kSyncCode), nullptr);
    ASSERT_EQ(server->business(kSyncCode)->rows.count({"sales", "s1"}), 0);
    runOne(a);
    const QList<FakeCloudServer::Request> exports = server->requestsTo("/export_business.php");
    ASSERT_EQ(std::count_if(exports.begin(), exports.end(),
                            [](const FakeCloudServer::Request& r) { return !r.query.hasQueryItem("mode"); }),
              1);
    for (int i = 0; i < 3; ++i)
        runBoth();

    for (SyncTerminal* t : {&a, &b}) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_EQ(pendingRows(*t), 0);
        EXPECT_EQ(t->value("SELECT COUNT(*) FROM sales WHERE id = 's1'").toInt(), 1);
        // The copy lacked them because the server lost them, not because they were deleted.
        EXPECT_EQ(t->value("SELECT group_concat(id) FROM (SELECT id FROM products ORDER BY id)").toString(),
                  "p1,p2");
    }
    EXPECT_EQ(fingerprint(b), fingerprint(a));
    EXPECT_EQ(server->business(kSyncCode)->rows.count({"sales", "s1"}), 1);
}

namespace {
// One tea through the checkout transaction: the sale number it got, or what
// stopped the sale.
QString ringUpTea(SyncTerminal& t) {
    QFuture<QString> sold =
        t.db().async(&SaleDao::completeSale, QStringLiteral("biz"), false, QStringLiteral("completed"),
                     QList<SaleLineDraft>{{"p1", 1, 2.50}}, QList<PaymentSplitDraft>{{"Cash", 2.50}}, 0.0,
                     0.0, 0.0, std::optional<QString>(), CompleteSaleOptions{});
    try {
        return t.value("SELECT sale_number FROM sales WHERE id = ?", {sold.result()}).toString();
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

// A sale of one tea through the checkout transaction: it writes the product
// row for the stock, as every sale at the counter does.
void sellTea(SyncTerminal& t) {
    ringUpTea(t);
}

// An edit as the product form saves it: the whole row, stamped with the time.
void editTea(SyncTerminal& t, const QString& name, qint64 price, qint64 at) {
    t.exec("UPDATE products SET name = ?, price = ?, description = NULL, is_available = 1, updated_at = ? "
           "WHERE id = 'p1'",
           {name, price, at});
}

QString teaOn(SyncTerminal& t) {
    return t.value("SELECT name || ' ' || price || ' ' || updated_at FROM products WHERE id = 'p1'")
        .toString();
}

QString teaOn(const FakeCloudServer& server) {
    const QJsonObject row = server.business(kSyncCode)->rows.value({"products", "p1"});
    return QStringLiteral("%1 %2 %3")
        .arg(row.value("name").toString())
        .arg(qRound64(row.value("price").toDouble() * 100))
        .arg(qint64(row.value("updated_at").toDouble()));
}
} // namespace

TEST_F(TwoTerminalSync, AJoiningTerminalNumbersItsSalesApartFromTheFirstOnesOwnDevice) {
    // A numbers with a device it made itself before it ever synced.
    sellTea(a);
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    sellTea(b);
    sellTea(a);
    runBoth();
    runBoth();
    for (SyncTerminal* t : {&a, &b}) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_EQ(t->value("SELECT COUNT(*) FROM sales").toInt(), 3);
        EXPECT_EQ(t->value("SELECT COUNT(DISTINCT sale_number) FROM sales").toInt(), 3);
        EXPECT_EQ(t->value("SELECT COUNT(DISTINCT device_code) FROM sales").toInt(), 2);
    }
}

TEST_F(TwoTerminalSync, AFirstTerminalThatNeverSoldNumbersApartFromADeviceItPulled) {
    // A's one-time check against the server's copy does not go through.
    server->loseAnswers("/export_business.php", false);
    ASSERT_TRUE(a.run());
    ASSERT_EQ(pendingRows(a), 0);
    server->restoreAnswers("/export_business.php");
    joinB();
    server->loseAnswers("/export_business.php", false);
    const QString first = ringUpTea(b);
    runOne(b);
    runOne(a);
    ASSERT_EQ(a.value("SELECT COUNT(*) FROM business_devices").toInt(), 1);

    // A's first sale, with B's device the only one it holds.
    const QString second = ringUpTea(a);
    EXPECT_NE(second.section('-', 0, 1), first.section('-', 0, 1)) << second.toStdString();
    server->restoreAnswers("/export_business.php");
    ringUpTea(b);
    ringUpTea(a);
    runBoth();
    runBoth();
    for (SyncTerminal* t : {&a, &b}) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_EQ(t->value("SELECT COUNT(*) FROM sales").toInt(), 4);
        EXPECT_EQ(t->value("SELECT COUNT(DISTINCT sale_number) FROM sales").toInt(), 4);
        EXPECT_EQ(t->value("SELECT COUNT(DISTINCT device_code) FROM sales").toInt(), 2);
    }
}

TEST_F(TwoTerminalSync, AJoiningTerminalCountsStockSoldPastZeroAsTheOthersDo) {
    // Twelve teas out of ten.
    for (int i = 1; i <= 6; ++i)
        sell(a, QStringLiteral("s%1").arg(i), i);
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    for (SyncTerminal* t : {&a, &b})
        EXPECT_EQ(t->value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), -2)
            << t->name.toStdString();
    // From there a pull moves both alike.
    sell(a, "s7", 7);
    runBoth();
    for (SyncTerminal* t : {&a, &b})
        EXPECT_EQ(t->value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), -4)
            << t->name.toStdString();
}

TEST(SyncRetryWait, ATerminalWaitingAfterAnOutageSyncsAsSoonAsItsSocketIsBack) {
    FakeCloudServer server(FakeCloudServer::Mode::store);
    server.businessFor(kSyncCode).businessId = "biz";
    FakeClock timersClock;
    FakeScheduler timers{timersClock};
    SyncTerminal a([&server] { return server.baseUrl(); }, timers, "A");
    a.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
           "('biz', 'Corner Cafe', 0, 1, ?)",
           {kSyncCode});
    // The outage: every request fails, the socket's too.
    server.setMode(FakeCloudServer::Mode::scripted);
    server.setDefaultAnswer({.status = 503, .body = R"({"ok":false})"});
    a.engine->start();
    ASSERT_TRUE(waitUntil([&] { return a.lines.filter("Sync run finished with failures").size() == 1; }));
    for (int i = 0; i < 4; ++i) {
        a.clock.set(*a.engine->nextRetryAt());
        ASSERT_TRUE(a.run());
    }
    ASSERT_EQ(a.clock.now().secsTo(*a.engine->nextRetryAt()), 16);
    ASSERT_TRUE(waitUntil([&] { return !a.lines.filter("Realtime connection deferred for biz").isEmpty(); }));

    // The server is back; only the socket's next try, 2 s on, finds out.
    server.setMode(FakeCloudServer::Mode::store);
    const qsizetype runsBefore = a.lines.filter("Sync run started").size();
    timers.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return a.lines.contains("Retry backoff ended: the server answered"); }));
    timers.advance(250ms);
    const bool synced = waitUntil(
        [&] { return a.lines.contains("Sync run completed successfully") && !a.engine->isRunning(); }, 30s);
    if (!synced) a.dumpLog();
    ASSERT_TRUE(synced);
    EXPECT_EQ(a.lines.filter("Sync run started").size(), runsBefore + 1);
    EXPECT_EQ(server.business(kSyncCode)->rows.count({"businesses", "biz"}), 1);
    a.engine->stop();
}

TEST_F(TwoTerminalSync, AnEditOnOneTerminalIsNotUndoneByTheOtherSellingTheProduct) {
    a.exec("INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, "
           "created_at) VALUES ('restock', 'biz', 'p1', 1000, 'restock', 50)");
    a.exec("UPDATE products SET stock_qty = stock_qty + 1000 WHERE id = 'p1'");
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    ASSERT_TRUE(b.run());

    // Twenty edits, some in the same second, while B sells the tea in most of
    // its sales and both run between them in either order.
    int sold = 0;
    for (int edit = 1; edit <= 20; ++edit) {
        editTea(a, QStringLiteral("Tea %1").arg(edit), 250 + edit, 1000 + edit / 3);
        for (int sale = 0; sale < 3; ++sale) {
            if ((edit + sale) % 4 != 0) {
                sellTea(b);
                ++sold;
            }
        }
        if (edit % 2 == 0) {
            ASSERT_TRUE(a.run());
            ASSERT_TRUE(b.run());
        } else {
            ASSERT_TRUE(b.run());
            ASSERT_TRUE(a.run());
        }
        sellTea(b);
        ++sold;
    }
    for (int i = 0; i < 3; ++i)
        runBoth();

    const QString last = QStringLiteral("Tea 20 270 1006");
    EXPECT_EQ(teaOn(a), last);
    EXPECT_EQ(teaOn(b), last);
    EXPECT_EQ(teaOn(*server), last);
    for (SyncTerminal* t : {&a, &b}) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_EQ(pendingRows(*t), 0);
        EXPECT_EQ(t->value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 1010 - sold);
        EXPECT_EQ(
            t->value("SELECT SUM(quantity_delta) FROM stock_adjustments WHERE product_id = 'p1'").toInt(),
            1010 - sold);
    }
    // B's sales sent the tea's movements, never the tea itself.
    QSet<QString> senders;
    for (const FakeCloudServer::Request& request : server->requestsTo("/sync_push.php")) {
        for (const QJsonValue& record : request.json().value("records").toArray()) {
            if (record.toObject().value("table").toString() == QLatin1String("products"))
                senders << request.json().value("device_id").toString();
        }
    }
    EXPECT_EQ(senders.size(), 1);
}

namespace {
struct RivalEdits {
    const char* name;
    qint64 atA;
    qint64 atB;
    bool bSendsFirst;
    // B edits only after it has read A's edit.
    bool bHasReadA;
    const char* kept;
};

class RivalEdit : public TwoTerminalSync, public ::testing::WithParamInterface<RivalEdits> {};
} // namespace

// Both terminals edit the tea before they hear of each other: the newer edit
// stays everywhere; of two in one second, the one with the greater values,
// whichever the server took last.
TEST_P(RivalEdit, SettlesOnOneEditOnBothTerminalsAndTheServer) {
    const RivalEdits& c = GetParam();
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    ASSERT_TRUE(b.run());
    sellTea(b);

    editTea(a, "Tea A", 300, c.atA);
    if (c.bHasReadA) {
        ASSERT_TRUE(a.run());
        ASSERT_TRUE(b.run());
        ASSERT_EQ(teaOn(b), QStringLiteral("Tea A 300 %1").arg(c.atA));
    }
    editTea(b, "Tea B", 400, c.atB);
    sellTea(a);
    for (SyncTerminal* t : c.bSendsFirst ? std::initializer_list<SyncTerminal*>{&b, &a}
                                         : std::initializer_list<SyncTerminal*>{&a, &b})
        ASSERT_TRUE(t->run());
    for (int i = 0; i < 3; ++i)
        runBoth();

    const QString kept = QString::fromLatin1(c.kept) == QLatin1String("A")
                             ? QStringLiteral("Tea A 300 %1").arg(c.atA)
                             : QStringLiteral("Tea B 400 %1").arg(c.atB);
    EXPECT_EQ(teaOn(a), kept);
    EXPECT_EQ(teaOn(b), kept);
    EXPECT_EQ(teaOn(*server), kept);
    EXPECT_EQ(pendingRows(a), 0);
    EXPECT_EQ(pendingRows(b), 0);
    EXPECT_EQ(fingerprint(a), fingerprint(b));
}

INSTANTIATE_TEST_SUITE_P(
    , RivalEdit,
    ::testing::Values(RivalEdits{"OlderSentLast", 2000, 1990, false, false, "A"},
                      RivalEdits{"NewerSentLast", 2000, 2010, false, false, "B"},
                      RivalEdits{"NewerSentFirst", 2000, 2010, true, false, "B"},
                      RivalEdits{"OlderSentFirst", 2000, 1990, true, false, "A"},
                      RivalEdits{"SameSecondBLast", 2000, 2000, false, false, "B"},
                      RivalEdits{"SameSecondALast", 2000, 2000, true, false, "B"},
                      RivalEdits{"SameSecondAfterReadingTheOther", 2000, 2000, false, true, "B"},
                      // B's clock runs behind: its edit, made later, dates earlier.
                      RivalEdits{"AfterReadingTheOtherWithASlowClock", 2000, 1995, false, true, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

// A is stopped between sending its edit and reading B's, which the server
// took first and B has long settled: started again, A still weighs the two.
TEST_F(TwoTerminalSync, ATerminalStoppedBetweenItsPushAndItsPullStillWeighsWhatItSent) {
    server->setPlain(true);
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    for (int i = 0; i < 2; ++i)
        runBoth();

    editTea(b, "Tea B", 400, 2010);
    ASSERT_TRUE(b.run());
    editTea(a, "Tea A", 300, 2000);
    server->loseAnswers("/sync_pull.php", false);
    runOne(a);
    server->restoreAnswers("/sync_pull.php");
    ASSERT_EQ(teaOn(*server), "Tea A 300 2000");
    a.restart();

    for (int i = 0; i < 3; ++i)
        runBoth();
    EXPECT_EQ(teaOn(a), "Tea B 400 2010");
    EXPECT_EQ(teaOn(b), "Tea B 400 2010");
    EXPECT_EQ(teaOn(*server), "Tea B 400 2010");
    EXPECT_EQ(fingerprint(a), fingerprint(b));
}

TEST_F(TwoTerminalSync, AnAccountDeletedOnOneTerminalIsNotSentBackByTheOther) {
    ASSERT_TRUE(a.run());
    ASSERT_TRUE(a.run());
    joinB();
    sell(a, "s1", 1);
    runBoth();
    runBoth();
    ASSERT_EQ(b.value("SELECT COUNT(*) FROM sales").toInt(), 1);

    const std::optional<bool> deleted =
        a.await(deleteAccount("restaurant", "biz", server->baseUrl(), kSyncCode, Scheduler::system()));
    ASSERT_EQ(deleted, true);
    sell(b, "t1", 1);
    for (int i = 0; i < 3; ++i) {
        b.engine->clearRetryBackoff();
        ASSERT_TRUE(b.run());
    }
    EXPECT_EQ(server->business(kSyncCode), nullptr) << "the deleted business came back";
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM sales").toInt(), 2) << "the terminal keeps its own data";
    // A refused seed is no reason of its own to stop: the next run seeds again.
    EXPECT_EQ(b.value("SELECT sync_enabled FROM businesses WHERE id = 'biz'").toInt(), 1);
    EXPECT_GE(b.lines.filter("seed only").size(), 2);
}

namespace {
QString saleNumbersOn(SyncTerminal& t) {
    return t
        .value("SELECT group_concat(sale_number, ' ') FROM (SELECT sale_number FROM sales ORDER BY "
               "sale_number)")
        .toString();
}

QString devicesOn(SyncTerminal& t) {
    return t
        .value("SELECT group_concat(device_code, ' ') FROM (SELECT device_code FROM business_devices "
               "ORDER BY device_code)")
        .toString();
}

struct CodeGivenTwice {
    const char* name;
    // A reads B's device row before the server loses it.
    bool aReadsBsDevice;
    // The sale numbers of A's two sales before the terminals meet, B's next,
    // then one more sale of each without a run between them.
    const char* aFirst;
    const char* bNext;
    const char* aLater;
    const char* bLater;
    const char* devices;
};

class ServerLostTheDeviceCodes : public TwoTerminalSync,
                                 public ::testing::WithParamInterface<CodeGivenTwice> {};
} // namespace

// B joined and got T1 before A had a device; the server then lost its data
// before A claimed its code.
TEST_P(ServerLostTheDeviceCodes, BothTerminalsGoOnSellingUnderNumbersOfTheirOwn) {
    const CodeGivenTwice& c = GetParam();
    // A's once-only check against the server's copy waits until after the restart.
    server->loseAnswers("/export_business.php", false);
    runOne(a);
    runOne(a);
    server->restoreAnswers("/export_business.php");
    joinB();
    ASSERT_EQ(devicesOn(b), "T1");
    runOne(b);
    if (c.aReadsBsDevice) {
        // and still has its check to come.
        server->loseAnswers("/export_business.php", false);
        runOne(a);
        ASSERT_EQ(devicesOn(a), "T1");
    }

    restartEmpty();
    a.clock.advance(1h);
    // A finds the business gone, sends it again, then has its check and
    // claims a code from a server that may never have heard of B's.
    for (int i = 0; i < 3; ++i)
        runOne(a);
    const QString aFirst = QString::fromLatin1(c.aFirst);
    EXPECT_EQ(ringUpTea(a), aFirst.section(' ', 0, 0));
    EXPECT_EQ(ringUpTea(a), aFirst.section(' ', 1, 1));
    runOne(a);

    // B finds the loss, then takes A's sales, maybe not A's device row; its
    // own next numbers may be taken.
    runOne(b);
    runOne(b);
    EXPECT_EQ(ringUpTea(b), QString::fromLatin1(c.bNext));
    for (int i = 0; i < 3; ++i)
        runBoth();
    EXPECT_EQ(ringUpTea(a), QString::fromLatin1(c.aLater));
    EXPECT_EQ(ringUpTea(b), QString::fromLatin1(c.bLater));
    for (int i = 0; i < 3; ++i)
        runBoth();

    QStringList all{aFirst.section(' ', 0, 0), aFirst.section(' ', 1, 1), c.bNext, c.aLater, c.bLater};
    all.sort();
    for (SyncTerminal* t : {&a, &b}) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_EQ(saleNumbersOn(*t), all.join(QLatin1Char(' ')));
        EXPECT_EQ(devicesOn(*t), QString::fromLatin1(c.devices));
        EXPECT_EQ(pendingRows(*t), 0);
    }
    EXPECT_EQ(fingerprint(b), fingerprint(a));
    QStringList onServer;
    const FakeCloudServer::StoredBusiness* stored = server->business(kSyncCode);
    ASSERT_NE(stored, nullptr);
    for (auto it = stored->rows.cbegin(); it != stored->rows.cend(); ++it) {
        if (it.key().first == QLatin1String("sales")) onServer << it->value("sale_number").toString();
    }
    onServer.sort();
    EXPECT_EQ(onServer, all);
}

INSTANTIATE_TEST_SUITE_P(
    , ServerLostTheDeviceCodes,
    ::testing::Values(
        // The new server gives A the code B holds: the older device keeps it,
        // A numbers its next sales under a free one; B steps past A's numbers.
        CodeGivenTwice{"ToTheOneThatHadNotReadTheOthersDevice", false, "QV-T1-00001 QV-T1-00002",
                       "QV-T1-00003", "QV-T2-00003", "QV-T1-00004", "T1 T2"},
        // A sends B's device row again itself and is given the next code.
        CodeGivenTwice{"ToTheOneThatHadReadTheOthersDevice", true, "QV-T2-00001 QV-T2-00002", "QV-T1-00001",
                       "QV-T2-00003", "QV-T1-00002", "T1 T2"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace quorvane::test
