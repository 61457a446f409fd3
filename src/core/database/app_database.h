#pragma once

#include "core/config/app_config.h"
#include "core/database/pending_sync_row.h"
#include "core/database/sql/database_executor.h"
#include "core/database/sql/table.h"
#include "core/database/sync_status.h"
#include "core/database/tables/business_devices.h"
#include "core/database/tables/businesses.h"
#include "core/database/tables/categories.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/expenses.h"
#include "core/database/tables/payment_methods.h"
#include "core/database/tables/products.h"
#include "core/database/tables/restaurant_tables.h"
#include "core/database/tables/sale_items.h"
#include "core/database/tables/sale_payment_splits.h"
#include "core/database/tables/sales.h"
#include "core/database/tables/staff_users.h"
#include "core/database/tables/stock_adjustments.h"
#include "core/database/tables/sync_states.h"
#include "core/state/clock.h"

#include <QString>
#include <QStringList>

#include <QDateTime>
#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class BusinessDao;
class CategoryDao;
class CustomerDao;
class PaymentMethodDao;
class PreferenceStore;
class SaleDao;
class StaffDao;
class ExpenseDao;
class ProductDao;
class RestaurantTableDao;
class StockAdjustmentDao;

// The local store: one SQLite file per edition, opened lazily on the worker at
// the first statement, with its fourteen table objects.
class AppDatabase : public DatabaseExecutor {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 30;

    // Upgrades a store from an older schema version; runs on the worker.
    using UpgradeStep = std::function<void(SqlConnection&, int from, int to)>;

    // directory: where the file goes; empty means the documents directory.
    explicit AppDatabase(const AppConfig& config, Clock& clock = Clock::system(), QString directory = {},
                         QObject* parent = nullptr);
    AppDatabase(QString databaseName, Clock& clock, QString directory = {}, QObject* parent = nullptr);
    ~AppDatabase() override;

    // Replaces the schema migrations (tests); set before the first statement.
    void setUpgradeStep(UpgradeStep step);

    QString databaseName() const { return m_databaseName; }
    Clock& clock() const { return m_clock; }

    // Where the per-business numbering device and restored marker live; unset
    // means the registered platform store. Set before the first statement.
    void setPreferenceStore(PreferenceStore* store) { m_preferences = store; }
    PreferenceStore& preferenceStore() const;

    // The sale transactions and queries.
    SaleDao& saleDao() const { return *m_saleDao; }

    // Sale numbering devices, for the sync engine (outside any transaction).
    // The device with this code (trimmed, upper-cased), inserted when missing,
    // becomes this terminal's numbering device for the business.
    QFuture<BusinessDevice> ensureLocalBusinessDevice(const QString& businessId, const QString& deviceCode);
    // The remembered numbering device, else the business's oldest one.
    QFuture<std::optional<BusinessDevice>> preferredBusinessDeviceForSync(const QString& businessId);
    void markBusinessAsRestoredLocally(const QString& businessId);

    BusinessesTable& businesses() { return m_businesses; }
    BusinessDevicesTable& businessDevices() { return m_businessDevices; }
    SyncStatesTable& syncStates() { return m_syncStates; }
    PaymentMethodsTable& paymentMethods() { return m_paymentMethods; }
    CategoriesTable& categories() { return m_categories; }
    ProductsTable& products() { return m_products; }
    CustomersTable& customers() { return m_customers; }
    RestaurantTablesTable& restaurantTables() { return m_restaurantTables; }
    StaffUsersTable& staffUsers() { return m_staffUsers; }
    SalesTable& sales() { return m_sales; }
    SalePaymentSplitsTable& salePaymentSplits() { return m_salePaymentSplits; }
    SaleItemsTable& saleItems() { return m_saleItems; }
    StockAdjustmentsTable& stockAdjustments() { return m_stockAdjustments; }
    ExpensesTable& expenses() { return m_expenses; }

    // The data-access objects; each lives as long as the database object.
    PaymentMethodDao& paymentMethodDao() const { return *m_paymentMethodDao; }
    CategoryDao& categoryDao() const { return *m_categoryDao; }
    BusinessDao& businessDao() const { return *m_businessDao; }
    CustomerDao& customerDao() const { return *m_customerDao; }
    StaffDao& staffDao() const { return *m_staffDao; }
    ProductDao& productDao() const { return *m_productDao; }
    StockAdjustmentDao& stockAdjustmentDao() const { return *m_stockAdjustmentDao; }
    ExpenseDao& expenseDao() const { return *m_expenseDao; }
    RestaurantTableDao& restaurantTableDao() const { return *m_restaurantTableDao; }

