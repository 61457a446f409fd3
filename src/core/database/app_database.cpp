#include "core/database/app_database.h"

#include "core/config/app_paths.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/category_dao.h"
#include "core/database/daos/customer_dao.h"
#include "core/database/daos/expense_dao.h"
#include "core/database/daos/payment_method_dao.h"
#include "core/database/daos/product_dao.h"
#include "core/database/daos/restaurant_table_dao.h"
#include "core/database/daos/sale_dao.h"
#include "core/database/daos/sale_dao_queries.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/migrations/schema_migrations.h"
#include "core/database/secondary_indexes.h"
#include "platform/platform_registry.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

#include <sqlite3.h>

namespace quorvane {

namespace {

// SQLite's temporary files go to the platform's temporary folder; set once per
// process, before the first file is opened.
void setSqliteTempDirectoryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString path = QDir::tempPath();
        if (path.isEmpty()) return;
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(path).toUtf8().constData());
    });
}

template <typename Def>
QString createSqlOf() {
    return TableObject<Def>().createTableSql();
}

template <typename Def>
AppDatabase::StoreTable storeTable(AppDatabase::SyncRole sync) {
    return {QString::fromLatin1(Def::sqlName), sync, &createSqlOf<Def>};
}

// Every local-time conversion calls tzset(), which stats and may re-read the
// zone file while TZ is unset. Naming the system zone once (before the
// worker starts) lets libc keep what it read: one zone lookup per run.
DatabaseExecutor::ConnectionOpener withLocalTimeZonePinned(DatabaseExecutor::ConnectionOpener opener) {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
    });
    return opener;
}

} // namespace

AppDatabase::AppDatabase(const AppConfig& config, Clock& clock, QString directory, QObject* parent)
    : AppDatabase(config.databaseName, clock, std::move(directory), parent) {}

AppDatabase::AppDatabase(QString databaseName, Clock& clock, QString directory, QObject* parent)
    : DatabaseExecutor(
          withLocalTimeZonePinned([this] { return open(); }), [this] { return openReader(); }, parent)
    , m_databaseName(std::move(databaseName))
    , m_directory(std::move(directory))
    , m_clock(clock)
    , m_upgrade(
          [this](SqlConnection& connection, int from, int to) { upgradeSchema(*this, connection, from, to); })
    , m_paymentMethodDao(std::make_unique<PaymentMethodDao>(*this))
    , m_categoryDao(std::make_unique<CategoryDao>(*this))
    , m_saleDao(std::make_unique<SaleDao>(*this))
    , m_saleDaoQueries(std::make_unique<SaleDaoQueries>(*this))
    , m_businessDao(std::make_unique<BusinessDao>(*this))
    , m_customerDao(std::make_unique<CustomerDao>(*this))
    , m_staffDao(std::make_unique<StaffDao>(*this))
    , m_productDao(std::make_unique<ProductDao>(*this))
    , m_stockAdjustmentDao(std::make_unique<StockAdjustmentDao>(*this))
    , m_expenseDao(std::make_unique<ExpenseDao>(*this))
    , m_restaurantTableDao(std::make_unique<RestaurantTableDao>(*this))
    , m_syncDao(std::make_unique<SyncDao>(*this)) {}

AppDatabase::~AppDatabase() {
    shutdown();
}

PreferenceStore& AppDatabase::preferenceStore() const {
    return m_preferences ? *m_preferences : PlatformRegistry::instance().preferences();
}

void AppDatabase::setUpgradeStep(UpgradeStep step) {
    m_upgrade = std::move(step);
}

const QList<AppDatabase::StoreTable>& AppDatabase::storeTables() {
    using enum SyncRole;
    static const QList<StoreTable> tables{
        storeTable<Businesses>(row),
        storeTable<BusinessDevices>(row),
        storeTable<SyncStates>(none),
        storeTable<PaymentMethods>(row),
        storeTable<Categories>(row),
        storeTable<Products>(row),
        storeTable<Customers>(row),
        storeTable<RestaurantTables>(row),
        storeTable<StaffUsers>(row),
        storeTable<Sales>(row),
        storeTable<SalePaymentSplits>(row),
        storeTable<SaleItems>(row),
        storeTable<StockAdjustments>(row),
        storeTable<Expenses>(row),
        {QStringLiteral("sync_tombstones"), tombstone, nullptr},
    };
    return tables;
}

