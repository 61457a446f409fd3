#include "core/database/daos/customer_dao.h"
#include "core/database/daos/product_dao.h"
#include "core/database/daos/sale_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/sync/sync_row_application.h"
#include "support/fake_cloud_server.h"
#include "support/sync_terminal.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numeric>
#include <random>

namespace quorvane::test {

namespace {

const QStringList kRivalTables{"businesses", "business_devices",    "customers",  "payment_methods",
                               "categories", "restaurant_tables",   "products",   "staff_users",
                               "sales",      "sale_payment_splits", "sale_items", "stock_adjustments",
                               "expenses"};

const QSet<QString> kRivalMoney{"businesses.discount_value",  "products.price",
                                "products.cost_price",        "sales.total_amount",
                                "sales.discount_amount",      "sales.service_charge_amount",
                                "sales.tax_amount",           "sales.final_amount",
                                "sales.paid_amount",          "sales.balance_amount",
                                "sale_payment_splits.amount", "sale_items.price",
                                "sale_items.total",           "expenses.amount"};

// The columns a row travels with, minus the sync status and pictures, which
// differ by design.
QStringList rivalColumns(const QString& table) {
    QStringList columns;
    for (const QString& column : SyncRowApplication::writableColumns(table)) {
        if (column != QLatin1String("sync_status") && column != QLatin1String("image") &&
            column != QLatin1String("logo") && column != QLatin1String("stock_qty"))
            columns << column;
    }
    return columns;
}

QString rivalText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        if (number == std::trunc(number)) return QString::number(qint64(number));
    }
    return value.toString();
}

// Every synchronised row a terminal holds, one line per row.
QStringList rowsOn(SyncTerminal& t) {
    QStringList lines;
    for (const QString& table : kRivalTables) {
        const QStringList columns = rivalColumns(table);
        for (const SqlRow& row :
             t.db().customSelect("SELECT " + columns.join(", ") + " FROM " + table).result()) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i)
                values << columns.at(i) + '=' + rivalText(row.value(i));
            lines << table + ' ' + values.join(' ');
        }
    }
    lines.sort();
    return lines;
}

// The same for the rows the server keeps, money turned into hundredths.
QStringList rowsOn(const FakeCloudServer& server) {
    QStringList lines;
    const FakeCloudServer::StoredBusiness* stored = server.business(kSyncCode);
    if (!stored) return lines;
    for (auto it = stored->rows.cbegin(); it != stored->rows.cend(); ++it) {
        const QString table = it.key().first;
        QStringList values;
        for (const QString& column : rivalColumns(table)) {
            QVariant value = it->value(column).toVariant();
            if (kRivalMoney.contains(table + '.' + column) && it->value(column).isDouble())
                value = qint64(std::llround(it->value(column).toDouble() * 100));
            values << column + '=' + rivalText(value);
        }
        lines << table + ' ' + values.join(' ');
    }
    lines.sort();
    return lines;
}

qint64 rivalPending(SyncTerminal& t) {
    return t.db().async(&SyncDao::pendingSyncCountsForBusiness, QStringLiteral("biz")).result().total;
}

// How the terminals' first runs after their changes meet the server.
enum class Meeting {
    inTurn,         // each runs whole, first to last
    inReverseTurn,  // each runs whole, last to first
    pushesThenPulls // every push lands before any pull is answered
};

struct Rivalry {
    std::string name;
    // What terminal `i` (0 for the first) does to the row before any of them
    // has heard of the others.
    std::function<void(SyncTerminal& t, int i)> change;
    // What every terminal and the server hold afterwards, given the number
    // of terminals that took part.
    std::function<void(SyncTerminal& t, int terminals)> expect;
    // What the first terminal did before, sent and taken by every terminal.
    std::function<void(SyncTerminal& t)> before = {};
};

void writeOn(SyncTerminal& t, const QString& sql, const QVariantList& params = {}) {
    t.exec(sql, params);
}

const QStringList kMethods{"Cash", "Card", "Voucher"};

void closeOrderOn(SyncTerminal& t, const char* order, double amount) {
    t.db()
        .async(&SaleDao::closeOpenOrder, QStringLiteral("biz"), QList<PaymentSplitDraft>{{"Cash", amount}},
               QString::fromLatin1(order))
        .waitForFinished();
}

void addToOrderOn(SyncTerminal& t, double price) {
    t.db()
        .async(&SaleDao::addItemsToOpenOrder, false, QStringLiteral("biz"),
               QList<SaleLineDraft>{{"p1", 1, price}}, QStringLiteral("o1"), std::optional<QString>())
        .waitForFinished();
}

void addTeaOn(SyncTerminal& t) {
    addToOrderOn(t, 14.85);
}

// As the customers page deletes one.
void deleteCustomerOn(SyncTerminal& t) {
    t.db()
        .transaction([&t](SqlConnection& c) {
            t.db().syncDao().queueSyncDeleteTombstone(c, QStringLiteral("biz"), QStringLiteral("c1"),
                                                      QStringLiteral("customers"));
            t.db().customerDao().deleteCustomer(c, QStringLiteral("c1"));
        })
        .waitForFinished();
}

void setTeasOn(SyncTerminal& t, qint64 quantity) {
    t.db()
        .async(&SaleDao::updateOpenOrderItemQuantity, QStringLiteral("biz"), QStringLiteral("o1-i"), quantity,
               QStringLiteral("o1"), std::optional<QString>())
        .waitForFinished();
}

// Order o1's tea line as the guest is served and billed: how many, how far
// the kitchen is, what the order comes to.
QString lineShown(SyncTerminal& t) {
    return t
        .value("SELECT i.quantity || ' ' || i.item_status || ' ' || s.total_amount FROM sale_items i JOIN "
               "sales s ON s.id = i.sale_id WHERE i.id = 'o1-i'")
        .toString();
}

// What the sale's row says of its money: its figures must follow its items
// and its payment parts.
QString moneyOf(SyncTerminal& t, const char* sale) {
    return t
        .value(
            "SELECT order_status || ' ' || total_amount || ' ' || final_amount || ' ' || paid_amount || ' ' "
            "|| balance_amount || ' ' || payment_status || ' ' || sale_type || ' ' || "
            "(refunded_at IS NOT NULL) || ' ' || "
            "(SELECT COALESCE(SUM(total), 0) FROM sale_items WHERE sale_id = sales.id) || ' ' || "
            "(SELECT COALESCE(SUM(amount), 0) FROM sale_payment_splits WHERE sale_id = sales.id) "
            "FROM sales WHERE id = ?",
            {QString::fromLatin1(sale)})
        .toString();
}

// Order o1 comes to a tea for each terminal: the first one's payment stays,
// the rest is owed, on credit.
void expectOneTeaPaidTheRestOwed(SyncTerminal& t, int terminals, bool refunded) {
    const qint64 items = 1485 * terminals;
    EXPECT_EQ(moneyOf(t, "o1"), QStringLiteral("closed %1 %1 1485 %2 partial credit %3 %1 1485")
                                    .arg(items)
                                    .arg(items - 1485)
                                    .arg(refunded ? 1 : 0));
}

