// Two terminals of one business selling against the fake cloud server, each
// in its own process, while the server and the terminals are killed with -9
// and started again. At the end both stores and the server must hold the same
// sales, items, payment parts, stock movements and products, each product as
// last edited, with nothing lost or doubled.
//
//   sync_soak run [--sales N] [--server-kills K] [--empty-restarts E]
//                 [--terminal-restarts R] [--edit-every M] [--pace-ms P]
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

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

const QString kBusiness = QStringLiteral("biz");
const QString kCode = QStringLiteral("SQ7KM2WX9P");
constexpr int kProducts = 12;
constexpr qint64 kOpeningStock = 1'000'000;
const QString kDatabaseName = QStringLiteral("quorvane_retail.db");

QString productId(int index) {
    return QStringLiteral("p%1").arg(index, 2, 10, QLatin1Char('0'));
}

QString clerkOf(const QString& terminal) {
    return QStringLiteral("clerk-") + terminal;
}

// ---------------------------------------------------------------- terminal

struct TerminalOptions {
    QString dir;
    QString name;
    QString url;
    int sales = 0;
    int editEvery = 0;
    int paceMs = 0;
    bool founder = false;
};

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
        log.flush();
    }

    AppDatabase& db() { return *database.read(); }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        const QList<SqlRow> rows = db().customSelect(sql, params).result();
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
    t.db()
        .transaction([now](SqlConnection& c) {
            c.execute("INSERT INTO businesses (id, name, created_at, sync_enabled, sync_code) VALUES (?, "
                      "'Soak Shop', ?, 1, ?)",
                      {kBusiness, now.toSecsSinceEpoch(), kCode});
            c.execute("INSERT INTO payment_methods (id, business_id, name, sort_order) VALUES ('cash', ?, "
                      "'Cash', 0), ('card', ?, 'Card', 1)",
                      {kBusiness, kBusiness});
            for (int i = 1; i <= kProducts; ++i) {
                c.execute("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, "
                          "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                          {productId(i), kBusiness, QStringLiteral("Product %1").arg(i), 100 + 25 * i,
                           kOpeningStock, now.toSecsSinceEpoch(), now.toSecsSinceEpoch()});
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
    t.db()
        .customStatement("CREATE TABLE IF NOT EXISTS soak_edits (seq INTEGER PRIMARY KEY, product_id TEXT, "
                         "name TEXT, price INTEGER, updated_at INTEGER)")
        .waitForFinished();
}

void editProduct(Terminal& t, int made) {
    const int index = 1 + (made / t.options.editEvery * 5 + (t.options.founder ? 0 : 2)) % kProducts;
    const QString id = productId(index);
    const QString name = QStringLiteral("Product %1 by %2 at %3").arg(index).arg(t.options.name).arg(made);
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
        const qint64 cash = total / 2;
        draft.payments = {{QStringLiteral("Cash"), double(cash) / 100.0},
                          {QStringLiteral("Card"), double(total - cash) / 100.0}};
    } else {
        draft.payments = {{QStringLiteral("Cash"), double(total) / 100.0}};
    }
    return draft;
}

QCoro::Task<void> sellAll(Terminal& t, SalesRepositoryImpl& sales) {
    while (!t.joined()) {
        if (t.options.founder) {
            foundBusiness(t);
            break;
        }
        try {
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
        for (int waited = 0; waited < 600 && !t.preferences.getBool(reconciled).value_or(false); ++waited)
            co_await QCoro::sleepFor(100ms);
    }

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
        if (failed) {
            co_await QCoro::sleepFor(1s);
            continue;
        }
        ++made;
        if (made % t.options.editEvery == 0) editProduct(t, made);
        co_await QCoro::sleepFor(std::chrono::milliseconds(t.options.paceMs));
    }
    // Written once: a terminal started again after its last sale must not
    // move the time of that sale.
    QFile done(t.options.dir + QStringLiteral("/done"));
    if (!done.exists() && done.open(QIODevice::WriteOnly)) done.write(QByteArray::number(made));
    // Stays up, syncing, until the run ends it.
}