QStringList AppDatabase::createTableStatements() const {
    QStringList statements;
    for (const StoreTable& table : storeTables()) {
        if (table.createSql) statements.append(table.createSql());
    }
    return statements;
}

QStringList AppDatabase::syncedTableNames() {
    QStringList names;
    for (const StoreTable& table : storeTables()) {
        if (table.sync == SyncRole::row) names.append(table.name);
    }
    return names;
}

const QStringList& AppDatabase::syncMarkableTableNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const StoreTable& table : storeTables()) {
            if (table.sync != SyncRole::none) list.append(table.name);
        }
        return list;
    }();
    return names;
}

QStringList AppDatabase::wipeOrder() {
    QStringList names;
    for (const StoreTable& table : storeTables())
        names.prepend(table.name);
    return names;
}

QString AppDatabase::syncPendingTriggerSql(const QString& table) {
    // A local update never sets sync_status, so it leaves it unchanged and the
    // row goes back to pending; the sync engine's marks change the value and
    // are kept as written.
    QString when = QStringLiteral("NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'");
    if (table == QLatin1String("products")) {
        // Stock is never sent: each terminal's movements carry it. A sale that
        // only moves stock must not send the terminal's copy of the name and
        // price back out as if it had edited them.
        static const char* const kSentColumns[] = {
            "business_id", "name",         "description", "price",       "cost_price",
            "sku",         "barcode",      "image",       "category_id", "is_available",
            "is_service",  "tracks_stock", "created_at",  "updated_at"};
        QStringList changed;
        for (const char* column : kSentColumns)
            changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(QLatin1String(column));
        when += QStringLiteral("\n  AND (") + changed.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_%1_sync_pending_on_update\n"
                          "AFTER UPDATE ON %1\n"
                          "FOR EACH ROW\n"
                          "WHEN %2\n"
                          "BEGIN\n"
                          "  UPDATE %1\n"
                          "  SET sync_status = 'pending'\n"
                          "  WHERE id = NEW.id;\n"
                          "END;\n")
        .arg(table, when);
}

const QString& AppDatabase::syncTombstonesTableSql() {
    static const QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS sync_tombstones (\n"
                                              "  id TEXT PRIMARY KEY,\n"
                                              "  business_id TEXT NOT NULL,\n"
                                              "  target_table TEXT NOT NULL,\n"
                                              "  target_row_id TEXT NOT NULL,\n"
                                              "  deleted_at INTEGER NOT NULL,\n"
                                              "  sync_status TEXT NOT NULL DEFAULT 'pending'\n"
                                              ")\n");
    return sql;
}

void AppDatabase::createSyncPendingTriggers(SqlConnection& connection) {
    for (const QString& table : syncedTableNames())
        connection.execute(syncPendingTriggerSql(table));
}

void AppDatabase::ensureSyncTombstonesTable(SqlConnection& connection) {
    connection.execute(syncTombstonesTableSql());
}

void AppDatabase::ensureLineQuantityTables(SqlConnection& connection) {
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_line_quantity_bases (\n"
                                      "  item_id TEXT PRIMARY KEY,\n"
                                      "  quantity INTEGER NOT NULL,\n"
                                      "  changed_here INTEGER NOT NULL,\n"
                                      "  replaced INTEGER,\n"
                                      "  sent TEXT\n"
                                      ")\n"));
    // A table made before the last two columns gains them.
    QStringList columns;
    for (const SqlRow& row : connection.select(QStringLiteral("PRAGMA table_info(sync_line_quantity_bases)")))
        columns << row.value(1).toString();
    for (const char* column : {"replaced INTEGER", "sent TEXT"}) {
        const QString definition = QString::fromLatin1(column);
        if (!columns.contains(definition.section(' ', 0, 0)))
            connection.execute("ALTER TABLE sync_line_quantity_bases ADD COLUMN " + definition);
    }
    // A line's quantity travels with the count of the choice that set it, so
    // that a quantity chosen again is told from an old one carried back.
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_line_stamps (\n"
                                      "  item_id TEXT PRIMARY KEY,\n"
                                      "  stamp INTEGER NOT NULL,\n"
                                      "  clock INTEGER NOT NULL\n"
                                      ")\n"));
}