const Rivalry kSingleRivalries[] = {
    {"CloseTheSameOpenOrder",
     [](SyncTerminal& t, int i) {
         t.db()
             .async(&SaleDao::closeOpenOrder, QStringLiteral("biz"),
                    QList<PaymentSplitDraft>{{kMethods.at(i), 14.85}}, QStringLiteral("o1"))
             .waitForFinished();
     },
     [](SyncTerminal& t, int terminals) {
         // Every payment taken stays, and the sale shows what they add up to.
         EXPECT_EQ(t.value("SELECT COUNT(*) FROM sale_payment_splits WHERE sale_id = 'o1'").toInt(),
                   terminals);
         EXPECT_EQ(t.value("SELECT SUM(amount) FROM sale_payment_splits WHERE sale_id = 'o1'").toLongLong(),
                   1485 * terminals);
         EXPECT_EQ(t.value("SELECT order_status || ' ' || final_amount || ' ' || paid_amount || ' ' || "
                           "balance_amount || ' ' || payment_status FROM sales WHERE id = 'o1'")
                       .toString(),
                   QStringLiteral("closed 1485 %1 0 paid").arg(1485 * terminals));
         QStringList methods;
         for (int i = 0; i < terminals; ++i)
             methods << kMethods.at(i) + QStringLiteral(" 14.85");
         methods.sort();
         EXPECT_EQ(t.value("SELECT payment_method FROM sales WHERE id = 'o1'").toString(),
                   methods.join(QStringLiteral(" \u00B7 ")));
     }},
    // The other terminals add to the order before they hear it was closed:
    // what they added is owed, not given away.
    {"CloseAnOrderOthersAddTo",
     [](SyncTerminal& t, int i) {
         if (i == 0) return closeOrderOn(t, "o1", 14.85);
         addTeaOn(t);
     },
     [](SyncTerminal& t, int terminals) { expectOneTeaPaidTheRestOwed(t, terminals, false); }},
    {"CloseAnOrderOthersChangeAQuantity",
     [](SyncTerminal& t, int i) {
         if (i == 0) return closeOrderOn(t, "o1", 14.85);
         t.db()
             .async(&SaleDao::updateOpenOrderItemQuantity, QStringLiteral("biz"), QStringLiteral("o1-i"),
                    qint64(1 + i), QStringLiteral("o1"), std::optional<QString>())
             .waitForFinished();
     },
     // The greater of the rival quantities, as any two edits of a row.
     [](SyncTerminal& t, int terminals) { expectOneTeaPaidTheRestOwed(t, terminals, false); }},
    {"CloseAnOrderOthersRemoveFrom",
     [](SyncTerminal& t, int i) {
         if (i == 0) return closeOrderOn(t, "o2", 29.70);
         t.db()
             .async(&SaleDao::removeOpenOrderItem, QStringLiteral("biz"), QStringLiteral("o2-b"),
                    QStringLiteral("o2"), std::optional<QString>())
             .waitForFinished();
     },
     [](SyncTerminal& t, int) {
         // Paid for two, served one: the payment stays, nothing is owed.
         EXPECT_EQ(moneyOf(t, "o2"), QStringLiteral("closed 1485 1485 2970 0 paid cash 0 1485 2970"));
     }},
    {"RefundAnOrderOthersAddTo",
     [](SyncTerminal& t, int i) {
         if (i > 0) return addTeaOn(t);
         closeOrderOn(t, "o1", 14.85);
         t.db()
             .async(&SaleDao::refundSale, QStringLiteral("biz"), QStringLiteral("o1"),
                    std::optional<QString>())
             .waitForFinished();
     },
     [](SyncTerminal& t, int terminals) { expectOneTeaPaidTheRestOwed(t, terminals, true); }},
    {"AdvanceTheSameKitchenItem",
     [](SyncTerminal& t, int i) {
         writeOn(t, "UPDATE sale_items SET item_status = ? WHERE id = 'o1-i'",
                 {QStringList{"ready", "preparing", "completed"}.at(i)});
     },
     [](SyncTerminal& t, int terminals) {
         // No terminal's step is undone by one that had not seen it.
         EXPECT_EQ(t.value("SELECT item_status FROM sale_items WHERE id = 'o1-i'").toString(),
                   terminals == 3 ? "completed" : "ready");
     }},
    // The waiter's quantity and every kitchen step stay.
    {"ChangeTheQuantityOfALineTheKitchenAdvances",
     [](SyncTerminal& t, int i) {
         if (i == 0) return setTeasOn(t, 2);
         writeOn(t, "UPDATE sale_items SET item_status = ? WHERE id = 'o1-i'",
                 {QStringList{"preparing", "ready"}.at(i - 1)});
     },
     [](SyncTerminal& t, int terminals) {
         EXPECT_EQ(lineShown(t), terminals == 3 ? "2 ready 2970" : "2 preparing 2970");
     }},
    {"EditTheSameProduct",
     [](SyncTerminal& t, int i) {
         // The second terminal's clock is slow: its edit dates earlier.
         writeOn(t, "UPDATE products SET name = ?, price = ?, updated_at = ? WHERE id = 'p1'",
                 {QStringLiteral("Tea %1").arg(i), 300 + i, QList<int>{2000, 1990, 2005}.at(i)});
     },
     [](SyncTerminal& t, int terminals) {
         EXPECT_EQ(t.value("SELECT name || ' ' || price FROM products WHERE id = 'p1'").toString(),
                   terminals == 3 ? "Tea 2 302" : "Tea 0 300");
     }},
    {"EditTheSameCustomer",
     [](SyncTerminal& t, int i) {
         writeOn(t, "UPDATE customers SET name = ?, phone = ? WHERE id = 'c1'",
                 {QStringLiteral("Ada %1").arg(i), QStringLiteral("555-%1").arg(i)});
     },
     [](SyncTerminal& t, int) {
         EXPECT_TRUE(t.value("SELECT name FROM customers WHERE id = 'c1'").toString().startsWith("Ada "));
     }},
    {"DeleteTheCustomerOthersEdit",
     [](SyncTerminal& t, int i) {
         if (i > 0) {
             writeOn(t, "UPDATE customers SET name = ? WHERE id = 'c1'", {QStringLiteral("Ada %1").arg(i)});
             return;
         }
         deleteCustomerOn(t);
     },
     [](SyncTerminal& t, int) {
         // The delete wins wherever it met an edit sent at the same time.
         EXPECT_EQ(t.value("SELECT COUNT(*) FROM customers WHERE id = 'c1'").toInt(), 0);
     }},
    {"EditTheSameTable",
     [](SyncTerminal& t, int i) {
         writeOn(t, "UPDATE restaurant_tables SET name = ?, capacity = ? WHERE id = 't1'",
                 {QStringLiteral("Garden %1").arg(i), 2 + i});
     },
     [](SyncTerminal& t, int) {
         EXPECT_TRUE(
             t.value("SELECT name FROM restaurant_tables WHERE id = 't1'").toString().startsWith("Garden "));
     }},
    {"RefundTheSameSale",
     [](SyncTerminal& t, int i) {
         t.clock.advance(std::chrono::seconds(i * 7));
         t.db()
             .async(&SaleDao::refundSale, QStringLiteral("biz"), QStringLiteral("s1"),
                    std::optional<QString>())
             .waitForFinished();
     },
     [](SyncTerminal& t, int) {
         EXPECT_FALSE(t.value("SELECT refunded_at FROM sales WHERE id = 's1'").isNull());
         // The tea went back on the shelf once, however many refunded it.
         EXPECT_EQ(
             t.value("SELECT COUNT(*) FROM stock_adjustments WHERE reason_code = 'sale_refund'").toInt(), 1);
         EXPECT_EQ(t.value("SELECT stock_qty FROM products WHERE id = 'p1'").toInt(), 11);
     }},
};

