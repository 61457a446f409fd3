// Two or more terminals of one business selling against the fake cloud
// server, each in its own process, while the server is frozen for a while,
// the server and the terminals are killed with -9 and started again. Besides
// their own sales, the terminals change the same rows at about the same time:
// they advance the same kitchen items, close the same open orders, collect
// the same balances, refund the same sales and edit the same products and
// customers. At the end every store and the server must hold the same
// sales, items, payment parts, stock movements, products and customers, each
// product as last edited, with nothing lost or doubled. No sale closed
// anywhere is open, and a closed sale's paid amount is what its parts add up
// to (or its final amount where they reach it), its balance what is left.
// An order closed on two terminals at once was paid twice for real: both
// payments stay as its parts.
//
//   sync_soak run [--terminals T] [--sales N] [--server-kills K]
//                 [--empty-restarts E] [--outages O] [--terminal-restarts R]
//                 [--edit-every M] [--shared-every S] [--pace-ms P] [--plain]
//                 [--converge-limit S] [--dir DIR]
//
// prints the figures and exits 0 when the run held. "sync_soak terminal ..."
// is one terminal, started by the run.
#include "core/database/app_database.h"
#include "core/database/sql/sql_connection.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/sync/cloud_sync_run_steps.h"
#include "core/sync/sync_engine.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/restaurant/kitchen/domain/kitchen_item_status.h"
#include "features/sales/data/sales_repository_impl.h"
#include "platform/linux/json_preference_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <signal.h>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

const QString kBusiness = QStringLiteral("biz");
// The founder stores this code with the business, the other terminals restore by it, and
// readExport sends it as a header, so all of them must use the same value.
const QString kCode = QStringLiteral("SQ7KM2WX9P");
constexpr int kProducts = 12;
constexpr int kCustomers = 4;
// Closes the shared open orders and refunds them: a manager of every terminal.
const QString kManager = QStringLiteral("boss");
// Written as the product's stock and as an opening movement of the same size, so that judge can
// expect stock and summed movements to be equal from the start.
constexpr qint64 kOpeningStock = 1'000'000;
// The readers add ".sqlite" to this name themselves when they open a store's file from outside its
// terminal.
const QString kDatabaseName = QStringLiteral("quorvane_retail.db");

QString productId(int index) {
    return QStringLiteral("p%1").arg(index, 2, 10, QLatin1Char('0'));
}

QString customerId(int index) {
    return QStringLiteral("c%1").arg(index);
}

// Sales carry this id, which tells one terminal's sales from those that arrive by sync: sellAll
// counts by it to go on after a restart, and salesMadeBy collects by it.
QString clerkOf(const QString& terminal) {
    return QStringLiteral("clerk-") + terminal;
}

// ---------------------------------------------------------------- terminal

struct TerminalOptions {
    QString dir;
    QString name;
    QString url;
    int sales = 0;
    // Used as a divisor in sellAll and editProduct, so it must be at least 1; main raises smaller
    // values to that.
    int editEvery = 0;
    // Sales between two rounds of changes to shared rows; 0: none.
    int sharedEvery = 0;
    int paceMs = 0;
    bool founder = false;
};

// The open orders every terminal works on, one per round, and two spare.
int sharedOrders(const TerminalOptions& o) {
    // With 300 sales and a round every 10 this gives 32. Round 30 is the last and reaches for
    // order 31, so the spare ones keep its kitchen step from coming up empty.
    return o.sharedEvery > 0 ? o.sales / o.sharedEvery + 2 : 0;
}

// One selling process's state: its store, preferences, log file and engine. The order of the
// fields matters, since preferences and log take their path from options while being constructed,
// and the engine, declared last, is destroyed before the database and preferences it points to.
struct Terminal {
    explicit Terminal(TerminalOptions o)
        : options(std::move(o))
        , preferences(options.dir + QStringLiteral("/preferences.json"))
        , log(options.dir + QStringLiteral("/sync.log")) {
        log.open(QIODevice::Append | QIODevice::Text);
        engine = std::make_unique<SyncEngine>(SyncEngine::Dependencies{
            .database = &database,
            .clock = &Clock::system(),
            .scheduler = &Scheduler::system(),
            .preferences = &preferences,
            .appType = QStringLiteral("retail"),
            .steps =
                [this](AppDatabase& db) {
                    return std::make_unique<CloudSyncRunSteps>(db, Scheduler::system(), "retail",
                                                               HttpLimits{},
                                                               [this](const QString& line) { write(line); });
                },
            .serverUrl = [url = options.url] { return url; },
            .log = [this](const QString& line) { write(line); },
        });
    }

    void write(const QString& line) {
        log.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' + line.toUtf8() +
                  '\n');
        // Handed to the system line by line: a SIGKILL leaves no chance to write out what is still
        // buffered.
        log.flush();
    }

    AppDatabase& db() { return *database.read(); }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        const QList<SqlRow> rows = db().customSelect(sql, params).result();
        // No row gives an invalid QVariant, which reads as 0 or an empty string; sharedRound takes
        // the empty string to mean an order that is not here yet.
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }
    bool joined() { return value("SELECT COUNT(*) FROM businesses WHERE id = ?", {kBusiness}).toInt() == 1; }

    TerminalOptions options;
    JsonPreferenceStore preferences;
    QFile log;
    SyncEngine::DatabaseProvider database{"database", [this](ProviderRef&) {
                                              auto db = std::make_shared<AppDatabase>(
                                                  kDatabaseName, Clock::system(), options.dir);
                                              db->setPreferenceStore(&preferences);
                                              return db;
                                          }};
    std::unique_ptr<SyncEngine> engine;
};

void foundBusiness(Terminal& t) {
    const QDateTime now = Clock::system().now();
    // All in one transaction: a kill in the middle leaves no business row, so joined() stays false
    // and the next start can insert the same fixed ids again.
    t.db()
        .transaction([now](SqlConnection& c) {
            c.execute("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES (?, "
                      "'Soak Shop', ?, 1, ?)",
                      {kBusiness, now.toSecsSinceEpoch(), kCode});
            c.execute("INSERT INTO payment_methods (id, business_id, name, sort_order) VALUES ('cash', ?, "
                      "'Cash', 0), ('card', ?, 'Card', 1)",
                      {kBusiness, kBusiness});
            c.execute("INSERT INTO staff_users (id, business_id, display_name, role, pin_salt, pin_hash, "
                      "is_active, created_at) VALUES (?, ?, 'Boss', 'admin', 's', 'h', 1, ?)",
                      {kManager, kBusiness, now.toSecsSinceEpoch()});
            for (int i = 1; i <= kCustomers; ++i) {
                c.execute(
                    "INSERT INTO customers (id, business_id, name, phone, is_walk_in, created_at) VALUES "
                    "(?, ?, ?, '000', 0, ?)",
                    {customerId(i), kBusiness, QStringLiteral("Customer %1").arg(i), now.toSecsSinceEpoch()});
            }
            for (int i = 1; i <= kProducts; ++i) {
                c.execute("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, "
                          "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                          {productId(i), kBusiness, QStringLiteral("Product %1").arg(i), 100 + 25 * i,
                           kOpeningStock, now.toSecsSinceEpoch(), now.toSecsSinceEpoch()});
                // The movement that accounts for the opening stock. Without it a product's
                // movements would add up to 1,000,000 less than its stock, and judge would report
                // a difference.
                c.execute("INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, "
                          "reason_code, created_at) VALUES (?, ?, ?, ?, 'initial_stock', ?)",
                          {QStringLiteral("open-%1").arg(productId(i)), kBusiness, productId(i),
                           kOpeningStock, now.toSecsSinceEpoch()});
            }
        })
        .waitForFinished();
}

// The edits a terminal made, in its own store and in the same transaction as
// the edit, so a kill cannot keep one without the other. Never synced.
void ensureEditJournal(Terminal& t) {
    // Runs at each start, hence IF NOT EXISTS. The one table serves three kinds of row, told apart
    // by table_name: product edits, customer edits and closed orders, with product_id holding the
    // id of whichever it is.
    t.db()
        .customStatement("CREATE TABLE IF NOT EXISTS soak_edits (seq INTEGER PRIMARY KEY, product_id TEXT, "
                         "name TEXT, price INTEGER, updated_at INTEGER, table_name TEXT DEFAULT 'products')")
        .waitForFinished();
}

