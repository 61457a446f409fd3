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
#include <tuple>
#include <type_traits>
#include <utility>

namespace quorvane {

class BusinessDao;
class CategoryDao;
class CustomerDao;
class PaymentMethodDao;
class PreferenceStore;
class SaleDao;
class SaleDaoQueries;
class StaffDao;
class ExpenseDao;
class ProductDao;
class RestaurantTableDao;
class StockAdjustmentDao;
class SyncDao;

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
    SaleDaoQueries& saleDaoQueries() const { return *m_saleDaoQueries; }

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
    SyncDao& syncDao() const { return *m_syncDao; }

    // How a table of the store takes part in sync.
    enum class SyncRole { none, row, tombstone };
    struct StoreTable {
        QString name;
        SyncRole sync;
        QString (*createSql)(); // null for sync_tombstones, made by its own schema step
    };
    // Every table of the store, in creation order (parents first): the one
    // list the schema, the sync marks and the wipe are derived from.
    static const QList<StoreTable>& storeTables();

    // The CREATE TABLE texts of the fourteen tables, in creation order.
    QStringList createTableStatements() const;
    // The thirteen tables that carry sync_status and its update trigger.
    static QStringList syncedTableNames();
    // The thirteen synchronised tables and sync_tombstones.
    static const QStringList& syncMarkableTableNames();
    // All fifteen tables, children before parents.
    static QStringList wipeOrder();
    static QString syncPendingTriggerSql(const QString& table);
    static const QString& syncTombstonesTableSql();

    // Schema steps, safe to run again on an up-to-date store.
    static void createSyncPendingTriggers(SqlConnection& connection);
    static void ensureSyncTombstonesTable(SqlConnection& connection);
    // Per sale line: the quantity this terminal last knew the server to hold
    // and the one it replaced; whether a change made here is not yet known
    // at the server's end (1) or is there and still this terminal's own (2);
    // and the quantities sent, or held at the server, since that change. A
    // version that carries one of them is no change by another terminal.
    // Beside it, per line, the count of the choice that set the quantity
    // held and the highest count heard of. Local only; made at every open,
    // so an older store gains them without a schema step.
    static void ensureLineQuantityTables(SqlConnection& connection);

    // Runs a data-access object's worker operation on the database thread:
    // db.async(&ProductDao::getById, id). Every argument is given (defaults
    // included), converted to the parameter's type at the call, and copied.
    template <typename Dao, typename R, typename... Params>
    QFuture<R> async(R (Dao::*op)(SqlConnection&, Params...) const, std::type_identity_t<Params>... args) {
        const Dao* dao = &daoOf(static_cast<const Dao*>(nullptr));
        return run(
            [dao, op, arguments = std::tuple<std::decay_t<Params>...>(args...)](SqlConnection& c) -> R {
                return std::apply([&](const auto&... a) -> R { return (dao->*op)(c, a...); }, arguments);
            });
    }

private:
    BusinessDao& daoOf(const BusinessDao*) const { return *m_businessDao; }
    CategoryDao& daoOf(const CategoryDao*) const { return *m_categoryDao; }
    CustomerDao& daoOf(const CustomerDao*) const { return *m_customerDao; }
    ExpenseDao& daoOf(const ExpenseDao*) const { return *m_expenseDao; }
    PaymentMethodDao& daoOf(const PaymentMethodDao*) const { return *m_paymentMethodDao; }
    ProductDao& daoOf(const ProductDao*) const { return *m_productDao; }
    SaleDao& daoOf(const SaleDao*) const { return *m_saleDao; }
    SaleDaoQueries& daoOf(const SaleDaoQueries*) const { return *m_saleDaoQueries; }
    RestaurantTableDao& daoOf(const RestaurantTableDao*) const { return *m_restaurantTableDao; }
    StaffDao& daoOf(const StaffDao*) const { return *m_staffDao; }
    StockAdjustmentDao& daoOf(const StockAdjustmentDao*) const { return *m_stockAdjustmentDao; }
    SyncDao& daoOf(const SyncDao*) const { return *m_syncDao; }

    QString filePath() const;
    std::unique_ptr<SqlConnection> open();
    std::unique_ptr<SqlConnection> openReader() const;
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
    std::unique_ptr<SaleDaoQueries> m_saleDaoQueries;
    std::unique_ptr<BusinessDao> m_businessDao;
    std::unique_ptr<CustomerDao> m_customerDao;
    std::unique_ptr<StaffDao> m_staffDao;
    std::unique_ptr<ProductDao> m_productDao;
    std::unique_ptr<StockAdjustmentDao> m_stockAdjustmentDao;
    std::unique_ptr<ExpenseDao> m_expenseDao;
    std::unique_ptr<RestaurantTableDao> m_restaurantTableDao;
    std::unique_ptr<SyncDao> m_syncDao;
};

} // namespace quorvane