// Who changes the line's quantity again, and where the kitchen moves it on.
enum class LineEdit { stepThenQuantity, quantityThenStep, stepOnTheOther, stepThenQuantityOtherReady };

// T1 raised the tea line to three and every terminal holds that. Then
// terminal `setter` sets `teas` and the kitchen marks the line preparing,
// on the same terminal or the other one, before either syncs: the later
// quantity and the furthest step stay, and the order is billed for them.
Rivalry teasAfterThree(qint64 teas, int setter, LineEdit edit) {
    const int other = 1 - setter;
    const int stepper = edit == LineEdit::stepOnTheOther ? other : setter;
    const bool ready = edit == LineEdit::stepThenQuantityOtherReady;
    const QString sets = QStringLiteral("Sets%1").arg(teas < 3 ? "Fewer" : "More");
    const QString name =
        QStringLiteral("ThreeTeasT%1").arg(setter + 1) +
        (edit == LineEdit::quantityThenStep ? sets + "ThenPrepares"
         : edit == LineEdit::stepOnTheOther ? sets + QStringLiteral("WhileT%1Prepares").arg(other + 1)
                                            : "PreparesThen" + sets) +
        (ready ? QStringLiteral("WhileT%1Readies").arg(other + 1) : QString());
    return {name.toStdString(),
            [=](SyncTerminal& t, int i) {
                const auto step = [&t](const char* status) {
                    writeOn(t, "UPDATE sale_items SET item_status = ? WHERE id = 'o1-i'",
                            {QString::fromLatin1(status)});
                };
                if (i == stepper && edit != LineEdit::quantityThenStep) step("preparing");
                if (i == setter) setTeasOn(t, teas);
                if (i == stepper && edit == LineEdit::quantityThenStep) step("preparing");
                if (i == other && ready) step("ready");
            },
            [teas, ready](SyncTerminal& t, int) {
                const qint64 owed = 1485 * teas;
                EXPECT_EQ(lineShown(t),
                          QStringLiteral("%1 %2 %3").arg(teas).arg(ready ? "ready" : "preparing").arg(owed));
                EXPECT_EQ(moneyOf(t, "o1"), QStringLiteral("open %1 %1 0 %1 unpaid cash 0 %1 0").arg(owed));
            },
            [](SyncTerminal& t) { setTeasOn(t, 3); }};
}

// The line cases in their mirrors: fewer and more, the step before and after
// the quantity, on the terminal that set three or another, on one terminal
// or on two.
std::vector<Rivalry> rivalries() {
    std::vector<Rivalry> all(std::begin(kSingleRivalries), std::end(kSingleRivalries));
    for (const qint64 teas : {2, 4}) {
        for (const LineEdit edit : {LineEdit::stepThenQuantity, LineEdit::quantityThenStep,
                                    LineEdit::stepOnTheOther, LineEdit::stepThenQuantityOtherReady})
            all.push_back(teasAfterThree(teas, 1, edit));
        all.push_back(teasAfterThree(teas, 0, LineEdit::stepOnTheOther));
    }
    return all;
}

const std::vector<Rivalry> kRivalries = rivalries();

// The terminals of one business, each holding the same rows and with
// nothing left to send.
struct Shop {
    void open(bool plain, int count, int teasInStock = 10) {
        server.setPlain(plain);
        for (int i = 0; i < count; ++i)
            terminals.push_back(
                std::make_unique<SyncTerminal>(url, Scheduler::system(), QStringLiteral("T%1").arg(i + 1)));
        SyncTerminal& first = *terminals.front();
        first.exec("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES "
                   "('biz', 'Corner Cafe', 0, 1, ?)",
                   {kSyncCode});
        first.exec("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, updated_at) "
                   "VALUES ('p1', 'biz', 'Tea', 1485, ?, 0, 1000)",
                   {teasInStock});
        first.exec("INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, "
                   "created_at) VALUES ('adj0', 'biz', 'p1', ?, 'opening', 0)",
                   {teasInStock});
        first.exec(
            "INSERT INTO customers (id, business_id, name, created_at) VALUES ('c1', 'biz', 'Ada', 0)");
        first.exec("INSERT INTO restaurant_tables (id, business_id, name, table_number, capacity, is_active, "
                   "created_at) VALUES ('t1', 'biz', 'Garden', 1, 4, 1, 0)");
        // An open order at the table and a closed sale, one tea each.
        for (const auto& [id, status] : {std::pair{"o1", "open"}, std::pair{"s1", "closed"}}) {
            const bool open = QLatin1String(status) == QLatin1String("open");
            first.exec(
                "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, "
                "created_at, device_id, device_code, device_sequence, sale_number, sale_type, "
                "paid_amount, balance_amount, payment_status, order_status, table_name) VALUES (?, 'biz', "
                "1485, 1485, ?, 100, 'dev-1', 'T1', ?, ?, 'cash', ?, ?, ?, ?, 'Garden')",
                {id, open ? "" : "Cash", open ? 1 : 2, QStringLiteral("QV-T1-0000%1").arg(open ? 1 : 2),
                 open ? 0 : 1485, open ? 1485 : 0, open ? "unpaid" : "paid", status});
            first.exec(
                "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status) "
                "VALUES (?, ?, 'p1', 1, 1485, 1485, 'new')",
                {QString::fromLatin1(id) + "-i", id});
        }
        first.exec("INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) VALUES "
                   "('s1-c', 's1', 'Cash', 1485)");
        // An open order of two teas.
        first.exec(
            "INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, "
            "device_id, device_code, device_sequence, sale_number, sale_type, paid_amount, "
            "balance_amount, payment_status, order_status, table_name) VALUES ('o2', 'biz', 2970, "
            "2970, '', 100, 'dev-1', 'T1', 3, 'QV-T1-00003', 'cash', 0, 2970, 'unpaid', 'open', "
            "'Garden')");
        for (const char* id : {"o2-a", "o2-b"})
            first.exec(
                "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status) "
                "VALUES (?, 'o2', 'p1', 1, 1485, 1485, 'new')",
                {QString::fromLatin1(id)});
        ASSERT_TRUE(first.run());
        ASSERT_TRUE(first.run());
        for (std::size_t i = 1; i < terminals.size(); ++i) {
            std::exception_ptr failure;
            const std::optional<int> restored =
                terminals[i]->await(terminals[i]->engine->restoreBusinessFromSyncCode(kSyncCode), &failure);
            ASSERT_TRUE(restored.has_value()) << SyncTerminal::what(failure).toStdString();
            ASSERT_GT(*restored, 0);
        }
        runAll();
        runAll();
        for (auto& t : terminals)
            ASSERT_EQ(rivalPending(*t), 0) << t->name.toStdString();
    }
    void runOne(SyncTerminal& t) {
        t.engine->clearRetryBackoff();
        ASSERT_TRUE(t.run());
    }
    void runAll() {
        for (auto& t : terminals)
            runOne(*t);
    }