void editProduct(Terminal& t, int made) {
    // The same product on every terminal at about the same time.
    const int index = 1 + (made / t.options.editEvery * 5) % kProducts;
    const QString id = productId(index);
    const QString name = QStringLiteral("Product %1 by %2 at %3").arg(index).arg(t.options.name).arg(made);
    // From 100 to 999 hundredths; the journal keeps this whole number, which is what readStore
    // finds in the price column, while the companion takes it divided by 100.
    const qint64 price = 100 + QRandomGenerator::global()->bounded(900);
    const QDateTime now = Clock::system().now();
    AppDatabase& db = t.db();
    // As the product form saves: the whole row with the time of the edit.
    db.transaction([&db, id, name, price, now](SqlConnection& c) {
          ProductsCompanion row;
          row.name = name;
          row.price = double(price) / 100.0;
          row.description = std::optional<QString>();
          row.isAvailable = true;
          row.updatedAt = now;
          db.products().write(c, row, QStringLiteral("id = ?"), {id});
          c.execute("INSERT INTO soak_edits (product_id, name, price, updated_at) VALUES (?, ?, ?, ?)",
                    {id, name, price, now.toSecsSinceEpoch()});
      }).waitForFinished();
}

// One round of changes to rows every terminal changes too: a step of the
// kitchen items of order r+1 and one more item for it, the payment of order
// r (or, every other round, one more item for it on all but the founder),
// collecting what the oldest order before r still owes, the refund of order
// r-5 (some rounds later, once the terminals may know what it owes) and an
// edit of one customer. A terminal behind the others adds to an order they have
// closed, or refunded, already, and collects a balance another collected or
// refunded meanwhile. A change another terminal made first is refused here,
// as a screen would refuse it.
QCoro::Task<void> sharedRound(Terminal& t, SalesRepositoryImpl& sales, KitchenRepositoryImpl& kitchen,
                              int round) {
    // An order is found by its round, stored as table number, and the manager's id, because the
    // draft that creates it names no id. An empty answer means it has not reached this store, and
    // the step that asked for it is then left out.
    const auto orderId = [&t](int r) {
        return t
            .value("SELECT id FROM sales WHERE business_id = ? AND table_number = ? AND user_id = ?",
                   {kBusiness, r, kManager})
            .toString();
    };
    // True when the change was made.
    const auto attempt = []<typename T>(QFuture<T> future) -> QCoro::Task<bool> {
        // The refusal becomes false and goes no further, so a change that another terminal made
        // first does not end the round or the selling.
        try {
            co_await future;
            co_return true;
        } catch (const std::exception&) {
            co_return false;
        }
    };
    // The next round's order is still open here unless a faster terminal has closed it, so kitchen
    // steps and additions are tried on it before its payment is due.
    if (const QString order = orderId(round + 1); !order.isEmpty()) {
        const QList<SqlRow> items =
            t.db().customSelect("SELECT id, item_status FROM sale_items WHERE sale_id = ?", {order}).result();
        for (const SqlRow& item : items) {
            const QStringList& steps = KitchenItemStatus::all();
            const qsizetype at = steps.indexOf(KitchenItemStatus::normalize(item.value(1).toString()));
            // A status not in the list gives -1, and the last status has no step after it; both
            // are passed over.
            if (at < 0 || at + 1 >= steps.size()) continue;
            co_await attempt(kitchen.updateItemStatus(kBusiness, item.value(0).toString(), steps.at(at + 1)));
        }
        co_await attempt(sales.addItemsToOpenOrder(
            false, kBusiness, {CartLine{productId(1 + round % kProducts), QString(), 2.0, 1}}, order,
            kManager));
    }
    if (const QString order = orderId(round); !order.isEmpty()) {
        // Every other round only the founder takes the payment while the
        // others add to the order, before or after they hear of it.
        if (round % 2 == 1 && !t.options.founder) {
            // A line of 3.50 that may land after the founder has closed the order. The paid amount
            // then falls short of the final amount, which is the balance looked for further down.
            co_await attempt(sales.addItemsToOpenOrder(
                false, kBusiness, {CartLine{productId(1 + (round + 3) % kProducts), QString(), 3.5, 1}},
                order, kManager));
        } else {
            // The final amount as this store knows it now. Items that another terminal added but
            // that have not arrived are not in it, so the payment can turn out too small once they
            // do.
            const qint64 due = t.value("SELECT final_amount FROM sales WHERE id = ?", {order}).toLongLong();
            if (co_await attempt(sales.closeOpenOrder(
                    kBusiness, {{QStringLiteral("Cash"), double(due) / 100.0}}, order, kManager))) {
                // Noted for the end check, which no store may contradict.
                t.db()
                    .customStatement(
                        "INSERT INTO soak_edits (product_id, name, price, updated_at, table_name) "
                        "VALUES (?, 'closed', 0, 0, 'sales')",
                        {order})
                    .waitForFinished();
            }
        }
    }
    // As the sale's screen offers it: on a closed sale not refunded.
    const QList<SqlRow> owing =
        t.db()
            .customSelect("SELECT id, balance_amount FROM sales WHERE business_id = ? AND user_id = ? AND "
                          "table_number < ? AND order_status = 'closed' AND refunded_at IS NULL AND "
                          "balance_amount > 0 ORDER BY table_number LIMIT 1",
                          {kBusiness, kManager, round})
            .result();
    if (!owing.isEmpty()) {
        // Collected as Card while closeOpenOrder was paid in Cash: sharedFigures counts the
        // manager's Card parts as balances collected, so the two must stay different.
        co_await attempt(sales.clearBalance(
            kBusiness, {{QStringLiteral("Card"), double(owing.first().value(1).toLongLong()) / 100.0}},
            owing.first().value(0).toString(), kManager));
    }
    // Round 7 refunds order 2. Up to round 5 the number is 0 or less, which matches no order, as
    // they are numbered from 1.
    if (const QString order = orderId(round - 5); !order.isEmpty())
        co_await attempt(sales.refundSale(kBusiness, order, kManager));

    // Round 1 edits c2, round 3 c4 and round 4 c1, the same customer on whichever terminal reaches
    // that round.
    const QString id = customerId(1 + round % kCustomers);
    const QString name = QStringLiteral("Customer %1 by %2 in round %3").arg(id, t.options.name).arg(round);
    const QString phone = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
    AppDatabase& db = t.db();
    db.transaction([&db, id, name, phone](SqlConnection& c) {
          CustomersCompanion row;
          row.name = name;
          row.phone = std::optional<QString>(phone);
          db.customers().write(c, row, QStringLiteral("id = ?"), {id});
          // Name and phone are stored as one text joined by '|', the form customerEdits and judge
          // compare with a customer's line after its id.
          c.execute(
              "INSERT INTO soak_edits (product_id, name, price, updated_at, table_name) VALUES (?, ?, ?, 0, "
              "'customers')",
              {id, name + '|' + phone, 0});
      }).waitForFinished();
}

// The open orders of the rounds, as a waiter sends them to the kitchen.
QCoro::Task<void> openSharedOrders(Terminal& t, SalesRepositoryImpl& sales) {
    // Numbers the orders from 1 to match the rounds. Order 7 gets two units of p08 at 2.00 and one
    // of p01 at 3.50; the offset of 5 keeps the two lines from naming the same product.
    for (int r = 1; r <= sharedOrders(t.options); ++r) {
        OpenOrderDraft order;
        order.businessId = kBusiness;
        order.tableName = QStringLiteral("Table %1").arg(r);
        order.tableNumber = r;
        order.userId = kManager;
        order.lines = {CartLine{productId(1 + r % kProducts), QString(), 2.0, 1 + r % 3},
                       CartLine{productId(1 + (r + 5) % kProducts), QString(), 3.5, 1}};
        co_await sales.createOpenOrder(order);
    }
}

// Builds a sale of one to three different products at their current prices, paid in full. It sums
// in whole hundredths and divides by 100 when filling the draft, so the parts and the lines come
// to the same total.
SaleDraft nextSale(Terminal& t) {
    auto* random = QRandomGenerator::global();
    SaleDraft draft;
    draft.businessId = kBusiness;
    draft.saleType = QStringLiteral("cash");
    draft.userId = clerkOf(t.options.name);
    QSet<int> picked;
    const int lines = 1 + random->bounded(3);
    qint64 total = 0;
    while (picked.size() < lines) {
        const int index = 1 + random->bounded(kProducts);
        if (picked.contains(index)) continue;
        picked.insert(index);
        // The cart takes the price the product has now.
        const qint64 price =
            t.value("SELECT price FROM products WHERE id = ?", {productId(index)}).toLongLong();
        const qint64 quantity = 1 + random->bounded(3);
        draft.lines.append(CartLine{productId(index), QString(), double(price) / 100.0, quantity});
        total += price * quantity;
    }
    if (random->bounded(3) == 0) {
        // About one sale in three is split. The card part is what the cash part leaves, so an odd
        // total loses nothing: 375 becomes 187 and 188.
        const qint64 cash = total / 2;
        draft.payments = {{QStringLiteral("Cash"), double(cash) / 100.0},
                          {QStringLiteral("Card"), double(total - cash) / 100.0}};
    } else {
        draft.payments = {{QStringLiteral("Cash"), double(total) / 100.0}};
    }
    return draft;
}