int runTerminal(const TerminalOptions& options) {
    QDir().mkpath(options.dir);
    Terminal terminal(options);
    SalesRepositoryImpl sales(terminal.db(), false);
    auto selling = sellAll(terminal, sales);
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------- run

struct RunOptions {
    int sales = 300;
    int serverKills = 5;
    int emptyRestarts = 1;
    int terminalRestarts = 2;
    int editEvery = 50;
    int paceMs = 30;
    double convergeLimit = 10;
    QString dir;
};

void pause(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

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
    std::map<QString, QSet<QString>> lines;
    QSet<QString> saleIds;
    QHash<QString, QString> products; // id -> "name|price|updated_at"
    QHash<QString, qint64> stock;
    QHash<QString, qint64> movementSums;
    int doubledNumbers = 0;
    qint64 pending = 0;
    bool ok = false;
};

qint64 minor(const QJsonValue& value) {
    return qRound64(value.toDouble() * 100);
}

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
        each("SELECT id, sale_number, final_amount, paid_amount FROM sales", [&](const SqlRow& r) {
            h.saleIds.insert(r.value(0).toString());
            h.lines["sales"].insert(QStringList{r.value(0).toString(), r.value(1).toString(),
                                                r.value(2).toString(), r.value(3).toString()}
                                        .join('|'));
        });
        each("SELECT id, sale_id, product_id, quantity, total FROM sale_items", [&](const SqlRow& r) {
            h.lines["sale_items"].insert(QStringList{r.value(0).toString(), r.value(1).toString(),
                                                     r.value(2).toString(), r.value(3).toString(),
                                                     r.value(4).toString()}
                                             .join('|'));
        });
        each("SELECT id, sale_id, method_name, amount FROM sale_payment_splits", [&](const SqlRow& r) {
            h.lines["sale_payment_splits"].insert(QStringList{r.value(0).toString(), r.value(1).toString(),
                                                              r.value(2).toString(), r.value(3).toString()}
                                                      .join('|'));
        });
        each("SELECT id, product_id, quantity_delta FROM stock_adjustments", [&](const SqlRow& r) {
            h.lines["stock_adjustments"].insert(
                QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()}.join('|'));
            h.movementSums[r.value(1).toString()] += r.value(2).toLongLong();
        });
        each("SELECT id, name, price, updated_at, stock_qty FROM products", [&](const SqlRow& r) {
            const QString line =
                QStringList{r.value(1).toString(), r.value(2).toString(), r.value(3).toString()}.join('|');
            h.products.insert(r.value(0).toString(), line);
            h.lines["products"].insert(r.value(0).toString() + '|' + line);
            h.stock.insert(r.value(0).toString(), r.value(4).toLongLong());
        });
        each("SELECT COUNT(*) - COUNT(DISTINCT sale_number) FROM sales",
             [&](const SqlRow& r) { h.doubledNumbers = r.value(0).toInt(); });
        const QString pendingSql =
            QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE sync_status <> 'synced')");
        qint64 pending = 0;
        for (const QString table :
             {"sales", "sale_items", "sale_payment_splits", "stock_adjustments", "products"})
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
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    return QJsonDocument::fromJson(reply->readAll()).object();
}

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
        h.lines["sales"].insert(QStringList{r.value("id").toString(), r.value("sale_number").toString(),
                                            QString::number(minor(r.value("final_amount"))),
                                            QString::number(minor(r.value("paid_amount")))}
                                    .join('|'));
    }
    for (int count : std::as_const(numbers))
        h.doubledNumbers += count - 1;
    for (const QJsonValue& v : rows("sale_items")) {
        const QJsonObject r = v.toObject();
        h.lines["sale_items"].insert(QStringList{
            r.value("id").toString(), r.value("sale_id").toString(), r.value("product_id").toString(),
            QString::number(qint64(r.value("quantity").toDouble())), QString::number(minor(r.value("total")))}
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
            for (const SqlRow& r : c.select("SELECT product_id, name, price, updated_at FROM soak_edits")) {
                const QString id = r.value(0).toString();
                const qint64 at = r.value(3).toLongLong();
                const QString line =
                    QStringList{r.value(1).toString(), r.value(2).toString(), QString::number(at)}.join('|');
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
    for (auto it = founder.products.cbegin(); it != founder.products.cend(); ++it) {
        if (!allowed.contains(it.key())) allowed[it.key()] = {it.value()};
    }
    return allowed;
}

struct Verdict {
    int lost = 0;
    int doubled = 0;
    int mismatched = 0;
    QStringList notes;
};

Verdict judge(const Holdings& a, const Holdings& b, const Holdings& server,
              const QHash<QString, QSet<QString>>& allowed, const QSet<QString>& made) {
    Verdict v;
    if (!a.ok || !b.ok || !server.ok) {
        v.mismatched = 1;
        v.notes << QStringLiteral("a store could not be read");
        return v;
    }
    for (const QString& id : made) {
        if (!a.saleIds.contains(id) || !b.saleIds.contains(id) || !server.saleIds.contains(id)) ++v.lost;
    }
    v.doubled = a.doubledNumbers + b.doubledNumbers + server.doubledNumbers;
    // Sales nobody made: copies under new ids would show here.
    for (const Holdings* h : {&a, &b, &server}) {
        for (const QString& id : h->saleIds)
            if (!made.contains(id)) ++v.doubled;
    }
    for (const auto& [kind, lines] : a.lines) {
        for (const Holdings* other : {&b, &server}) {
            const QSet<QString>& theirs = other->lines.count(kind) ? other->lines.at(kind) : QSet<QString>();
            const int differ = int((lines - theirs).size() + (theirs - lines).size());
            if (differ > 0) {
                v.mismatched += differ;
                v.notes << QStringLiteral("%1: %2 lines differ with %3")
                               .arg(kind)
                               .arg(differ)
                               .arg(other == &b ? "B" : "the server");
            }
        }
    }
    for (auto it = a.products.cbegin(); it != a.products.cend(); ++it) {
        if (!allowed.value(it.key()).contains(it.value())) {
            ++v.mismatched;
            v.notes << QStringLiteral("%1 ends as %2, not as last edited").arg(it.key(), it.value());
        }
        for (const Holdings* h : {&a, &b}) {
            if (h->stock.value(it.key()) != h->movementSums.value(it.key()) ||
                h->stock.value(it.key()) != a.stock.value(it.key())) {
                ++v.mismatched;
                v.notes << QStringLiteral("stock of %1 differs").arg(it.key());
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
        const QList<SqlRow> rows = c.select(
            "SELECT (SELECT COUNT(*) || '/' || TOTAL(final_amount) FROM sales), (SELECT COUNT(*) || '/' || "
            "TOTAL(total) FROM sale_items), (SELECT COUNT(*) || '/' || TOTAL(amount) FROM "
            "sale_payment_splits), "
            "(SELECT COUNT(*) || '/' || TOTAL(quantity_delta) FROM stock_adjustments), (SELECT "
            "group_concat(p, "
            "',') FROM (SELECT id || ':' || name || ':' || price || ':' || updated_at || ':' || stock_qty AS "
            "p "
            "FROM products ORDER BY id)), (SELECT COUNT(*) FROM sales WHERE sync_status <> 'synced') + "
            "(SELECT "
            "COUNT(*) FROM sale_items WHERE sync_status <> 'synced') + (SELECT COUNT(*) FROM "
            "sale_payment_splits WHERE sync_status <> 'synced') + (SELECT COUNT(*) FROM stock_adjustments "
            "WHERE "
            "sync_status <> 'synced') + (SELECT COUNT(*) FROM products WHERE sync_status <> 'synced')");
        if (rows.isEmpty() || rows.first().value(5).toLongLong() != 0) return std::nullopt;
        QStringList parts;
        for (int i = 0; i < 5; ++i)
            parts << rows.first().value(i).toString();
        return parts.join('|');
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QSet<QString> salesMadeBy(const QString& dir, const QString& terminal) {
    QSet<QString> ids;
    try {
        SqlConnection c(dir + QStringLiteral("/") + kDatabaseName + QStringLiteral(".sqlite"),
                        SqlConnection::Access::readOnly);
        for (const SqlRow& r : c.select("SELECT id FROM sales WHERE user_id = ?", {clerkOf(terminal)}))
            ids.insert(r.value(0).toString());
    } catch (const std::exception&) {
    }
    return ids;
}

class Run {
public:
    explicit Run(RunOptions o)
        : m_options(std::move(o))
        , m_port(freePort())
        , m_bin(QCoreApplication::applicationDirPath()) {}

    int exec() {
        std::printf("sync soak: %d sales per terminal, server killed %d times (%d of them empty), each "
                    "terminal killed %d times, products edited every %d sales, in %s\n",
                    m_options.sales, m_options.serverKills + m_options.emptyRestarts, m_options.emptyRestarts,
                    m_options.terminalRestarts, m_options.editEvery, qPrintable(m_options.dir));
        std::fflush(stdout);
        if (!startServer()) return 2;
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")})
            startTerminal(name);

        planChaos();
        QElapsedTimer clock;
        clock.start();
        std::optional<qint64> allSold;
        const qint64 giveUpAt = qint64(m_options.sales) * std::max(m_options.paceMs, 1) * 20 + 300'000;
        while (!allSold && clock.elapsed() < giveUpAt) {
            while (!m_events.isEmpty() && m_events.first().first <= clock.elapsed())
                act(m_events.takeFirst().second);
            if (QFile::exists(dirOf("A") + "/done") && QFile::exists(dirOf("B") + "/done")) {
                // The last sale: the later of the two terminals' last ones.
                allSold = std::max(QFileInfo(dirOf("A") + "/done").lastModified().toMSecsSinceEpoch(),
                                   QFileInfo(dirOf("B") + "/done").lastModified().toMSecsSinceEpoch());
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
        const QSet<QString> made = salesMadeBy(dirOf("A"), "A") + salesMadeBy(dirOf("B"), "B");
        Verdict verdict;
        std::optional<double> converged;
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
            const qint64 since = QDateTime::currentMSecsSinceEpoch() - *allSold;
            if (since > limitMs) break;
            if (!agreedAt) {
                agreed = summaryOf(dirOf("A"));
                if (!agreed || agreed != summaryOf(dirOf("B"))) {
                    pause(50ms);
                    continue;
                }
                agreedAt = since;
                agreedCursor = serverCursor(network, m_port);
            }
            const Holdings a = readStore(dirOf("A"));
            const Holdings b = readStore(dirOf("B"));
            const Holdings server = readServer(network, m_port);
            verdict = judge(a, b, server, lastEdits({dirOf("A"), dirOf("B")}, a), made);
            judged = true;
            if (verdict.lost == 0 && verdict.doubled == 0 && verdict.mismatched == 0 && a.pending == 0 &&
                b.pending == 0) {
                const bool stood = agreedCursor >= 0 && serverCursor(network, m_port) == agreedCursor &&
                                   summaryOf(dirOf("A")) == agreed && summaryOf(dirOf("B")) == agreed;
                converged =
                    double(stood ? *agreedAt : QDateTime::currentMSecsSinceEpoch() - *allSold) / 1000.0;
                break;
            }
            agreedAt.reset();
            pause(200ms);
        }
        if (!converged && !judged) {
            // They never agreed: the full reading says how they differ.
            const Holdings a = readStore(dirOf("A"));
            verdict = judge(a, readStore(dirOf("B")), readServer(network, m_port),
                            lastEdits({dirOf("A"), dirOf("B")}, a), made);
        }
        const int madeA = int(salesMadeBy(dirOf("A"), "A").size());
        const int madeB = int(salesMadeBy(dirOf("B"), "B").size());
        stopAll();

        std::printf("made: %d sales (A %d, B %d)\n", madeA + madeB, madeA, madeB);
        std::printf("server kills: %d kept, %d empty; terminal kills: A %d, B %d\n", m_killsKept,
                    m_killsEmpty, m_terminalKills.value("A"), m_terminalKills.value("B"));
        std::printf("lost: %d\nduplicated: %d\nmismatched: %d\n", verdict.lost, verdict.doubled,
                    verdict.mismatched);
        for (const QString& note : std::as_const(verdict.notes).mid(0, 20))
            std::printf("  %s\n", qPrintable(note));
        if (converged)
            std::printf("converged %.1f s after the last sale\n", *converged);
        else
            std::printf("not converged %.0f s after the last sale\n", double(limitMs) / 1000.0);
        std::fflush(stdout);
        const bool held = converged && *converged <= m_options.convergeLimit && madeA == m_options.sales &&
                          madeB == m_options.sales;
        return held ? 0 : 1;
    }

private:
    enum class Act { killServer, emptyServer, killA, killB };

    QString dirOf(const QString& name) const { return m_options.dir + '/' + name; }
    QString statePath() const { return m_options.dir + QStringLiteral("/server-state.json"); }

    bool startServer() {
        m_server = std::make_unique<QProcess>();
        m_server->setProgram(m_bin + QStringLiteral("/fake_cloud_server"));
        m_server->setArguments({"--port", QString::number(m_port), "--state", statePath()});
        m_server->setStandardOutputFile(m_options.dir + QStringLiteral("/server.log"), QIODevice::Append);
        m_server->setStandardErrorFile(m_options.dir + QStringLiteral("/server.err"), QIODevice::Append);
        m_server->start();
        QElapsedTimer waited;
        waited.start();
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
                              "--pace-ms",
                              QString::number(m_options.paceMs)};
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
        for (int i = 0; i < m_options.terminalRestarts; ++i) {
            m_events.append({at(), Act::killA});
            m_events.append({at(), Act::killB});
        }
        std::sort(m_events.begin(), m_events.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
    }

    void act(Act what) {
        auto* random = QRandomGenerator::global();
        switch (what) {
        case Act::killServer:
        case Act::emptyServer:
            kill9(*m_server);
            pause(std::chrono::milliseconds(random->bounded(400)));
            if (what == Act::emptyServer) {
                for (const QString suffix : {"", ".log", ".tmp"})
                    QFile::remove(statePath() + suffix);
                ++m_killsEmpty;
            } else {
                ++m_killsKept;
            }
            startServer();
            break;
        case Act::killA:
        case Act::killB: {
            const QString name = what == Act::killA ? "A" : "B";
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
    QList<std::pair<qint64, Act>> m_events;
    int m_killsKept = 0;
    int m_killsEmpty = 0;
    QHash<QString, int> m_terminalKills;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Two terminals and the fake cloud server, killed and started again");
    parser.addHelpOption();
    parser.addPositionalArgument("mode", "run (the whole trial) or terminal (one terminal of it)");
    const QCommandLineOption sales("sales", "Sales per terminal.", "n", "300");
    const QCommandLineOption serverKills("server-kills", "Server kills that keep its data.", "n", "5");
    const QCommandLineOption emptyRestarts("empty-restarts", "Server kills that lose its data.", "n", "1");
    const QCommandLineOption terminalRestarts("terminal-restarts", "Kills of each terminal.", "n", "2");
    const QCommandLineOption editEvery("edit-every", "Sales between two product edits.", "n", "50");
    const QCommandLineOption pace("pace-ms", "Pause after each sale.", "ms", "30");
    const QCommandLineOption limit("converge-limit", "Seconds allowed to converge.", "s", "10");
    const QCommandLineOption dir("dir", "Working folder (default: a temporary one, removed after).", "dir");
    const QCommandLineOption name("name", "Terminal name.", "name");
    const QCommandLineOption url("url", "Server address.", "url");
    const QCommandLineOption founder("founder", "This terminal creates the business.");
    parser.addOptions({sales, serverKills, emptyRestarts, terminalRestarts, editEvery, pace, limit, dir, name,
                       url, founder});
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0);
    if (mode == QLatin1String("terminal")) {
        return runTerminal(TerminalOptions{.dir = parser.value(dir),
                                           .name = parser.value(name),
                                           .url = parser.value(url),
                                           .sales = parser.value(sales).toInt(),
                                           .editEvery = std::max(1, parser.value(editEvery).toInt()),
                                           .paceMs = parser.value(pace).toInt(),
                                           .founder = parser.isSet(founder)});
    }
    if (mode != QLatin1String("run")) parser.showHelp(2);
    QTemporaryDir scratch;
    RunOptions options{.sales = parser.value(sales).toInt(),
                       .serverKills = parser.value(serverKills).toInt(),
                       .emptyRestarts = parser.value(emptyRestarts).toInt(),
                       .terminalRestarts = parser.value(terminalRestarts).toInt(),
                       .editEvery = std::max(1, parser.value(editEvery).toInt()),
                       .paceMs = parser.value(pace).toInt(),
                       .convergeLimit = parser.value(limit).toDouble(),
                       .dir = parser.isSet(dir) ? parser.value(dir) : scratch.path()};
    QDir().mkpath(options.dir);
    const int result = Run(options).exec();
    if (result != 0 && !parser.isSet(dir)) scratch.setAutoRemove(false);
    if (result != 0) std::printf("logs in %s\n", qPrintable(options.dir));
    return result;
}