    // Every terminal and the server hold the same rows, with nothing left
    // to send.
    void expectTheSameRows() {
        const QStringList reference = rowsOn(*terminals.front());
        for (auto& t : terminals) {
            SCOPED_TRACE(t->name.toStdString());
            EXPECT_EQ(rivalPending(*t), 0);
            EXPECT_EQ(rowsOn(*t), reference);
        }
        EXPECT_EQ(rowsOn(server), reference);
    }

    FakeCloudServer server{FakeCloudServer::Mode::store};
    std::function<QString()> url = [this] { return server.baseUrl(); };
    std::vector<std::unique_ptr<SyncTerminal>> terminals;
};

class RivalTerminals : public ::testing::Test, protected Shop {
protected:
    void TearDown() override {
        if (HasFailure()) {
            for (auto& t : terminals)
                t->dumpLog();
        }
    }
};

using RivalCase = std::tuple<int, bool, int, Meeting>; // rivalry, plain server, terminals, meeting

class RivalChanges : public RivalTerminals, public ::testing::WithParamInterface<RivalCase> {
protected:
    void SetUp() override { open(std::get<1>(GetParam()), std::get<2>(GetParam())); }
};

std::string rivalCaseName(const ::testing::TestParamInfo<RivalCase>& info) {
    static const char* const meetings[] = {"InTurn", "InReverseTurn", "PushesThenPulls"};
    return kRivalries[std::size_t(std::get<0>(info.param))].name +
           (std::get<1>(info.param) ? "OnAPlainServer" : "OnTheStandIn") + "With" +
           std::to_string(std::get<2>(info.param)) + "Terminals" + meetings[int(std::get<3>(info.param))];
}

// One step of a sequence: a terminal (0 for T1) does something, or runs a
// sync after which the terminals show `shows`, T1 first.
// What goes wrong with a run's push.
enum class Push { answered, refused, answerLost };

struct Step {
    int terminal;
    std::function<void(SyncTerminal&)> act;
    QStringList shows;
    Push push = Push::answered;
};

Step on(int terminal, std::function<void(SyncTerminal&)> act) {
    return {terminal, std::move(act), {}};
}

Step syncs(int terminal, QStringList shows, Push push = Push::answered) {
    return {terminal, {}, std::move(shows), push};
}

// Runs met in a set order, and what each terminal shows after each of them.
struct Sequence {
    const char* name;
    int terminals;
    // What a terminal shows of the row the sequence is about.
    QString (*shown)(SyncTerminal&);
    std::vector<Step> steps;
};

// Order o1 as moneyOf reads it.
const QString kOpenTea = QStringLiteral("open 1485 1485 0 1485 unpaid cash 0 1485 0");
const QString kOpenWithDinner = QStringLiteral("open 10485 10485 0 10485 unpaid cash 0 10485 0");
const QString kClosedTea = QStringLiteral("closed 1485 1485 1485 0 paid cash 0 1485 1485");
const QString kOwing = QStringLiteral("closed 10485 10485 1485 9000 partial credit 0 10485 1485");
const QString kCollected = QStringLiteral("closed 10485 10485 10485 0 paid credit 0 10485 10485");
const QString kRefundedOwing = QStringLiteral("closed 10485 10485 1485 9000 partial credit 1 10485 1485");
const QString kRefundedCollected = QStringLiteral("closed 10485 10485 10485 0 paid credit 1 10485 10485");

QString orderShown(SyncTerminal& t) {
    return moneyOf(t, "o1");
}

QString kitchenShown(SyncTerminal& t) {
    return t.value("SELECT item_status FROM sale_items WHERE id = 'o1-i'").toString();
}

QString priceShown(SyncTerminal& t) {
    return rivalText(t.value("SELECT price FROM products WHERE id = 'p1'"));
}

QString customerShown(SyncTerminal& t) {
    return t.value("SELECT name FROM customers WHERE id = 'c1'").toString();
}

void collectOn(SyncTerminal& t) {
    t.db()
        .async(&SaleDao::clearBalance, QStringLiteral("biz"), QList<PaymentSplitDraft>{{"Cash", 90.00}},
               QStringLiteral("o1"))
        .waitForFinished();
}

void refundOn(SyncTerminal& t) {
    t.db()
        .async(&SaleDao::refundSale, QStringLiteral("biz"), QStringLiteral("o1"), std::optional<QString>())
        .waitForFinished();
}

std::function<void(SyncTerminal&)> kitchenStep(const char* status) {
    return [status](SyncTerminal& t) {
        writeOn(t, "UPDATE sale_items SET item_status = ? WHERE id = 'o1-i'", {QString::fromLatin1(status)});
    };
}

std::function<void(SyncTerminal&)> priceEdit(int price, int at) {
    return [price, at](SyncTerminal& t) {
        writeOn(t, "UPDATE products SET price = ?, updated_at = ? WHERE id = 'p1'", {price, at});
    };
}

std::function<void(SyncTerminal&)> renameCustomer(const char* name) {
    return [name](SyncTerminal& t) {
        writeOn(t, "UPDATE customers SET name = ? WHERE id = 'c1'", {QString::fromLatin1(name)});
    };
}

void addDinnerOn(SyncTerminal& t) {
    addToOrderOn(t, 90.00);
}

void closeTeaOn(SyncTerminal& t) {
    closeOrderOn(t, "o1", 14.85);
}

// T2 adds a dinner of 90.00 to order o1 while T1 closes it with 14.85 in
// cash; T1 syncs, then T2, which hears of the close after sending its add.
// A third terminal, when there is one, has not synced yet.
std::vector<Step> closedWhileAnotherAdds(bool third, std::initializer_list<Step> then) {
    const auto all = [third](QStringList shows) {
        if (third) shows << kOpenTea;
        return shows;
    };
    std::vector<Step> steps{on(1, addDinnerOn), on(0, closeTeaOn),
                            syncs(0, all({kClosedTea, kOpenWithDinner})),
                            syncs(1, all({kClosedTea, kOwing}))};
    steps.insert(steps.end(), then);
    return steps;
}

const QStringList kOwingOnThree{kOwing, kOwing, kOwing};
const QStringList kCollectedOnThree{kCollected, kCollected, kCollected};