// A terminal's whole life: join the business, start the engine, then sell until the wanted count.
// The count is read from the store and not kept in memory, so a process killed and started again
// takes up where its predecessor stopped.
QCoro::Task<void> sellAll(Terminal& t, SalesRepositoryImpl& sales, KitchenRepositoryImpl& kitchen) {
    while (!t.joined()) {
        if (t.options.founder) {
            foundBusiness(t);
            co_await openSharedOrders(t, sales);
            break;
        }
        try {
            // May fail while the server is down or does not hold the business yet. The loop
            // ignores the reason and tries again after 300 ms, until the business row is there.
            co_await t.engine->restoreBusinessFromSyncCode(kCode);
        } catch (const std::exception&) {
        }
        if (!t.joined()) co_await QCoro::sleepFor(300ms);
    }
    ensureEditJournal(t);
    t.engine->start();
    if (t.options.founder) {
        // As a shop sets up before it sells: the new business reaches the
        // server, and has its one-time check against the server's copy,
        // while it is still small.
        const QString reconciled = CloudSyncRunSteps::snapshotReconciledKey(kBusiness);
        // At most 600 waits of 100 ms, a minute in all; after that selling begins even if the
        // check has not been noted.
        for (int waited = 0; waited < 600 && !t.preferences.getBool(reconciled).value_or(false); ++waited)
            co_await QCoro::sleepFor(100ms);
    }

    // Counts this clerk's sales alone, as those of other terminals arrive in the same table.
    int made = t.value("SELECT COUNT(*) FROM sales WHERE user_id = ?", {clerkOf(t.options.name)}).toInt();
    while (made < t.options.sales) {
        bool failed = false;
        try {
            const QFuture<QString> sold = sales.completeSale(nextSale(t));
            co_await sold;
        } catch (const std::exception& e) {
            // Reported, and the run fails on the count it ends with.
            std::fprintf(stderr, "sale failed: %s\n", e.what());
            failed = true;
        }
        // A co_await may not stand inside a catch block, so the flag carries the failure out to
        // where the pause can be awaited. The failed sale is not counted and another is made in
        // its place.
        if (failed) {
            co_await QCoro::sleepFor(1s);
            continue;
        }
        ++made;
        // Edits follow from the count, not the clock. A process killed between sale 50 and its
        // edit resumes with made at 50 and goes on to 51, so that edit is left out and not made
        // twice.
        if (made % t.options.editEvery == 0) editProduct(t, made);
        // Sale 10 starts round 1 and sale 20 round 2, so terminals agree on round numbers however
        // far apart they run. The zero test guards the modulus.
        if (t.options.sharedEvery > 0 && made % t.options.sharedEvery == 0)
            co_await sharedRound(t, sales, kitchen, made / t.options.sharedEvery);
        co_await QCoro::sleepFor(std::chrono::milliseconds(t.options.paceMs));
    }
    // Written once: a terminal started again after its last sale must not
    // move the time of that sale.
    QFile done(t.options.dir + QStringLiteral("/done"));
    // Run::exec takes the existence of this file as the sign that selling is over and its
    // modification time as the moment of the last sale.
    if (!done.exists() && done.open(QIODevice::WriteOnly)) done.write(QByteArray::number(made));
    // Stays up, syncing, until the run ends it.
}

int runTerminal(const TerminalOptions& options) {
    QDir().mkpath(options.dir);
    Terminal terminal(options);
    SalesRepositoryImpl sales(terminal.db(), false);
    KitchenRepositoryImpl kitchen(terminal.db());
    // The coroutine holds references to the three objects above. They stay alive because exec()
    // runs below in the same function and the process is ended from outside.
    auto selling = sellAll(terminal, sales, kitchen);
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------- run

struct RunOptions {
    int terminals = 2;
    int sales = 300;
    int serverKills = 5;
    int emptyRestarts = 1;
    int outages = 2;
    int terminalRestarts = 2;
    int editEvery = 50;
    int sharedEvery = 10;
    int paceMs = 30;
    bool plain = false;
    // In seconds after the last sale; exec goes on looking for about six times as long, to report
    // how late an overrun was.
    double convergeLimit = 10;
    QString dir;
};

void pause(std::chrono::milliseconds time) {
    // A nested event loop, so that process notices are still handled during the wait, which a
    // plain sleep would hold up.
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Port 0 makes the system choose. The probe gives the port up on return, and the run then uses the
// number for its whole length, because terminals receive the server's address at start and must
// find a restarted server there.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// What one store holds, as comparable lines per kind.
struct Holdings {
    // Keyed by table name, one '|'-joined text per row. readStore and readServer must build the
    // fields in the same order and units, as judge compares the texts and nothing finer.
    std::map<QString, QSet<QString>> lines;
    QSet<QString> saleIds;
    QHash<QString, QString> products; // id -> "name|price|updated_at"
    QHash<QString, qint64> stock;
    // Sum of the movements per product, which should equal the stock above. Filled from stores
    // alone; the server's holdings leave both empty.
    QHash<QString, qint64> movementSums;
    int doubledNumbers = 0;
    // Sales whose payment parts add up to more than the sale: paid on two
    // terminals at once. Both payments were taken and stay, as parts.
    int paidTwice = 0;
    // Closed sales whose paid amount is not the sum of their parts (nor
    // their final amount where the parts reach it), or whose balance is not
    // their final amount less that, never below 0.
    int partsDisagree = 0;
    QSet<QString> closedSales;
    QSet<QString> openSales;
    // Sales whose total is not what their items come to, or whose balance
    // is not what is left of the final amount once paid.
    int itemsDisagree = 0;
    // Refunded sales whose goods came back more than once.
    int refundedTwice = 0;
    // Rows over six tables that are not marked synced; the run does not count as converged while a
    // store has some.
    qint64 pending = 0;
    // False until the reading got to its end, so a missing file, a failed query or a silent server
    // cannot pass for an empty store.
    bool ok = false;
};

// The server gives amounts as decimals where stores keep whole hundredths. Rounding is needed:
// 1.15 times 100 comes to just under 115 in floating point, and plain truncation would give 114.
qint64 minor(const QJsonValue& value) {
    return qRound64(value.toDouble() * 100);
}

// One sale's status and money, in hundredths, parts being what its payment
// parts add up to.
void tallySale(Holdings& h, const QString& id, const QString& status, qint64 finalAmount, qint64 paid,
               qint64 balance, qint64 parts) {
    if (status != QLatin1String("closed")) {
        h.openSales.insert(id);
        return;
    }
    h.closedSales.insert(id);
    // With a final amount of 1000, parts of 2000 from two terminals and 1000 paid agree, with
    // balance 0. Parts of 800 require 800 paid and a balance of 200; 1000 paid would count as a
    // disagreement.
    const bool paidAsParts = paid == parts || (parts >= finalAmount && paid == finalAmount);
    if (!paidAsParts || balance != std::max<qint64>(0, finalAmount - paid)) ++h.partsDisagree;
}

// Reads a terminal's file from outside, possibly while its process is still writing, hence the
// read-only access. A reading may catch a store in the middle of its work; exec repeats it until
// the verdict shows no difference or time is up.
Holdings readStore(const QString& dir) {
    Holdings h;
    const QString path = dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite");
    if (!QFileInfo::exists(path)) return h;
    try {
        SqlConnection c(path, SqlConnection::Access::readOnly);
        const auto each = [&](const QString& sql, const auto& take) {
            for (const SqlRow& row : c.select(sql))
                take(row);
        };
        // The refund time is reduced to 0 or 1, and readServer does the same, so the comparison
        // asks whether a sale was refunded and not when.
        each("SELECT id, sale_number, final_amount, paid_amount, order_status, payment_status, refunded_at "
             "IS NOT NULL FROM sales",
             [&](const SqlRow& r) {
                 h.saleIds.insert(r.value(0).toString());
                 h.lines["sales"].insert(QStringList{r.value(0).toString(), r.value(1).toString(),
                                                     r.value(2).toString(), r.value(3).toString(),
                                                     r.value(4).toString(), r.value(5).toString(),
                                                     QString::number(r.value(6).toInt())}
                                             .join('|'));
             });
        each("SELECT id, sale_id, product_id, quantity, total, item_status FROM sale_items",
             [&](const SqlRow& r) {
                 h.lines["sale_items"].insert(QStringList{r.value(0).toString(), r.value(1).toString(),
                                                          r.value(2).toString(), r.value(3).toString(),
                                                          r.value(4).toString(), r.value(5).toString()}
                                                  .join('|'));
             });
        each("SELECT id, name, phone FROM customers", [&](const SqlRow& r) {
            h.lines["customers"].insert(
                QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()}.join('|'));
        });
        // TOTAL gives 0.0 where SUM would give null, so a sale without parts compares as 0.
        each("SELECT COUNT(*) FROM sales s WHERE (SELECT TOTAL(amount) FROM sale_payment_splits p WHERE "
             "p.sale_id = s.id) > s.final_amount",
             [&](const SqlRow& r) { h.paidTwice = r.value(0).toInt(); });
        each("SELECT id, order_status, final_amount, paid_amount, balance_amount, (SELECT TOTAL(amount) FROM "
             "sale_payment_splits p WHERE p.sale_id = s.id) FROM sales s",
             [&](const SqlRow& r) {
                 tallySale(h, r.value(0).toString(), r.value(1).toString(), r.value(2).toLongLong(),
                           r.value(3).toLongLong(), r.value(4).toLongLong(), qRound64(r.value(5).toDouble()));
             });
        // Sales without items are left out, as there is nothing to add up. A sale counts once even
        // when both its total and its balance are off.
        each("SELECT COUNT(*) FROM sales s WHERE EXISTS (SELECT 1 FROM sale_items i WHERE i.sale_id = s.id) "
             "AND (s.total_amount <> (SELECT TOTAL(total) FROM sale_items i WHERE i.sale_id = s.id) OR "
             "s.balance_amount <> MAX(0, s.final_amount - s.paid_amount))",
             [&](const SqlRow& r) { h.itemsDisagree = r.value(0).toInt(); });
        // Refund movements are matched by the sale number in their note. A sale with two items may
        // have two of them; a third means its goods were put back more than once.
        each("SELECT COUNT(*) FROM sales s WHERE s.refunded_at IS NOT NULL AND (SELECT COUNT(*) FROM "
             "stock_adjustments a WHERE a.reason_code = 'sale_refund' AND a.note = 'Refund sale #' || "
             "s.sale_number) > (SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id)",
             [&](const SqlRow& r) { h.refundedTwice = r.value(0).toInt(); });
        each("SELECT id, sale_id, method_name, amount FROM sale_payment_splits", [&](const SqlRow& r) {
            h.lines["sale_payment_splits"].insert(QStringList{r.value(0).toString(), r.value(1).toString(),
                                                              r.value(2).toString(), r.value(3).toString()}
                                                      .join('|'));
        });
        each("SELECT id, product_id, quantity_delta FROM stock_adjustments", [&](const SqlRow& r) {
            h.lines["stock_adjustments"].insert(
                QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()}.join('|'));
            // Opening stock counts here as a movement too, so the sum should reach the product's
            // stock_qty and not merely the change since the start.
            h.movementSums[r.value(1).toString()] += r.value(2).toLongLong();
        });
        each("SELECT id, name, price, updated_at, stock_qty FROM products", [&](const SqlRow& r) {
            const QString line =
                QStringList{r.value(1).toString(), r.value(2).toString(), r.value(3).toString()}.join('|');
            h.products.insert(r.value(0).toString(), line);
            h.lines["products"].insert(r.value(0).toString() + '|' + line);
            h.stock.insert(r.value(0).toString(), r.value(4).toLongLong());
        });
        // Numbers 7, 7 and 8 give 3 - 2 = 1: what is counted is the surplus rows, not the numbers
        // shared.
        each("SELECT COUNT(*) - COUNT(DISTINCT sale_number) FROM sales",
             [&](const SqlRow& r) { h.doubledNumbers = r.value(0).toInt(); });
        const QString pendingSql =
            QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE sync_status <> 'synced')");
        qint64 pending = 0;
        for (const QString table :
             {"sales", "sale_items", "sale_payment_splits", "stock_adjustments", "products", "customers"})
            each(pendingSql.arg(table), [&](const SqlRow& r) { pending += r.value(0).toLongLong(); });
        h.pending = pending;
        h.ok = true;
    } catch (const std::exception&) {
        h.ok = false;
    }
    return h;
}