void AppDatabase::createSchema(SqlConnection& connection) const {
    for (const QString& sql : createTableStatements())
        connection.execute(sql);
    createSyncPendingTriggers(connection);
    ensureSyncTombstonesTable(connection);
}

QString AppDatabase::filePath() const {
    const QString directory = m_directory.isEmpty() ? documentsDirectory() : m_directory;
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        throw StateException(QStringLiteral("The documents directory is not available"));
    }
    return QDir(directory).filePath(m_databaseName + QStringLiteral(".sqlite"));
}

// Readers open once the writer has created the file and its schema.
std::unique_ptr<SqlConnection> AppDatabase::openReader() const {
    return std::make_unique<SqlConnection>(filePath(), SqlConnection::Access::readOnly);
}

namespace {
// Makes again the triggers of an older store whose text changed; run at every
// open.
void refreshSyncPendingTriggers(SqlConnection& connection) {
    // CREATE ... IF NOT EXISTS keeps an older trigger as it was; one whose
    // text differs from today's is made again.
    for (const QString& table : AppDatabase::syncedTableNames()) {
        const QString name = QStringLiteral("trg_%1_sync_pending_on_update").arg(table);
        const QString sql = AppDatabase::syncPendingTriggerSql(table);
        const auto stored = connection.selectOne(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name});
        // Compared without the IF NOT EXISTS and the white space around,
        // which sqlite_master may keep or not.
        const auto plain = [](QString text) {
            return text.replace(QStringLiteral("IF NOT EXISTS "), QString()).trimmed();
        };
        // A missing one is the schema steps' to make, with its table.
        if (!stored || plain(stored->value(0).toString()) == plain(sql)) continue;
        connection.execute(QStringLiteral("DROP TRIGGER ") + name);
        connection.execute(sql);
    }
}
} // namespace

std::unique_ptr<SqlConnection> AppDatabase::open() {
    setSqliteTempDirectoryOnce();
    auto connection = std::make_unique<SqlConnection>(filePath());
    // Foreign keys stay off (SQLite's default): pulled rows arrive child before
    // parent. WAL with FULL sync so a stored sale survives a power loss. The
    // WAL is checkpointed off the commit path; the limit trims its file after.
    connection->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    connection->execute(QStringLiteral("PRAGMA synchronous = FULL"));
    connection->execute(QStringLiteral("PRAGMA journal_size_limit = 16777216"));

    const auto versionRow = connection->selectOne(QStringLiteral("PRAGMA user_version"));
    const int stored = versionRow ? int(versionRow->value(0).toLongLong()) : 0;
    if (stored == schemaVersion) {
        ensureSecondaryIndexes(*connection);
        ensureLineQuantityTables(*connection);
        refreshSyncPendingTriggers(*connection);
        return connection;
    }
    if (stored != 0 && !m_upgrade) {
        throw StateException(QStringLiteral("Cannot upgrade the database from schema version %1 to %2")
                                 .arg(stored)
                                 .arg(schemaVersion));
    }
    const auto build = [&](SqlConnection& c) {
        if (stored == 0) {
            createSchema(c);
        } else {
            m_upgrade(c, stored, schemaVersion);
        }
        ensureSecondaryIndexes(c);
        ensureLineQuantityTables(c);
        refreshSyncPendingTriggers(c);
        // Written last: a failed creation or upgrade runs again at the next open.
        c.execute(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    };
    // A new schema is one commit: each statement on its own would wait for a
    // sync of its own. Upgrades keep the transactions of their steps.
    if (stored == 0) {
        connection->transaction(build);
    } else {
        build(*connection);
    }
    return connection;
}

} // namespace quorvane

#include "moc_app_database.cpp"
