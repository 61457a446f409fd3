#include "core/database/migrations/schema_migrations.h"

#include "core/database/app_database.h"

#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace quorvane {

namespace {

template <typename Table>
void addColumn(SqlConnection& c, const Table& table, const char* fieldName) {
    c.execute(table.addColumnSql(QString::fromLatin1(fieldName)));
}

QSet<QString> columnNames(SqlConnection& c, const QString& table) {
    QSet<QString> names;
    for (const SqlRow& row : c.select(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table))))
        names.insert(row.value(QStringLiteral("name")).toString());
    return names;
}

// Adds the column unless the table already has it (checked against `existing`).
template <typename Table>
void addColumnIfMissing(SqlConnection& c, const Table& table, const char* fieldName,
                        const QSet<QString>& existing) {
    if (existing.contains(table.column(QString::fromLatin1(fieldName)).sqlName)) return;
    addColumn(c, table, fieldName);
}

// Money columns held amounts before version 25. The table is rebuilt under its
// current definition with those columns in hundredths (SQLite's round() takes
// halves away from zero, as toMinorUnits does); every other column is copied.
template <typename Table>
void convertMoneyToMinorUnits(SqlConnection& c, const Table& table, const QStringList& moneyColumns) {
    c.transaction([&](SqlConnection& tx) {
        const QString name = table.sqlName();
        const QString temporary = name + QStringLiteral("_minor_units");
        const QList<SqlRow> dependents =
            tx.select(QStringLiteral(
                          "SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                          "AND sql IS NOT NULL"),
                      {name});
        tx.execute(table.createAlias(temporary).createTableSql());
        QStringList columns;
        QStringList values;
        for (const ColumnInfo& info : Table::columns()) {
            const QString column = quoteIdentifier(info.sqlName);
            columns.append(column);
            values.append(moneyColumns.contains(info.sqlName)
                              ? QStringLiteral("CAST(round(%1 * 100.0) AS INTEGER)").arg(column)
                              : column);
        }
        tx.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                       .arg(quoteIdentifier(temporary), columns.join(QStringLiteral(", ")),
                            values.join(QStringLiteral(", ")), quoteIdentifier(name)));
        tx.execute(QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(name)));
        tx.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                       .arg(quoteIdentifier(temporary), quoteIdentifier(name)));
        for (const SqlRow& dependent : dependents)
            tx.execute(dependent.value(0).toString());
    });
}

void convertAllMoneyColumns(AppDatabase& db, SqlConnection& c) {
    convertMoneyToMinorUnits(c, db.businesses(), {QStringLiteral("discount_value")});
    convertMoneyToMinorUnits(c, db.products(), {QStringLiteral("price"), QStringLiteral("cost_price")});
    convertMoneyToMinorUnits(c, db.sales(),
                             {QStringLiteral("total_amount"), QStringLiteral("discount_amount"),
                              QStringLiteral("service_charge_amount"), QStringLiteral("tax_amount"),
                              QStringLiteral("final_amount"), QStringLiteral("paid_amount"),
                              QStringLiteral("balance_amount")});
    convertMoneyToMinorUnits(c, db.salePaymentSplits(), {QStringLiteral("amount")});
    convertMoneyToMinorUnits(c, db.saleItems(), {QStringLiteral("price"), QStringLiteral("total")});
    convertMoneyToMinorUnits(c, db.expenses(), {QStringLiteral("amount")});
}

// Every business gets the walk-in customer that sales without a named
// customer are booked to.
void seedWalkInCustomers(AppDatabase& db, SqlConnection& c) {
    const QList<SqlRow> businesses = c.select(QStringLiteral("SELECT id FROM businesses ORDER BY rowid"));
    for (const SqlRow& business : businesses) {
        const QString businessId = business.value(0).toString();
        const bool hasWalkIn =
            c.selectOne(
                 QStringLiteral("SELECT 1 FROM customers WHERE business_id = ? AND is_walk_in = 1 LIMIT 1"),
                 {businessId})
                .has_value();
        if (hasWalkIn) continue;
        auto walkIn =
            CustomersCompanion::insert(businessId, QStringLiteral("Walk-In Customer"), db.clock().now());
        walkIn.isWalkIn = true;
        walkIn.syncStatus = syncStatusText(SyncStatus::pending);
        db.customers().insert(c, walkIn);
    }
}

void discardAndRebuild(AppDatabase& db, SqlConnection& c) {
    for (const char* table :
         {"sale_payment_splits", "sale_items", "stock_adjustments", "sales", "business_devices",
          "payment_methods", "products", "categories", "restaurant_tables", "staff_users", "businesses"}) {
        c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
    }
    for (const QString& sql : db.createTableStatements())
        c.execute(sql);
    AppDatabase::createSyncPendingTriggers(c);
    // A store this old predates the tombstone table too; without it the
    // first deletion or push would fail.
    AppDatabase::ensureSyncTombstonesTable(c);
}

// Writes a consistent copy of the store (WAL included) before its data is
// dropped. VACUUM INTO cannot run inside a transaction, so this comes first.
void backupBeforeDiscarding(SqlConnection& c) {
    const char* file = sqlite3_db_filename(c.handle(), "main");
    if (!file || !*file) return; // in-memory store: nothing on disk to keep
    c.execute(QStringLiteral("VACUUM INTO ?"), {backupPathFor(QString::fromUtf8(file))});
}