std::function<void(SyncTerminal&)> setTeas(qint64 quantity) {
    return [quantity](SyncTerminal& t) { setTeasOn(t, quantity); };
}

std::function<void(SyncTerminal&)> renameTea(const char* name) {
    return [name](SyncTerminal& t) {
        ProductsCompanion rename;
        rename.id = QStringLiteral("p1");
        rename.name = QString::fromLatin1(name);
        rename.updatedAt = t.clock.now();
        t.db().async(&ProductDao::updateProduct, rename).waitForFinished();
    };
}

std::function<void(SyncTerminal&)> clockMoves(int seconds) {
    return [seconds](SyncTerminal& t) { t.clock.advance(std::chrono::seconds(seconds)); };
}

QString teaNameShown(SyncTerminal& t) {
    return t.value("SELECT name FROM products WHERE id = 'p1'").toString();
}

// The terminal `ahead` runs 10 s ahead of the other and renames the tea; the
// other one reads that and renames it again three seconds later, by its own
// clock before the first rename.
std::vector<Step> renamedAfterReadingAClockAhead(int ahead) {
    const int behind = 1 - ahead;
    const auto shows = [ahead, behind](const char* onAhead, const char* onBehind) {
        QStringList names{QString(), QString()};
        names[ahead] = QString::fromLatin1(onAhead);
        names[behind] = QString::fromLatin1(onBehind);
        return names;
    };
    const QStringList mint{"Mint tea", "Mint tea"};
    return {on(ahead, clockMoves(10)),
            on(ahead, renameTea("Green tea")),
            syncs(ahead, shows("Green tea", "Tea")),
            syncs(behind, shows("Green tea", "Green tea")),
            on(ahead, clockMoves(3)),
            on(behind, clockMoves(3)),
            on(behind, renameTea("Mint tea")),
            syncs(behind, shows("Green tea", "Mint tea")),
            syncs(ahead, mint),
            syncs(behind, mint),
            syncs(ahead, mint)};
}

const QStringList kTwoPreparingOnThree{"2 preparing 2970", "2 preparing 2970", "2 preparing 2970"};