// The server's export of the business (query: after the path, may be empty);
// nothing when it does not answer.
std::optional<QJsonObject> readExport(QNetworkAccessManager& network, quint16 port, const QString& query) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/export_business.php%2").arg(port).arg(query)));
    request.setRawHeader("X-Quorvane-Sync-Code", kCode.toUtf8());
    // Qt ends a request that stands still for 30 seconds, so a server that never answers cannot
    // keep the loop below running for good.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion waits for the event loop, which does not run again in this function, so the reply
    // can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    // An answer that is not JSON becomes an empty object, which readServer sees as a server
    // without rows and not as silence.
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Works out from the exported JSON what readStore gets by SQL, in the same line formats. Stock,
// summed movements and pending stay at their defaults, since those are checked for terminals
// alone.
Holdings readServer(QNetworkAccessManager& network, quint16 port) {
    Holdings h;
    const std::optional<QJsonObject> exported = readExport(network, port, QString());
    if (!exported) return h;
    const QJsonObject tables = exported->value("tables").toObject();
    const auto rows = [&](const char* table) { return tables.value(QLatin1String(table)).toArray(); };
    QHash<QString, int> numbers;
    for (const QJsonValue& v : rows("sales")) {
        const QJsonObject r = v.toObject();
        h.saleIds.insert(r.value("id").toString());
        ++numbers[r.value("sale_number").toString()];
        const QJsonValue refunded = r.value("refunded_at");
        h.lines["sales"].insert(QStringList{
            r.value("id").toString(), r.value("sale_number").toString(),
            QString::number(minor(r.value("final_amount"))), QString::number(minor(r.value("paid_amount"))),
            r.value("order_status").toString(), r.value("payment_status").toString(),
            QString::number(refunded.isNull() || refunded.isUndefined() ? 0 : 1)}
                                    .join('|'));
    }
    QHash<QString, qint64> finals;
    QHash<QString, qint64> paidAmounts;
    QHash<QString, qint64> paid;
    for (const QJsonValue& v : rows("sales")) {
        finals.insert(v.toObject().value("id").toString(), minor(v.toObject().value("final_amount")));
        paidAmounts.insert(v.toObject().value("id").toString(), minor(v.toObject().value("paid_amount")));
    }
    for (const QJsonValue& v : rows("sale_payment_splits"))
        paid[v.toObject().value("sale_id").toString()] += minor(v.toObject().value("amount"));
    // Sales without parts do not appear in this map and so cannot count as paid twice.
    for (auto it = paid.cbegin(); it != paid.cend(); ++it)
        if (it.value() > finals.value(it.key())) ++h.paidTwice;
    for (const QJsonValue& v : rows("sales")) {
        const QJsonObject r = v.toObject();
        const QString id = r.value("id").toString();
        tallySale(h, id, r.value("order_status").toString(), finals.value(id), paidAmounts.value(id),
                  minor(r.value("balance_amount")), paid.value(id));
    }
    QHash<QString, qint64> itemSums;
    for (const QJsonValue& v : rows("sale_items"))
        itemSums[v.toObject().value("sale_id").toString()] += minor(v.toObject().value("total"));
    for (const QJsonValue& v : rows("sales")) {
        const QJsonObject r = v.toObject();
        const QString id = r.value("id").toString();
        if (!itemSums.contains(id)) continue;
        const qint64 left = std::max<qint64>(0, finals.value(id) - paidAmounts.value(id));
        if (minor(r.value("total_amount")) != itemSums.value(id) || minor(r.value("balance_amount")) != left)
            ++h.itemsDisagree;
    }
    for (const QJsonValue& v : rows("customers")) {
        const QJsonObject r = v.toObject();
        h.lines["customers"].insert(
            QStringList{r.value("id").toString(), r.value("name").toString(), r.value("phone").toString()}
                .join('|'));
    }
    // Three sales under one number add 2, the same surplus the store's query counts.
    for (int count : std::as_const(numbers))
        h.doubledNumbers += count - 1;
    for (const QJsonValue& v : rows("sale_items")) {
        const QJsonObject r = v.toObject();
        h.lines["sale_items"].insert(QStringList{
            r.value("id").toString(), r.value("sale_id").toString(), r.value("product_id").toString(),
            QString::number(qint64(r.value("quantity").toDouble())), QString::number(minor(r.value("total"))),
            r.value("item_status").toString()}
                                         .join('|'));
    }
    for (const QJsonValue& v : rows("sale_payment_splits")) {
        const QJsonObject r = v.toObject();
        h.lines["sale_payment_splits"].insert(
            QStringList{r.value("id").toString(), r.value("sale_id").toString(),
                        r.value("method_name").toString(), QString::number(minor(r.value("amount")))}
                .join('|'));
    }
    for (const QJsonValue& v : rows("stock_adjustments")) {
        const QJsonObject r = v.toObject();
        h.lines["stock_adjustments"].insert(
            QStringList{r.value("id").toString(), r.value("product_id").toString(),
                        QString::number(qint64(r.value("quantity_delta").toDouble()))}
                .join('|'));
    }
    for (const QJsonValue& v : rows("products")) {
        const QJsonObject r = v.toObject();
        // This text is also compared with the edit journal, so its order of name, price and time
        // must match the one lastEdits builds.
        const QString line = QStringList{r.value("name").toString(), QString::number(minor(r.value("price"))),
                                         QString::number(qint64(r.value("updated_at").toDouble()))}
                                 .join('|');
        h.products.insert(r.value("id").toString(), line);
        h.lines["products"].insert(r.value("id").toString() + '|' + line);
    }
    h.ok = true;
    return h;
}