void runChanges(AppDatabase& db, SqlConnection& c, int from, const MigrationStepHook& afterStep) {
    const auto below = [from](int version) { return from < version; };
    const auto done = [&afterStep](int version) {
        if (afterStep) afterStep(version);
    };

    // Versions 11 to 24, oldest first: each builds on the columns and tables
    // of the ones before it (version 22 reads every business, the trigger
    // re-creations need all thirteen synchronised tables).
    if (below(11)) {
        addColumn(c, db.businesses(), "syncEnabled");
        addColumn(c, db.businesses(), "syncCode");
        done(11);
    }
    if (below(12)) {
        addColumn(c, db.businesses(), "syncStatus");
        addColumn(c, db.businessDevices(), "syncStatus");
        addColumn(c, db.paymentMethods(), "syncStatus");
        addColumn(c, db.categories(), "syncStatus");
        addColumn(c, db.products(), "syncStatus");
        addColumn(c, db.staffUsers(), "syncStatus");
        addColumn(c, db.sales(), "syncStatus");
        addColumn(c, db.salePaymentSplits(), "syncStatus");
        addColumn(c, db.saleItems(), "syncStatus");
        addColumn(c, db.stockAdjustments(), "syncStatus");
        done(12);
    }
    if (below(14)) {
        c.execute(db.syncStates().createTableSql());
        done(14);
    }
    if (below(15)) {
        addColumn(c, db.businesses(), "minStockQuantityAlert");
        done(15);
    }
    if (below(16)) {
        addColumn(c, db.businesses(), "discountEnabled");
        done(16);
    }
    if (below(17)) {
        addColumn(c, db.businesses(), "discountMode");
        addColumn(c, db.businesses(), "discountValue");
        done(17);
    }
    if (below(18)) {
        addColumn(c, db.products(), "isService");
        done(18);
    }
    // Created above with every current column when the store predates 14.
    if (below(19) && !below(14)) {
        addColumn(c, db.syncStates(), "lastKnownAuthEpoch");
        done(19);
    }
    if (below(20)) {
        addColumn(c, db.businesses(), "recoveryCodeHash");
        addColumn(c, db.businesses(), "recoveryCodeAcknowledgedAt");
        done(20);
    }
    if (below(21)) {
        AppDatabase::ensureSyncTombstonesTable(c);
        done(21);
    }
    if (below(22)) {
        addColumn(c, db.businesses(), "allowCreditSales");
        c.execute(db.customers().createTableSql());
        addColumn(c, db.sales(), "customerId");
        addColumn(c, db.sales(), "saleType");
        seedWalkInCustomers(db, c);
        done(22);
    }
    if (below(23)) {
        addColumn(c, db.sales(), "paidAmount");
        addColumn(c, db.sales(), "balanceAmount");
        addColumn(c, db.sales(), "paymentStatus");
        c.execute(QStringLiteral(
            "UPDATE sales SET paid_amount = final_amount, balance_amount = 0, payment_status = 'paid'"));
        done(23);
    }
    if (below(24)) {
        c.execute(db.expenses().createTableSql());
        done(24);
    }

    // Versions 30 down to 26, guarded so that a column a store already has is
    // left alone.
    if (below(30)) {
        addColumnIfMissing(c, db.categories(), "iconName", columnNames(c, QStringLiteral("categories")));
        done(30);
    }
    if (below(29)) {
        c.execute(db.restaurantTables().createTableSql());
        const QSet<QString> saleColumns = columnNames(c, QStringLiteral("sales"));
        addColumnIfMissing(c, db.sales(), "diningTableName", saleColumns);
        addColumnIfMissing(c, db.sales(), "diningTableNumber", saleColumns);
        done(29);
    }
    if (below(28)) {
        addColumnIfMissing(c, db.sales(), "orderStatus", columnNames(c, QStringLiteral("sales")));
        done(28);
    }
    if (below(27)) {
        addColumnIfMissing(c, db.products(), "tracksStock", columnNames(c, QStringLiteral("products")));
        done(27);
    }
    if (below(26)) {
        addColumnIfMissing(c, db.saleItems(), "itemStatus", columnNames(c, QStringLiteral("sale_items")));
        done(26);
    }

    // The rebuild copies every current column, so it comes after all additions.
    if (below(25)) {
        convertAllMoneyColumns(db, c);
        done(25);
    }
    // Once, when every synchronised table exists.
    if (below(29)) AppDatabase::createSyncPendingTriggers(c);
}

} // namespace

QString backupPathFor(const QString& databaseFile) {
    QString path = databaseFile + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = databaseFile + QStringLiteral(".%1.bak").arg(n);
    return path;
}

void upgradeSchema(AppDatabase& database, SqlConnection& connection, int from, int to,
                   const MigrationStepHook& afterStep) {
    if (from >= to) return;
    const bool discard = from < 10;
    if (discard) backupBeforeDiscarding(connection);
    // Dropping or rebuilding a table with enforcement on would run its ON
    // DELETE actions against the rows that refer to it. The switch is a no-op
    // inside a transaction, so it is settled here; it stays off afterwards.
    connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    connection.transaction([&](SqlConnection& c) {
        if (discard) {
            discardAndRebuild(database, c);
        } else {
            runChanges(database, c, from, afterStep);
        }
        c.execute(QStringLiteral("PRAGMA user_version = %1").arg(to));
    });
}

} // namespace quorvane