const Sequence kSequences[] = {
    // T2 then stays away: T1 keeps the close it made and learns of the dinner.
    {"CloseAnOrderAnotherAddsTo", 2, orderShown,
     closedWhileAnotherAdds(false, {syncs(0, {kOwing, kOwing}), syncs(0, {kOwing, kOwing}),
                                    syncs(1, {kOwing, kOwing}), syncs(0, {kOwing, kOwing})})},
    // T3 changed nothing: it hears of the close and of the add in one run.
    {"CloseAnOrderAnotherAddsToAThirdHearsBoth", 3, orderShown,
     closedWhileAnotherAdds(true,
                            {syncs(2, {kClosedTea, kOwing, kOwing}), syncs(0, kOwingOnThree),
                             syncs(2, kOwingOnThree), syncs(1, kOwingOnThree), syncs(0, kOwingOnThree)})},
    // T3 hears of the close before the add, works out what is owed and is
    // away while T1 collects it: what it knew before must not make the
    // dinner owed again anywhere.
    {"CollectWhileAThirdIsAway",
     3,
     orderShown,
     {on(1, addDinnerOn), on(0, closeTeaOn), syncs(0, {kClosedTea, kOpenWithDinner, kOpenTea}),
      syncs(2, {kClosedTea, kOpenWithDinner, kClosedTea}), syncs(1, {kClosedTea, kOwing, kClosedTea}),
      syncs(2, {kClosedTea, kOwing, kOwing}), syncs(1, {kClosedTea, kOwing, kOwing}), syncs(0, kOwingOnThree),
      on(0, collectOn), syncs(0, {kCollected, kOwing, kOwing}), syncs(1, {kCollected, kCollected, kOwing}),
      syncs(2, kCollectedOnThree), syncs(0, kCollectedOnThree), syncs(1, kCollectedOnThree),
      syncs(2, kCollectedOnThree)}},
    // With the sale owing on both, T1 refunds it while T2 collects it: both
    // stand, and the refund is not undone on T1 in between.
    {"RefundWhileAnotherCollects", 2, orderShown,
     closedWhileAnotherAdds(false, {syncs(1, {kClosedTea, kOwing}), syncs(0, {kOwing, kOwing}),
                                    on(0, refundOn), on(1, collectOn), syncs(0, {kRefundedOwing, kCollected}),
                                    syncs(1, {kRefundedOwing, kRefundedCollected}),
                                    syncs(0, {kRefundedCollected, kRefundedCollected}),
                                    syncs(1, {kRefundedCollected, kRefundedCollected}),
                                    syncs(0, {kRefundedCollected, kRefundedCollected})})},
    {"KitchenReadyWhileAnotherPrepares",
     3,
     kitchenShown,
     {on(0, kitchenStep("ready")), on(1, kitchenStep("preparing")), syncs(0, {"ready", "preparing", "new"}),
      syncs(1, {"ready", "ready", "new"}), syncs(0, {"ready", "ready", "new"}),
      syncs(2, {"ready", "ready", "ready"}), syncs(1, {"ready", "ready", "ready"}),
      syncs(0, {"ready", "ready", "ready"}), syncs(2, {"ready", "ready", "ready"})}},
    // The guest asks T1 for a second tea while T2 marks the first one
    // preparing: two teas, preparing, billed for two.
    {"TwoTeasWhileTheKitchenPrepares",
     2,
     lineShown,
     {on(0, setTeas(2)), on(1, kitchenStep("preparing")), syncs(0, {"2 new 2970", "1 preparing 1485"}),
      syncs(1, {"2 new 2970", "2 preparing 2970"}), syncs(0, {"2 preparing 2970", "2 preparing 2970"}),
      syncs(1, {"2 preparing 2970", "2 preparing 2970"}),
      syncs(0, {"2 preparing 2970", "2 preparing 2970"})}},
    // Three teas become two on T1 while T2 marks them preparing; T2 is the
    // first to sync, and T3 hears of it all last.
    {"FewerTeasWhileTheKitchenPreparesAThirdHearsLast",
     3,
     lineShown,
     {on(0, setTeas(3)), syncs(0, {"3 new 4455", "1 new 1485", "1 new 1485"}),
      syncs(1, {"3 new 4455", "3 new 4455", "1 new 1485"}),
      syncs(2, {"3 new 4455", "3 new 4455", "3 new 4455"}), on(1, kitchenStep("preparing")),
      on(0, setTeas(2)), syncs(1, {"2 new 2970", "3 preparing 4455", "3 new 4455"}),
      syncs(0, {"2 preparing 2970", "3 preparing 4455", "3 new 4455"}),
      syncs(1, {"2 preparing 2970", "2 preparing 2970", "3 new 4455"}),
      syncs(0, {"2 preparing 2970", "2 preparing 2970", "3 new 4455"}), syncs(2, kTwoPreparingOnThree),
      syncs(1, kTwoPreparingOnThree), syncs(0, kTwoPreparingOnThree), syncs(2, kTwoPreparingOnThree)}},
    // T1 raises two teas to three while the server refuses its push, then
    // lowers them to one; T2's kitchen starts them meanwhile.
    {"FewerTeasAfterARefusedRaiseWhileTheKitchenPrepares",
     2,
     lineShown,
     {on(0, setTeas(2)), syncs(0, {"2 new 2970", "1 new 1485"}), syncs(1, {"2 new 2970", "2 new 2970"}),
      on(0, setTeas(3)), syncs(0, {"3 new 4455", "2 new 2970"}, Push::refused), on(0, setTeas(1)),
      on(1, kitchenStep("preparing")), syncs(1, {"1 new 1485", "2 preparing 2970"}),
      syncs(0, {"1 preparing 1485", "2 preparing 2970"}),
      // T1's one was chosen after the two T2 holds, and counts so.
      syncs(1, {"1 preparing 1485", "1 preparing 1485"}), syncs(0, {"1 preparing 1485", "1 preparing 1485"}),
      syncs(1, {"1 preparing 1485", "1 preparing 1485"}), syncs(0, {"1 preparing 1485", "1 preparing 1485"}),
      syncs(1, {"1 preparing 1485", "1 preparing 1485"}),
      syncs(0, {"1 preparing 1485", "1 preparing 1485"})}},
    // The same, the raise kept by the server but its answer lost: T2 reads
    // three before it starts them.
    {"FewerTeasAfterARaiseWhoseAnswerWasLost",
     2,
     lineShown,
     {on(0, setTeas(2)), syncs(0, {"2 new 2970", "1 new 1485"}), syncs(1, {"2 new 2970", "2 new 2970"}),
      on(0, setTeas(3)), syncs(0, {"3 new 4455", "2 new 2970"}, Push::answerLost),
      syncs(1, {"3 new 4455", "3 new 4455"}), on(0, setTeas(1)), on(1, kitchenStep("preparing")),
      syncs(1, {"1 new 1485", "3 preparing 4455"}), syncs(0, {"1 preparing 1485", "3 preparing 4455"}),
      syncs(1, {"1 preparing 1485", "1 preparing 1485"}),
      syncs(0, {"1 preparing 1485", "1 preparing 1485"})}},
    // T1 raises one tea to three while T2's kitchen starts it and syncs
    // first; T1 merges the two and, before it sends the merge, lowers them
    // to two while T2 marks them ready.
    {"FewerTeasBeforeAMergeIsSentWhileTheKitchenReadies",
     2,
     lineShown,
     {on(0, setTeas(3)), on(1, kitchenStep("preparing")), syncs(1, {"3 new 4455", "1 preparing 1485"}),
      syncs(0, {"3 preparing 4455", "1 preparing 1485"}), on(0, setTeas(2)), on(1, kitchenStep("ready")),
      syncs(1, {"2 preparing 2970", "3 ready 4455"}), syncs(0, {"2 ready 2970", "3 ready 4455"}),
      syncs(1, {"2 ready 2970", "2 ready 2970"}), syncs(0, {"2 ready 2970", "2 ready 2970"})}},
    // Both waiters change the teas: T1 chooses two again after T2's three.
    // It is the latest choice, not an old one carried back.
    {"TwoTeasChosenAgainAfterAnotherChoseThree",
     2,
     lineShown,
     {on(0, setTeas(2)), syncs(0, {"2 new 2970", "1 new 1485"}), syncs(1, {"2 new 2970", "2 new 2970"}),
      on(1, setTeas(3)), syncs(1, {"2 new 2970", "3 new 4455"}), syncs(0, {"3 new 4455", "3 new 4455"}),
      on(0, setTeas(2)), on(1, kitchenStep("preparing")), syncs(0, {"2 new 2970", "3 preparing 4455"}),
      syncs(1, {"2 new 2970", "2 preparing 2970"}), syncs(0, {"2 preparing 2970", "2 preparing 2970"}),
      syncs(1, {"2 preparing 2970", "2 preparing 2970"}),
      syncs(0, {"2 preparing 2970", "2 preparing 2970"})}},
    // T2's clock is slow: its edit dates before T1's and arrives after it.
    {"AnEarlierPriceArrivesLater",
     3,
     priceShown,
     {on(0, priceEdit(500, 2000)), on(1, priceEdit(400, 1990)), syncs(0, {"500", "400", "1485"}),
      syncs(1, {"500", "500", "1485"}), syncs(0, {"500", "500", "1485"}), syncs(2, {"500", "500", "500"}),
      syncs(1, {"500", "500", "500"}), syncs(0, {"500", "500", "500"}), syncs(2, {"500", "500", "500"})}},
    // The later rename stays whichever terminal's clock is ahead.
    {"ARenameAfterReadingOneFromT1sClockAhead", 2, teaNameShown, renamedAfterReadingAClockAhead(0)},
    {"ARenameAfterReadingOneFromT2sClockAhead", 2, teaNameShown, renamedAfterReadingAClockAhead(1)},
    // The delete wins where it meets an edit: the customer never comes back.
    {"DeleteACustomerAnotherEdits",
     3,
     customerShown,
     {on(0, deleteCustomerOn), on(1, renameCustomer("Bob")), syncs(0, {"<no row>", "Bob", "Ada"}),
      syncs(1, {"<no row>", "<no row>", "Ada"}), syncs(0, {"<no row>", "<no row>", "Ada"}),
      syncs(2, {"<no row>", "<no row>", "<no row>"}), syncs(1, {"<no row>", "<no row>", "<no row>"}),
      syncs(0, {"<no row>", "<no row>", "<no row>"}), syncs(2, {"<no row>", "<no row>", "<no row>"})}},
    // Customers carry no time of edit: a later rename reaches every terminal
    // whichever name sorts first.
    {"RenameACustomerAndBack",
     2,
     customerShown,
     {on(0, renameCustomer("Bob")), syncs(0, {"Bob", "Ada"}), syncs(1, {"Bob", "Bob"}),
      on(1, renameCustomer("Ada")), syncs(1, {"Bob", "Ada"}), syncs(0, {"Ada", "Ada"}),
      syncs(1, {"Ada", "Ada"})}},
};

using SequenceCase = std::tuple<int, bool>; // sequence, plain server

class RivalSequences : public RivalTerminals, public ::testing::WithParamInterface<SequenceCase> {
protected:
    void SetUp() override { open(std::get<1>(GetParam()), kSequences[std::get<0>(GetParam())].terminals); }
};

std::string sequenceName(const ::testing::TestParamInfo<SequenceCase>& info) {
    return std::string(kSequences[std::get<0>(info.param)].name) +
           (std::get<1>(info.param) ? "OnAPlainServer" : "OnTheStandIn");
}

} // namespace