// The server's latest cursor for the business, -1 when it does not answer.
qint64 serverCursor(QNetworkAccessManager& network, quint16 port) {
    const std::optional<QJsonObject> meta = readExport(network, port, QStringLiteral("?mode=meta"));
    if (!meta) return -1;
    // An answer without a numeric cursor also gives -1. exec takes a negative cursor as no proof
    // that nothing changed.
    const QJsonValue cursor = meta->value("server_cursor");
    return cursor.isDouble() ? qint64(cursor.toDouble()) : -1;
}

// The edits each product may end with: those of its latest second, from
// both terminals' journals (the server takes the later of one second).
QHash<QString, QSet<QString>> lastEdits(const QStringList& dirs, const Holdings& founder) {
    QHash<QString, qint64> latest;
    QHash<QString, QSet<QString>> allowed;
    for (const QString& dir : dirs) {
        try {
            SqlConnection c(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite"),
                            SqlConnection::Access::readOnly);
            for (const SqlRow& r : c.select("SELECT product_id, name, price, updated_at FROM soak_edits "
                                            "WHERE table_name = 'products'")) {
                const QString id = r.value(0).toString();
                const qint64 at = r.value(3).toLongLong();
                const QString line =
                    QStringList{r.value(1).toString(), r.value(2).toString(), QString::number(at)}.join('|');
                // Journal times 100, 105 and 105 leave the two edits of 105: a later time starts
                // the set anew, an equal one adds to it. Two terminals can edit in the same
                // second, and either result is then accepted.
                if (!latest.contains(id) || at > latest[id]) {
                    latest[id] = at;
                    allowed[id] = {line};
                } else if (at == latest[id]) {
                    allowed[id].insert(line);
                }
            }
        } catch (const std::exception&) {
        }
    }
    // A product without an edit in the journals takes the value in the founder's store as the one
    // allowed.
    for (auto it = founder.products.cbegin(); it != founder.products.cend(); ++it) {
        if (!allowed.contains(it.key())) allowed[it.key()] = {it.value()};
    }
    return allowed;
}

// The values each customer may end with: any terminal's edit of it, or the
// first one when nobody edited it. Customers carry no time of change.
QHash<QString, QSet<QString>> customerEdits(const QStringList& dirs, const Holdings& founder) {
    QHash<QString, QSet<QString>> allowed;
    for (const QString& dir : dirs) {
        try {
            SqlConnection c(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite"),
                            SqlConnection::Access::readOnly);
            for (const SqlRow& r :
                 c.select("SELECT product_id, name FROM soak_edits WHERE table_name = 'customers'"))
                allowed[r.value(0).toString()].insert(r.value(1).toString());
        } catch (const std::exception&) {
        }
    }
    // The map has no entry when the store held no customers or could not be read, and at() would
    // throw then.
    if (founder.lines.count("customers")) {
        for (const QString& line : founder.lines.at("customers")) {
            // "c1|Customer 1|000" splits into "c1" and "Customer 1|000", the form the journal
            // keeps.
            const QString id = line.section('|', 0, 0);
            if (!allowed.contains(id)) allowed[id] = {line.section('|', 1)};
        }
    }
    return allowed;
}

// The orders the terminals closed, from their journals.
QSet<QString> closedByTerminals(const QStringList& dirs) {
    QSet<QString> closed;
    for (const QString& dir : dirs) {
        try {
            SqlConnection c(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite"),
                            SqlConnection::Access::readOnly);
            // sharedRound notes an order here after its close succeeded, so judge can hold the
            // stores to it even if none shows the order as closed any more.
            for (const SqlRow& r : c.select("SELECT product_id FROM soak_edits WHERE table_name = 'sales'"))
                closed.insert(r.value(0).toString());
        } catch (const std::exception&) {
        }
    }
    return closed;
}

// exec accepts the stores when the three counts are zero. The notes explain them for the printed
// report and may also tell of sales paid twice, which add to no count.
struct Verdict {
    int lost = 0;
    int doubled = 0;
    int mismatched = 0;
    QStringList notes;
};

// Compares the terminals with one another and with the server. The first terminal serves as the
// reference, so the list must not be empty. closed comes by value because sales found closed in
// one of the stores are added to it here.
Verdict judge(const QList<Holdings>& terminals, const Holdings& server,
              const QHash<QString, QSet<QString>>& allowed, const QHash<QString, QSet<QString>>& customers,
              const QSet<QString>& made, QSet<QString> closed) {
    Verdict v;
    QList<const Holdings*> all;
    for (const Holdings& h : terminals)
        all << &h;
    all << &server;
    for (const Holdings* h : std::as_const(all)) {
        if (!h->ok) {
            v.mismatched = 1;
            v.notes << QStringLiteral("a store could not be read");
            return v;
        }
    }
    const Holdings& a = terminals.first();
    const auto nameOf = [&](const Holdings* h) {
        // The distance from the first element gives the letter, so the second terminal is "B".
        // This works because the pointers lead into the terminals list itself and not to copies.
        return h == &server ? QStringLiteral("the server")
                            : QString(QChar('A' + int(h - &terminals.first())));
    };
    // A sale missing from two stores counts once, as it is the sale that is lost.
    for (const QString& id : made) {
        if (std::any_of(all.begin(), all.end(), [&](const Holdings* h) { return !h->saleIds.contains(id); }))
            ++v.lost;
    }
    // Has to be complete before the next loop, which looks for sales open in one store and closed
    // in another, whichever of them comes first.
    for (const Holdings* h : std::as_const(all))
        closed += h->closedSales;
    for (const Holdings* h : std::as_const(all)) {
        // A sale closed anywhere is never open again.
        const int reopened = int(QSet<QString>(h->openSales).intersect(closed).size());
        v.mismatched += reopened;
        if (reopened > 0)
            v.notes
                << QStringLiteral("%1 sales closed elsewhere are open on %2").arg(reopened).arg(nameOf(h));
        v.doubled += h->doubledNumbers + h->refundedTwice;
        v.mismatched += h->partsDisagree + h->itemsDisagree;
        if (h->itemsDisagree > 0)
            v.notes << QStringLiteral("%1 sales whose figures are not those of their items on %2")
                           .arg(h->itemsDisagree)
                           .arg(nameOf(h));
        if (h->partsDisagree > 0)
            v.notes << QStringLiteral("%1 closed sales whose paid amount or balance is not that of their "
                                      "parts on %2")
                           .arg(h->partsDisagree)
                           .arg(nameOf(h));
        if (h->refundedTwice > 0)
            v.notes << QStringLiteral("%1 sales refunded twice on %2").arg(h->refundedTwice).arg(nameOf(h));
        // Two real payments are something to report, not an error of syncing, so this adds a note
        // and no count.
        if (h->paidTwice > 0)
            v.notes << QStringLiteral("%1 sales paid on two terminals at once, both payments kept, on %2")
                           .arg(h->paidTwice)
                           .arg(nameOf(h));
        // Sales nobody made: copies under new ids would show here.
        for (const QString& id : h->saleIds)
            if (!made.contains(id)) ++v.doubled;
    }
    for (const auto& [kind, lines] : a.lines) {
        for (const Holdings* other : std::as_const(all)) {
            if (other == &a) continue;
            // A kind the other store lacks is an empty set, so A's rows for it all count as
            // differing. The conditional makes a temporary copy that lives as long as the
            // reference.
            const QSet<QString>& theirs = other->lines.count(kind) ? other->lines.at(kind) : QSet<QString>();
            // Differences are counted in both directions, so one row with a changed field counts
            // as 2: A's text is missing there and theirs is missing here.
            const int differ = int((lines - theirs).size() + (theirs - lines).size());
            if (differ > 0) {
                v.mismatched += differ;
                v.notes << QStringLiteral("%1: %2 lines differ between A and %3")
                               .arg(kind)
                               .arg(differ)
                               .arg(nameOf(other));
            }
        }
    }
    for (auto it = a.products.cbegin(); it != a.products.cend(); ++it) {
        // Checked for A alone, since the line comparison above already shows where another store's
        // product departs from A's.
        if (!allowed.value(it.key()).contains(it.value())) {
            ++v.mismatched;
            v.notes << QStringLiteral("%1 ends as %2, not as last edited").arg(it.key(), it.value());
        }
        for (const Holdings& h : terminals) {
            // Stock must equal the terminal's own movements and also A's stock. The first catches
            // a total that drifted from its movements, the second a movement that did not arrive.
            if (h.stock.value(it.key()) != h.movementSums.value(it.key()) ||
                h.stock.value(it.key()) != a.stock.value(it.key())) {
                ++v.mismatched;
                v.notes << QStringLiteral("stock of %1 differs on %2").arg(it.key()).arg(nameOf(&h));
            }
        }
    }
    if (a.lines.count("customers")) {
        for (const QString& line : a.lines.at("customers")) {
            const QString id = line.section('|', 0, 0);
            // Name and phone must come from one edit: a mix of two edits is in no journal and is
            // counted here.
            if (!customers.value(id).contains(line.section('|', 1))) {
                ++v.mismatched;
                v.notes << QStringLiteral("%1 ends as %2, an edit nobody made").arg(id, line.section('|', 1));
            }
        }
    }
    return v;
}