    // The CREATE TABLE texts of the fourteen tables, in creation order.
    QStringList createTableStatements() const;
    // The thirteen tables that carry sync_status and its update trigger, in
    // the order the triggers are made.
    static QStringList syncedTableNames();
    static QString syncPendingTriggerSql(const QString& table);
    static const QString& syncTombstonesTableSql();

    // Schema steps, safe to run again on an up-to-date store.
    static void createSyncPendingTriggers(SqlConnection& connection);
    static void ensureSyncTombstonesTable(SqlConnection& connection);

    // --- Sync bookkeeping. Raw SQL except the sync state writes, so live
    // queries do not re-run for the engine's own marks.

    // Every row of the business that is "pending" or "failed", table by table,
    // the business row first; money columns as amounts.
    QFuture<QList<PendingSyncRow>> pendingSyncRowsForBusiness(const QString& businessId);
    // Refuses any table outside syncMarkableTableNames(): the name can come
    // from a tombstone that travelled through the server.
    QFuture<void> markRowsSyncStatus(const QStringList& ids, SyncStatus status, const QString& table);
    // The thirteen synchronised tables and sync_tombstones.
    static const QStringList& syncMarkableTableNames();

    QFuture<qint64> lastPulledCursorForBusiness(const QString& businessId);
    QFuture<void> updatePullCursorForBusiness(const QString& businessId, qint64 cursor,
                                              const std::optional<QString>& lastError);
    QFuture<void> markPushAtForBusiness(const QString& businessId, const std::optional<QString>& lastError);
    QFuture<qint64> lastKnownAuthEpochForBusiness(const QString& businessId);
    QFuture<void> setLastKnownAuthEpochForBusiness(const QString& businessId, qint64 epoch);

    // deletedAt defaults to now; kept to the millisecond.
    QFuture<void> queueSyncDeleteTombstone(const QString& businessId, const QString& rowId,
                                           const QString& table,
                                           const std::optional<QDateTime>& deletedAt = std::nullopt);
    // The same inside a caller's transaction.
    void queueSyncDeleteTombstone(SqlConnection& connection, const QString& businessId, const QString& rowId,
                                  const QString& table,
                                  const std::optional<QDateTime>& deletedAt = std::nullopt);
    // Forgets accepted deletions made at or before the cutoff.
    QFuture<void> purgeSyncedTombstones(const QString& businessId, const QDateTime& cutoff);

    // Marks the business and every row of it pending, in one transaction.
    QFuture<void> markBusinessTreePending(const QString& businessId);
    void markBusinessTreePending(SqlConnection& connection, const QString& businessId);

    // Empties every user-data table in one transaction.
    QFuture<void> wipeAllUserData();

private:
    std::optional<SyncState> syncStateRow(SqlConnection& connection, const QString& businessId) const;
    QFuture<void>
    writeSyncState(const QString& businessId,
                   std::function<void(SyncStatesCompanion&, const std::optional<SyncState>&)> fill);

    std::unique_ptr<SqlConnection> open();
    void createSchema(SqlConnection& connection) const;

    QString m_databaseName;
    QString m_directory;
    Clock& m_clock;
    UpgradeStep m_upgrade;
    PreferenceStore* m_preferences = nullptr;

    BusinessesTable m_businesses{this};
    BusinessDevicesTable m_businessDevices{this};
    SyncStatesTable m_syncStates{this};
    PaymentMethodsTable m_paymentMethods{this};
    CategoriesTable m_categories{this};
    ProductsTable m_products{this};
    CustomersTable m_customers{this};
    RestaurantTablesTable m_restaurantTables{this};
    StaffUsersTable m_staffUsers{this};
    SalesTable m_sales{this};
    SalePaymentSplitsTable m_salePaymentSplits{this};
    SaleItemsTable m_saleItems{this};
    StockAdjustmentsTable m_stockAdjustments{this};
    ExpensesTable m_expenses{this};

    std::unique_ptr<PaymentMethodDao> m_paymentMethodDao;
    std::unique_ptr<CategoryDao> m_categoryDao;
    std::unique_ptr<SaleDao> m_saleDao;
    std::unique_ptr<BusinessDao> m_businessDao;
    std::unique_ptr<CustomerDao> m_customerDao;
    std::unique_ptr<StaffDao> m_staffDao;
    std::unique_ptr<ProductDao> m_productDao;
    std::unique_ptr<StockAdjustmentDao> m_stockAdjustmentDao;
    std::unique_ptr<ExpenseDao> m_expenseDao;
    std::unique_ptr<RestaurantTableDao> m_restaurantTableDao;
};

} // namespace quorvane