// No terminal ever shows an older state of a row than one it held, whether
// or not it has a change of its own to send, and one that was away sends
// nothing that undoes what the others did meanwhile.
TEST_P(RivalSequences, EveryTerminalShowsTheLatestStateAfterEveryRun) {
    const Sequence& sequence = kSequences[std::get<0>(GetParam())];
    int run = 0;
    for (const Step& step : sequence.steps) {
        SyncTerminal& t = *terminals[std::size_t(step.terminal)];
        if (step.act) {
            try {
                step.act(t);
            } catch (const std::exception& e) {
                ADD_FAILURE() << t.name.toStdString() << " refused the change: " << e.what();
            }
            continue;
        }
        ++run;
        if (step.push == Push::refused) server.refuseRowsOf(QStringLiteral("sale_items"), 503);
        if (step.push == Push::answerLost) server.loseAnswers(QStringLiteral("/sync_push.php"), true);
        runOne(t);
        server.acceptRowsOf(QStringLiteral("sale_items"));
        server.restoreAnswers(QStringLiteral("/sync_push.php"));
        for (std::size_t i = 0; i < terminals.size(); ++i) {
            EXPECT_EQ(sequence.shown(*terminals[i]), step.shows.at(qsizetype(i)))
                << "on " << terminals[i]->name.toStdString() << " after run " << run << " ("
                << t.name.toStdString() << ")";
        }
    }
    runAll();
    runAll();
    expectTheSameRows();
}

INSTANTIATE_TEST_SUITE_P(, RivalSequences,
                         ::testing::Combine(::testing::Range(0, int(std::size(kSequences))),
                                            ::testing::Bool()),
                         sequenceName);

// Each terminal changes the same row before it hears of the others; whatever
// order their runs meet the server in, all of them and the server end up
// holding the same rows, with nothing left to send.
TEST_P(RivalChanges, EveryTerminalAndTheServerHoldTheSameRows) {
    const Rivalry& rivalry = kRivalries[std::size_t(std::get<0>(GetParam()))];
    const int count = std::get<2>(GetParam());
    const Meeting meeting = std::get<3>(GetParam());
    if (rivalry.before) {
        rivalry.before(*terminals.front());
        runAll();
    }
    for (int i = 0; i < count; ++i)
        rivalry.change(*terminals[std::size_t(i)], i);

    if (meeting == Meeting::pushesThenPulls) server.loseAnswers("/sync_pull.php", false);
    if (meeting == Meeting::inReverseTurn) {
        for (auto it = terminals.rbegin(); it != terminals.rend(); ++it)
            runOne(**it);
    } else {
        runAll();
    }
    server.restoreAnswers("/sync_pull.php");
    for (int round = 0; round < 4; ++round)
        runAll();

    expectTheSameRows();
    for (auto& t : terminals) {
        SCOPED_TRACE(t->name.toStdString());
        rivalry.expect(*t, count);
    }
}

INSTANTIATE_TEST_SUITE_P(, RivalChanges,
                         ::testing::Combine(::testing::Range(0, int(kRivalries.size())), ::testing::Bool(),
                                            ::testing::Values(2, 3),
                                            ::testing::Values(Meeting::inTurn, Meeting::inReverseTurn,
                                                              Meeting::pushesThenPulls)),
                         rivalCaseName);

namespace {
class OlderVersions : public RivalChanges {};
} // namespace

// A terminal that adds to an order another closes, hears of the close and is
// then away: the older open version it sent never shows on the others.
TEST_P(OlderVersions, AClosedOrderStaysClosedWhileTheTerminalThatAddedToItIsAway) {
    SyncTerminal& closer = *terminals[0];
    SyncTerminal& adder = *terminals[1];
    SyncTerminal& bystander = *terminals[2];
    addTeaOn(adder);
    closeOrderOn(closer, "o1", 14.85);
    runOne(closer);
    runOne(adder);
    const QString owed = QStringLiteral("closed 2970 2970 1485 1485 partial credit 0 2970 1485");
    for (SyncTerminal* t : {&closer, &bystander, &closer, &bystander}) {
        SCOPED_TRACE(t->name.toStdString());
        runOne(*t);
        EXPECT_EQ(moneyOf(*t, "o1"), owed);
    }
    for (int round = 0; round < 3; ++round)
        runAll();
    for (auto& t : terminals) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_EQ(moneyOf(*t, "o1"), owed);
        EXPECT_EQ(rivalPending(*t), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, OlderVersions,
                         ::testing::Combine(::testing::Values(0), ::testing::Bool(), ::testing::Values(3),
                                            ::testing::Values(Meeting::inTurn)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param) ? "OnAPlainServer" : "OnTheStandIn");
                         });

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultSchedules = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDefaultSchedules = 10;
#else
constexpr int kDefaultSchedules = 75;
#endif
#else
constexpr int kDefaultSchedules = 75;
#endif

// Schedules per instance: fewer in the sanitizer build, whose runs are slow,
// and as many as asked for (CI's repeated runs ask for a few).
int scheduleCount() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("QUORVANE_MERGE_SCHEDULES", &ok);
    return ok && asked > 0 ? asked : kDefaultSchedules;
}

const QStringList kKitchenSteps{"new", "preparing", "ready", "completed"};

// Order o1's tea line and what the order is billed: quantity, kitchen status,
// line total, order total and what is owed.
QString lineBilled(SyncTerminal& t) {
    return t
        .value(
            "SELECT i.quantity || ' ' || i.item_status || ' ' || i.total || ' ' || s.total_amount || ' ' || "
            "s.final_amount || ' ' || s.balance_amount FROM sale_items i JOIN sales s ON s.id = i.sale_id "
            "WHERE i.id = 'o1-i'")
        .toString();
}

// Plain server, terminals, two of them edit, the server keeps only the
// line's columns (not the count of the choice that set its quantity).
using ScheduleCase = std::tuple<bool, int, bool, bool>;