// Counts and sums of what a store holds, its products as they are and what
// it still has to send: equal on both terminals once they agree. Nothing
// when it cannot be read.
std::optional<QString> summaryOf(const QString& dir) {
    try {
        SqlConnection c(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite"),
                        SqlConnection::Access::readOnly);
        // One statement sees one state of the file. Rows are ordered by id before group_concat, so
        // equal stores give equal text, and COALESCE keeps a customer without a phone, whose
        // joined text would otherwise be null and drop out.
        const QList<SqlRow> rows = c.select(
            "SELECT (SELECT COUNT(*) || '/' || TOTAL(final_amount) || '/' || TOTAL(order_status = 'closed') "
            "|| "
            "'/' || COUNT(refunded_at) FROM sales), "
            "(SELECT COUNT(*) || '/' || TOTAL(total) || '/' || group_concat(item_status, '') FROM (SELECT * "
            "FROM "
            "sale_items ORDER BY id)), "
            "(SELECT COUNT(*) || '/' || TOTAL(amount) FROM sale_payment_splits), "
            "(SELECT COUNT(*) || '/' || TOTAL(quantity_delta) FROM stock_adjustments), "
            "(SELECT group_concat(p, ',') FROM (SELECT id || ':' || name || ':' || price || ':' || "
            "updated_at || "
            "':' || stock_qty AS p FROM products ORDER BY id)), "
            "(SELECT group_concat(p, ',') FROM (SELECT id || ':' || name || ':' || COALESCE(phone, '') AS p "
            "FROM customers ORDER BY id)), "
            "(SELECT COUNT(*) FROM sales WHERE sync_status <> 'synced') + (SELECT COUNT(*) FROM sale_items "
            "WHERE sync_status <> 'synced') + (SELECT COUNT(*) FROM sale_payment_splits WHERE sync_status <> "
            "'synced') + (SELECT COUNT(*) FROM stock_adjustments WHERE sync_status <> 'synced') + (SELECT "
            "COUNT(*) FROM products WHERE sync_status <> 'synced') + (SELECT COUNT(*) FROM customers WHERE "
            "sync_status <> 'synced')");
        constexpr int kParts = 6;
        // Columns 0 to 5 make up the text and column 6 counts rows still to be sent. While that is
        // not 0 there is no summary, as the agreement could not last.
        if (rows.isEmpty() || rows.first().value(kParts).toLongLong() != 0) return std::nullopt;
        QStringList parts;
        for (int i = 0; i < kParts; ++i)
            parts << rows.first().value(i).toString();
        return parts.join('|');
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The sales a terminal's clerk made, or (clerk false) those of that user id.
QSet<QString> salesMadeBy(const QString& dir, const QString& terminal, bool clerk = true) {
    QSet<QString> ids;
    try {
        SqlConnection c(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite"),
                        SqlConnection::Access::readOnly);
        // For the manager the id is used as it stands; the shared orders carry it instead of a
        // clerk's.
        for (const SqlRow& r :
             c.select("SELECT id FROM sales WHERE user_id = ?", {clerk ? clerkOf(terminal) : terminal}))
            ids.insert(r.value(0).toString());
    } catch (const std::exception&) {
    }
    return ids;
}

// What became of the rows every terminal changed, as one store holds them.
QString sharedFigures(const QString& dir) {
    try {
        SqlConnection c(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite"),
                        SqlConnection::Access::readOnly);
        const QList<SqlRow> rows = c.select(
            "SELECT COUNT(*), TOTAL(order_status = 'closed'), COUNT(refunded_at), (SELECT COUNT(*) FROM "
            "sale_items i JOIN sales o ON o.id = i.sale_id WHERE o.user_id = ? AND i.item_status <> 'new') "
            ", TOTAL(order_status = 'closed' AND balance_amount > 0), (SELECT COUNT(*) FROM "
            "sale_payment_splits p JOIN sales o ON o.id = p.sale_id WHERE o.user_id = ? AND p.method_name = "
            "'Card') FROM sales WHERE user_id = ?",
            {kManager, kManager, kManager});
        if (rows.isEmpty()) return {};
        const SqlRow& r = rows.first();
        // arg() replaces the lowest number left, so the values follow the order of the columns and
        // not that of the text: the fifth column fills %5, although it is printed third.
        return QStringLiteral("%1 open orders, %2 closed (%5 owing what was added while they closed), %6 "
                              "balances collected, %3 refunded, %4 kitchen items moved on")
            .arg(r.value(0).toInt())
            .arg(r.value(1).toInt())
            .arg(r.value(2).toInt())
            .arg(r.value(3).toInt())
            .arg(r.value(4).toInt())
            .arg(r.value(5).toInt());
    } catch (const std::exception&) {
        return QStringLiteral("unreadable");
    }
}

qint64 storeSize(const QString& dir) {
    qint64 size = 0;
    for (const QString suffix : {"", "-wal"})
        size +=
            QFileInfo(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite") + suffix).size();
    return size;
}

// Runs the trial: it starts the server and the terminals as processes, kills and freezes them
// while they sell, and then waits until the stores agree. It takes no part in the syncing and
// judges by the store files and the server's export.
class Run {
public:
    explicit Run(RunOptions o)
        : m_options(std::move(o))
        , m_port(freePort())
        , m_bin(QCoreApplication::applicationDirPath()) {}

    // Goes through start, selling under chaos, agreement and report in that order. The result is 0
    // when the run held, 2 when the server did not come up at the start and 1 for the rest:
    // selling not finished, agreement missing or late, or a terminal with the wrong number of
    // sales.
    int exec() {
        for (int i = 0; i < m_options.terminals; ++i)
            m_names << QString(QChar('A' + i));
        const QString sharing = m_options.sharedEvery > 0
                                    ? QStringLiteral("shared orders, kitchen items, refunds and customers "
                                                     "changed every %1 sales")
                                          .arg(m_options.sharedEvery)
                                    : QStringLiteral("no shared orders, kitchen items, refunds or customers");
        std::printf(
            "sync soak: %d terminals against the %s server, %d sales each, server killed %d times (%d "
            "of them empty) and frozen %d times, each terminal killed %d times, the same products "
            "edited every %d sales, %s, in %s\n",
            m_options.terminals, m_options.plain ? "plain" : "store", m_options.sales,
            m_options.serverKills + m_options.emptyRestarts, m_options.emptyRestarts, m_options.outages,
            m_options.terminalRestarts, m_options.editEvery, qPrintable(sharing), qPrintable(m_options.dir));
        std::fflush(stdout);
        if (!startServer()) return 2;
        for (const QString& name : std::as_const(m_names))
            startTerminal(name);

        planChaos();
        QElapsedTimer clock;
        clock.start();
        std::optional<qint64> allSold;
        // 300 sales at 30 ms give 180 seconds plus the fixed 300, so 8 minutes. The factor of 20
        // leaves room for kills, restarts and slow selling.
        const qint64 giveUpAt = qint64(m_options.sales) * std::max(m_options.paceMs, 1) * 20 + 300'000;
        while (!allSold && clock.elapsed() < giveUpAt) {
            // act() blocks for its own pauses, so several events may be due by the time it
            // returns; they are then carried out one after another.
            while (!m_events.isEmpty() && m_events.first().at <= clock.elapsed())
                act(m_events.takeFirst());
            // The done files survive kills, so a terminal that is down at this moment after
            // finishing still counts.
            if (std::all_of(m_names.begin(), m_names.end(),
                            [&](const QString& n) { return QFile::exists(dirOf(n) + "/done"); })) {
                // The last change: the latest of the terminals' last ones.
                qint64 last = 0;
                for (const QString& n : std::as_const(m_names))
                    last = std::max(last, QFileInfo(dirOf(n) + "/done").lastModified().toMSecsSinceEpoch());
                allSold = last;
            }
            pause(50ms);
        }
        // Whatever chaos is left comes after the selling; the servers and
        // terminals it kills must be up again for the end.
        m_events.clear();
        if (!allSold) {
            std::printf("the terminals did not finish selling\n");
            stopAll();
            return 1;
        }

        QNetworkAccessManager network;
        // What should exist: the shared orders, which the founder alone creates, and each clerk's
        // sales from that clerk's own store, so a sale that never left its terminal is missed
        // elsewhere and counted as lost.
        QSet<QString> made = salesMadeBy(dirOf("A"), kManager, false);
        for (const QString& n : std::as_const(m_names))
            made += salesMadeBy(dirOf(n), n);
        const auto agreeing = [&](const QString& summary) {
            // A is skipped, as the summary passed in is its own. A store that cannot be read or
            // still has rows to send gives no summary and so does not agree.
            return std::all_of(m_names.begin() + 1, m_names.end(),
                               [&](const QString& n) { return summaryOf(dirOf(n)) == summary; });
        };
        const auto readAll = [&] {
            QList<Holdings> stores;
            for (const QString& n : std::as_const(m_names))
                stores << readStore(dirOf(n));
            return stores;
        };
        const auto judgeAll = [&](const QList<Holdings>& stores, const Holdings& server) {
            QStringList dirs;
            for (const QString& n : std::as_const(m_names))
                dirs << dirOf(n);
            return judge(stores, server, lastEdits(dirs, stores.first()), customerEdits(dirs, stores.first()),
                         made, closedByTerminals(dirs));
        };
        Verdict verdict;
        std::optional<double> converged;
        // A limit of 10 seconds allows 60 seconds of looking; limits below 1 are raised to 1 here.
        const qint64 limitMs = qint64(std::max(m_options.convergeLimit, 1.0) * 1000) * 6;
        // Reading three large stores in full takes seconds: a cheap look says
        // when the terminals agree, and the full reading then confirms it.
        // What was agreed on must still stand after the full reading, the
        // server's cursor included, or the time of agreeing does not count.
        std::optional<qint64> agreedAt;
        std::optional<QString> agreed;
        qint64 agreedCursor = -1;
        bool judged = false;
        for (;;) {
            // Taken before the stores are read, so the time the reading takes is not added to the
            // figure that is reported.
            const qint64 since = QDateTime::currentMSecsSinceEpoch() - *allSold;
            if (since > limitMs) break;
            if (!agreedAt) {
                agreed = summaryOf(dirOf("A"));
                if (!agreed || !agreeing(*agreed)) {
                    pause(50ms);
                    continue;
                }
                agreedAt = since;
                agreedCursor = serverCursor(network, m_port);
            }
            const QList<Holdings> stores = readAll();
            const Holdings server = readServer(network, m_port);
            verdict = judgeAll(stores, server);
            judged = true;
            if (verdict.lost == 0 && verdict.doubled == 0 && verdict.mismatched == 0 &&
                std::all_of(stores.begin(), stores.end(), [](const Holdings& h) { return h.pending == 0; })) {
                // A changed cursor or summary means that syncing was still going on, and then the
                // present moment is taken as the time of agreement and not the earlier one. A
                // cursor of -1 counts as changed too.
                const bool stood = agreedCursor >= 0 && serverCursor(network, m_port) == agreedCursor &&
                                   summaryOf(dirOf("A")) == agreed && agreeing(*agreed);
                converged =
                    double(stood ? *agreedAt : QDateTime::currentMSecsSinceEpoch() - *allSold) / 1000.0;
                break;
            }
            // Back to the cheap look: an agreement the full reading did not bear out must be found
            // anew, with a new time.
            agreedAt.reset();
            pause(200ms);
        }
        if (!converged && !judged) {
            // They never agreed: the full reading says how they differ.
            verdict = judgeAll(readAll(), readServer(network, m_port));
        }
        QStringList madeEach;
        QStringList killsEach;
        int madeAll = 0;
        bool allMade = true;
        for (const QString& n : std::as_const(m_names)) {
            // Counted in the terminal's own store and compared for equality with the wanted count,
            // so one sale too many fails the run as well as one too few.
            const int count = int(salesMadeBy(dirOf(n), n).size());
            madeAll += count;
            allMade = allMade && count == m_options.sales;
            madeEach << QStringLiteral("%1 %2").arg(n).arg(count);
            killsEach << QStringLiteral("%1 %2").arg(n).arg(m_terminalKills.value(n));
        }
        const QString shared = sharedFigures(dirOf("A"));
        QStringList sizes;
        for (const QString& n : std::as_const(m_names))
            sizes << QStringLiteral("%1 %2 KiB").arg(n).arg(storeSize(dirOf(n)) / 1024);
        stopAll();

        std::printf("made: %d sales (%s)\n", madeAll, qPrintable(madeEach.join(", ")));
        std::printf("shared rows: %s\n", qPrintable(shared));
        // Counts of what was done, which can be lower than the plan printed at the start, as chaos
        // left over when selling ends is dropped.
        std::printf("server kills: %d kept, %d empty; server frozen: %d; terminal kills: %s\n", m_killsKept,
                    m_killsEmpty, m_outages, qPrintable(killsEach.join(", ")));
        std::printf("store sizes: %s\n", qPrintable(sizes.join(", ")));
        std::printf("lost: %d\nduplicated: %d\nmismatched: %d\n", verdict.lost, verdict.doubled,
                    verdict.mismatched);
        for (const QString& note : std::as_const(verdict.notes).mid(0, 20))
            std::printf("  %s\n", qPrintable(note));
        if (converged)
            std::printf("converged %.1f s after the last sale\n", *converged);
        else
            std::printf("not converged %.0f s after the last sale\n", double(limitMs) / 1000.0);
        std::fflush(stdout);
        // converged is set only after a verdict with its counts at 0, so these need no second test
        // here.
        const bool held = converged && *converged <= m_options.convergeLimit && allMade;
        return held ? 0 : 1;
    }

private:
    enum class Act { killServer, emptyServer, freezeServer, killTerminal };
    struct Event {
        qint64 at = 0;
        Act what = Act::killServer;
        QString terminal{};
    };

    QString dirOf(const QString& name) const { return m_options.dir + '/' + name; }
    QString statePath() const { return m_options.dir + QStringLiteral("/server-state.json"); }

    bool startServer() {
        // Assigning destroys the previous process object, which is why act() kills the server and
        // waits for its end first.
        m_server = std::make_unique<QProcess>();
        m_server->setProgram(m_bin + QStringLiteral("/fake_cloud_server"));
        // Port and state file are the same at each start, so a restarted server is found at the
        // old address and can take up its data.
        QStringList arguments{"--port", QString::number(m_port), "--state", statePath()};
        if (m_options.plain) arguments << "--plain";
        m_server->setArguments(arguments);
        m_server->setStandardOutputFile(m_options.dir + QStringLiteral("/server.log"), QIODevice::Append);
        m_server->setStandardErrorFile(m_options.dir + QStringLiteral("/server.err"), QIODevice::Append);
        m_server->start();
        QElapsedTimer waited;
        waited.start();
        // Gives up after 20 seconds, or at once when the process has ended. The pause lets Qt
        // handle the events that report such an end.
        while (waited.elapsed() < 20'000) {
            if (listening(m_port)) return true;
            if (m_server->state() == QProcess::NotRunning) break;
            pause(50ms);
        }
        std::printf("the fake server did not start (%s)\n", qPrintable(m_server->program()));
        return false;
    }

    void startTerminal(const QString& name) {
        auto process = std::make_unique<QProcess>();
        // The same executable in its terminal mode. Since the folder is the same as before, a
        // restarted terminal finds its store, preferences and logs.
        process->setProgram(QCoreApplication::applicationFilePath());
        QStringList arguments{"terminal",
                              "--dir",
                              dirOf(name),
                              "--name",
                              name,
                              "--url",
                              QStringLiteral("http://127.0.0.1:%1").arg(m_port),
                              "--sales",
                              QString::number(m_options.sales),
                              "--edit-every",
                              QString::number(m_options.editEvery),
                              "--shared-every",
                              QString::number(m_options.sharedEvery),
                              "--pace-ms",
                              QString::number(m_options.paceMs)};
        // Passed at restarts too; a founder that finds its business in the store does not create
        // it again.
        if (name == QLatin1String("A")) arguments << "--founder";
        process->setArguments(arguments);
        QDir().mkpath(dirOf(name));
        process->setStandardOutputFile(dirOf(name) + "/out.log", QIODevice::Append);
        process->setStandardErrorFile(dirOf(name) + "/err.log", QIODevice::Append);
        process->start();
        process->waitForStarted();
        m_terminals[name] = std::move(process);
    }

    static void kill9(QProcess& process) {
        process.kill(); // SIGKILL
        // kill() merely sends the signal. Waiting for the end keeps a successor from being started
        // while the old process may still hold the port or the database.
        process.waitForFinished(10'000);
    }

    void planChaos() {
        // Spread over the time the selling should take.
        const qint64 span = qint64(m_options.sales) * std::max(m_options.paceMs, 1) + 2000;
        auto* random = QRandomGenerator::global();
        const auto at = [&] { return qint64(span * 0.05) + qint64(random->bounded(int(span * 0.85))); };
        for (int i = 0; i < m_options.serverKills; ++i)
            m_events.append({at(), Act::killServer});
        for (int i = 0; i < m_options.emptyRestarts; ++i)
            m_events.append({at(), Act::emptyServer});
        for (int i = 0; i < m_options.outages; ++i)
            m_events.append({at(), Act::freezeServer});
        for (int i = 0; i < m_options.terminalRestarts; ++i) {
            for (const QString& n : std::as_const(m_names))
                m_events.append({at(), Act::killTerminal, n});
        }
        // exec takes events from the front and stops at the first that is not due, so they must be
        // in order of time.
        std::sort(m_events.begin(), m_events.end(),
                  [](const Event& x, const Event& y) { return x.at < y.at; });
    }

    void act(const Event& event) {
        auto* random = QRandomGenerator::global();
        const Act what = event.what;
        switch (what) {
        case Act::freezeServer: {
            // Up but answering nothing: requests and sockets hang until it thaws.
            const qint64 pid = m_server->processId();
            // processId() is 0 when the server is not running, and a signal to pid 0 would go to
            // this program's own process group.
            if (pid <= 0) break;
            ::kill(pid_t(pid), SIGSTOP);
            // From 1 to just under 4 seconds. The run starts no other event meanwhile, but the
            // terminals go on in their own processes.
            pause(std::chrono::milliseconds(1000 + random->bounded(3000)));
            ::kill(pid_t(pid), SIGCONT);
            ++m_outages;
            break;
        }
        case Act::killServer:
        case Act::emptyServer:
            kill9(*m_server);
            pause(std::chrono::milliseconds(random->bounded(400)));
            if (what == Act::emptyServer) {
                // The snapshot, its journal and a temporary file all go, as a server that found
                // one of them could get back what it is meant to have lost.
                for (const QString suffix : {"", ".log", ".tmp"})
                    QFile::remove(statePath() + suffix);
                ++m_killsEmpty;
            } else {
                ++m_killsKept;
            }
            startServer();
            break;
        case Act::killTerminal: {
            const QString& name = event.terminal;
            kill9(*m_terminals[name]);
            ++m_terminalKills[name];
            pause(std::chrono::milliseconds(100 + random->bounded(400)));
            startTerminal(name);
            break;
        }
        }
    }

    void stopAll() {
        for (auto& [name, process] : m_terminals)
            kill9(*process);
        if (m_server) kill9(*m_server);
    }

    RunOptions m_options;
    quint16 m_port;
    QString m_bin;
    std::unique_ptr<QProcess> m_server;
    std::map<QString, std::unique_ptr<QProcess>> m_terminals;
    QStringList m_names;
    QList<Event> m_events;
    int m_outages = 0;
    int m_killsKept = 0;
    int m_killsEmpty = 0;
    QHash<QString, int> m_terminalKills;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Terminals and the fake cloud server, killed and started again");
    parser.addHelpOption();
    parser.addPositionalArgument("mode", "run (the whole trial) or terminal (one terminal of it)");
    const QCommandLineOption sales("sales", "Sales per terminal.", "n", "300");
    const QCommandLineOption serverKills("server-kills", "Server kills that keep its data.", "n", "5");
    const QCommandLineOption emptyRestarts("empty-restarts", "Server kills that lose its data.", "n", "1");
    const QCommandLineOption terminalRestarts("terminal-restarts", "Kills of each terminal.", "n", "2");
    const QCommandLineOption editEvery("edit-every", "Sales between two product edits.", "n", "50");
    const QCommandLineOption sharedEvery("shared-every",
                                         "Sales between two rounds of changes to rows every terminal changes "
                                         "(0: none).",
                                         "n", "10");
    const QCommandLineOption terminals("terminals", "Terminals selling (2 to 5).", "n", "2");
    const QCommandLineOption outages("outages", "Times the server is frozen for 1 to 4 seconds.", "n", "2");
    const QCommandLineOption plain("plain", "Run the server in its plain mode.");
    const QCommandLineOption pace("pace-ms", "Pause after each sale.", "ms", "30");
    const QCommandLineOption limit("converge-limit", "Seconds allowed to converge.", "s", "10");
    const QCommandLineOption dir("dir", "Working folder (default: a temporary one, removed after).", "dir");
    const QCommandLineOption name("name", "Terminal name.", "name");
    const QCommandLineOption url("url", "Server address.", "url");
    const QCommandLineOption founder("founder", "This terminal creates the business.");
    parser.addOptions({sales, serverKills, emptyRestarts, terminalRestarts, editEvery, sharedEvery, terminals,
                       outages, plain, pace, limit, dir, name, url, founder});
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0);
    // The way startTerminal calls this program. Intervals are clamped before use because they end
    // up as divisors; a shared-every of 0 stays 0 and turns the rounds off.
    if (mode == QLatin1String("terminal")) {
        return runTerminal(TerminalOptions{.dir = parser.value(dir),
                                           .name = parser.value(name),
                                           .url = parser.value(url),
                                           .sales = parser.value(sales).toInt(),
                                           .editEvery = std::max(1, parser.value(editEvery).toInt()),
                                           .sharedEvery = std::max(0, parser.value(sharedEvery).toInt()),
                                           .paceMs = parser.value(pace).toInt(),
                                           .founder = parser.isSet(founder)});
    }
    // showHelp ends the program with this exit code, so what follows runs for "run" alone.
    if (mode != QLatin1String("run")) parser.showHelp(2);
    // Made in either case but used when no --dir is given; its destructor removes it unless that
    // is turned off below.
    QTemporaryDir scratch;
    // Fewer than two terminals would leave no pair to compare, so the number is held between 2 and
    // 5; the letters then run from A to E at the most.
    RunOptions options{.terminals = std::clamp(parser.value(terminals).toInt(), 2, 5),
                       .sales = parser.value(sales).toInt(),
                       .serverKills = parser.value(serverKills).toInt(),
                       .emptyRestarts = parser.value(emptyRestarts).toInt(),
                       .outages = std::max(0, parser.value(outages).toInt()),
                       .terminalRestarts = parser.value(terminalRestarts).toInt(),
                       .editEvery = std::max(1, parser.value(editEvery).toInt()),
                       .sharedEvery = std::max(0, parser.value(sharedEvery).toInt()),
                       .paceMs = parser.value(pace).toInt(),
                       .plain = parser.isSet(plain),
                       .convergeLimit = parser.value(limit).toDouble(),
                       .dir = parser.isSet(dir) ? parser.value(dir) : scratch.path()};
    QDir().mkpath(options.dir);
    const int result = Run(options).exec();
    // A failed run keeps its folder, so the stores and logs named in the last line can still be
    // looked at.
    if (result != 0 && !parser.isSet(dir)) scratch.setAutoRemove(false);
    if (result != 0) std::printf("logs in %s\n", qPrintable(options.dir));
    return result;
}