class LineSchedules : public ::testing::TestWithParam<ScheduleCase> {
protected:
    // Plays the schedule `seed` draws on a new shop; what went wrong, empty
    // when everything settled as it should. `trace` gets what was done.
    QString play(quint64 seed, QStringList& trace) {
        const auto [plain, count, twoEditors, columnsOnly] = GetParam();
        Shop shop;
        if (columnsOnly) shop.server.dropFromRows(QStringLiteral("quantity_stamp"));
        shop.open(plain, count, 1000);
        if (HasFatalFailure()) return QStringLiteral("the shop did not open");
        std::mt19937_64 random(seed);
        const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        const auto name = [](int i) { return QStringLiteral("T%1").arg(i + 1); };
        const int editor = pick(count);
        QMap<int, qint64> chosen;
        qsizetype furthest = 0;
        QStringList refused;
        const int actions = 8 + pick(14);
        for (int a = 0; a < actions; ++a) {
            const int roll = pick(12);
            if (roll < 3) {
                const int i = twoEditors ? pick(2) : editor;
                SyncTerminal& t = *shop.terminals[std::size_t(i)];
                const qint64 held = t.value("SELECT quantity FROM sale_items WHERE id = 'o1-i'").toLongLong();
                qint64 teas = 1 + pick(3);
                if (teas >= held) ++teas;
                trace << name(i) + QStringLiteral(" sets %1").arg(teas);
                try {
                    setTeasOn(t, teas);
                    chosen[i] = teas;
                } catch (const std::exception& e) {
                    refused << name(i) + " refused " + QString::number(teas) + ": " +
                                   QString::fromUtf8(e.what());
                }
            } else if (roll < 6) {
                const int i = pick(count);
                SyncTerminal& t = *shop.terminals[std::size_t(i)];
                const qsizetype at = kKitchenSteps.indexOf(
                    t.value("SELECT item_status FROM sale_items WHERE id = 'o1-i'").toString());
                if (at < 0 || at + 1 >= kKitchenSteps.size()) continue;
                trace << name(i) + " marks " + kKitchenSteps.at(at + 1);
                writeOn(t, "UPDATE sale_items SET item_status = ? WHERE id = 'o1-i'",
                        {kKitchenSteps.at(at + 1)});
                furthest = std::max(furthest, at + 1);
            } else if (roll < 11) {
                const int i = pick(count);
                static const char* const faults[] = {"", " (push refused)", " (push kept, answer lost)",
                                                     " (pull lost)"};
                const int kind = std::max(0, pick(8) - 4);
                trace << name(i) + " syncs" + faults[kind];
                if (kind == 1) shop.server.refuseRowsOf(QStringLiteral("sale_items"), 503);
                if (kind == 2) shop.server.loseAnswers(QStringLiteral("/sync_push.php"), true);
                if (kind == 3) shop.server.loseAnswers(QStringLiteral("/sync_pull.php"), false);
                shop.runOne(*shop.terminals[std::size_t(i)]);
                shop.server.acceptRowsOf(QStringLiteral("sale_items"));
                shop.server.restoreAnswers(QStringLiteral("/sync_push.php"));
                shop.server.restoreAnswers(QStringLiteral("/sync_pull.php"));
            } else {
                const int i = pick(count);
                trace << name(i) + " restarts";
                shop.terminals[std::size_t(i)]->restart();
            }
        }
        // Rounds of runs until one in which nothing went out leaves nothing to send.
        for (int round = 0; round < 10; ++round) {
            std::vector<int> order(std::size_t(count), 0);
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), random);
            bool sent = false;
            for (const int i : order) {
                SyncTerminal& t = *shop.terminals[std::size_t(i)];
                sent = sent || rivalPending(t) > 0;
                shop.runOne(t);
            }
            const bool left = std::any_of(shop.terminals.begin(), shop.terminals.end(),
                                          [](auto& t) { return rivalPending(*t) > 0; });
            if (!sent && !left) break;
        }
        if (HasFatalFailure()) return QStringLiteral("a run did not end");

        // The quantity last chosen stands; with two choosing, one of their
        // last choices, never one both had moved past.
        QList<qint64> allowed = twoEditors ? chosen.values() : QList<qint64>{chosen.value(editor, 1)};
        if (allowed.isEmpty()) allowed << 1;
        std::sort(allowed.begin(), allowed.end());
        allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
        QStringList wrong = refused;
        const QString reference = lineBilled(*shop.terminals.front());
        const qint64 teas = reference.section(' ', 0, 0).toLongLong();
        if (!allowed.contains(teas)) {
            QStringList choices;
            for (const qint64 choice : allowed)
                choices << QString::number(choice);
            wrong << QStringLiteral("%1 ends with %2, not %3").arg(name(0), reference, choices.join(" or "));
        }
        const QString billed =
            QStringLiteral("%1 %2 %3 %3 %3 %3").arg(teas).arg(kKitchenSteps.at(furthest)).arg(1485 * teas);
        const QStringList rows = rowsOn(*shop.terminals.front());
        for (auto& t : shop.terminals) {
            if (lineBilled(*t) != billed) wrong << t->name + " shows " + lineBilled(*t) + ", not " + billed;
            if (const qint64 left = rivalPending(*t); left > 0)
                wrong << t->name + QStringLiteral(" has %1 rows to send").arg(left);
            if (rowsOn(*t) != rows) wrong << t->name + " holds other rows than " + name(0);
        }
        if (rowsOn(shop.server) != rows) wrong << "the server holds other rows than " + name(0);
        if (!wrong.isEmpty() && qEnvironmentVariableIsSet("QUORVANE_MERGE_SEED")) {
            for (auto& t : shop.terminals)
                t->dumpLog();
        }
        return wrong.join("; ");
    }
};

std::string scheduleName(const ::testing::TestParamInfo<ScheduleCase>& info) {
    const auto [plain, count, twoEditors, columnsOnly] = info.param;
    return std::string(plain ? "OnAPlainServer" : "OnTheStandIn") +
           (columnsOnly ? "KeepingColumnsOnly" : "") + "With" + std::to_string(count) + "Terminals" +
           (twoEditors ? "TwoEditing" : "OneEditing");
}

} // namespace

// Random schedules of one order line: one terminal changes its quantity (or
// two), any terminal moves it on in the kitchen, and runs meet the server in
// any order, with pushes refused, answers lost after the server kept the
// work, pulls lost and terminals started again. Once everything has run,
// every terminal and the server hold the last quantity chosen (of two
// choosing, one of their last choices) and the furthest kitchen step, the
// order is billed for them, and nothing is left to send. On a server that
// keeps only the line's columns, the line is weighed by its values alone,
// which holds for one terminal choosing. QUORVANE_MERGE_SCHEDULES sets how
// many schedules an instance plays, QUORVANE_MERGE_SEED plays one again,
// with the logs.
TEST_P(LineSchedules, EndWithTheLastQuantityChosenAndTheFurthestKitchenStep) {
    const quint64 salt = quint64(std::get<0>(GetParam())) * 4 + quint64(std::get<1>(GetParam())) * 2 +
                         quint64(std::get<2>(GetParam())) + quint64(std::get<3>(GetParam())) * 16;
    QList<quint64> seeds;
    bool replay = false;
    if (const qulonglong seed = qEnvironmentVariable("QUORVANE_MERGE_SEED").toULongLong(&replay); replay) {
        seeds << seed;
    } else {
        for (int i = 0; i < scheduleCount(); ++i)
            seeds << salt * 100000 + quint64(i);
    }
    int failed = 0;
    for (const quint64 seed : std::as_const(seeds)) {
        QStringList trace;
        const QString wrong = play(seed, trace);
        if (HasFatalFailure()) return;
        if (wrong.isEmpty()) continue;
        ++failed;
        ADD_FAILURE() << "schedule " << seed << " (QUORVANE_MERGE_SEED=" << seed
                      << "): " << wrong.toStdString() << "\n  after: " << trace.join("; ").toStdString();
    }
    std::cout << failed << " of " << seeds.size() << " schedules failed\n";
}

INSTANTIATE_TEST_SUITE_P(, LineSchedules,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(2, 3), ::testing::Bool(),
                                            ::testing::Values(false)),
                         scheduleName);

// Weighed by its values alone, on a server that keeps only its columns: the
// one-terminal rule, three terminals.
INSTANTIATE_TEST_SUITE_P(ValuesAlone, LineSchedules,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(3), ::testing::Values(false),
                                            ::testing::Values(true)),
                         scheduleName);

} // namespace quorvane::test
