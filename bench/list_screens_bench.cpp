// The long-list screens opened on a shop after a year of trade (the year
// store: 100,000 sales, 5,000 expenses, 2,000 customers, 105,000 stock
// movements) beside the same shop with its catalogue only, in one process:
// CPU of the whole process (the database worker too) from building the
// screen to its first frame painted once its list has arrived, the memory
// it added, the cards it made, and beside it the raw read of the rows the
// screen lists, stepped on a connection of its own.

#include "year_store.h"

#include "core/config/app_config.h"
#include "core/state/app_scope.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/customers/presentation/customers_list_screen.h"
#include "features/expenses/presentation/expenses_list_screen.h"
#include "features/inventory/presentation/stock_adjustment_history_screen.h"
#include "features/sales/presentation/sales_list_controller.h"
#include "features/sales/presentation/sales_list_screen.h"
#include "features/sales/reports/report_screen_parts.h"
#include "features/sales/reports/tax_service_report_screen.h"
#include "features/sales/reports/transactions_list_screen.h"
#include "features/shell/presentation/shell_session.h"
#include "features/staff/presentation/staff_management_screen.h"
#include "features/staff/staff_providers.h"
#include "large_store.h"
#include "support/bench_main.h"
#include "support/bench_session.h"
#include "support/process_cost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// The retail database of a cached store, copied so the screens may write.
class Shop {
public:
    explicit Shop(bool history) {
        const QString source = cachedYearStore(history) + QStringLiteral("/documents/") +
                               AppConfig::retail().databaseName + QStringLiteral(".sqlite");
        // QFile::copy does not create missing directories, so the folder has to be there first.
        QDir().mkpath(m_dir.filePath(QStringLiteral("documents")));
        m_file = m_dir.filePath(QStringLiteral("documents/")) + AppConfig::retail().databaseName +
                 QStringLiteral(".sqlite");
        // The copy fails rather than overwrite an existing file. The target lies in a new
        // temporary directory, so a failure points to the source or the disk.
        if (!QFile::copy(source, m_file)) throw std::runtime_error("cannot copy the year store");
        qputenv("QUORVANE_DATA_DIR", m_dir.path().toUtf8());
        sqlite3* db = open();
        RawStatement owner(db,
                           "SELECT business_id, id FROM staff_users WHERE display_name = 'Owner' LIMIT 1");
        if (!owner.step()) throw std::runtime_error("no owner in the year store");
        // The column text belongs to the statement and becomes invalid once it is stepped, reset
        // or finalized, so both ids are copied into QStrings before that happens.
        businessId = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(owner.get(), 0)));
        ownerId = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(owner.get(), 1)));
        owner.reset();
        sqlite3_close(db);
    }
    // Each call returns a new read-only connection, which the caller must close. Being separate
    // from the application's connection, it can read the rows without sharing that one's page
    // cache by default.
    sqlite3* open() const {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the year store");
        return db;
    }
    QString businessId;
    QString ownerId;

private:
    QTemporaryDir m_dir;
    QString m_file;
};

Shop& shop(bool history) {
    static Shop year(true);
    static Shop products(false);
    return history ? year : products;
}

// The rows a screen lists, read raw: every column of each stepped once.
double rawReadMs(sqlite3* db, const char* sql, const QString& businessId, qint64& rows) {
    // Constructed before the clock starts, so the figure covers binding, stepping and reading the
    // columns but not this construction.
    RawStatement statement(db, sql);
    const qint64 start = processCpuNs();
    // Both parameters are bound for every query, and SQLite answers SQLITE_RANGE for an index that
    // a statement lacks. Queries with no use for the date therefore carry "?2 > 0", which is true
    // for every row. Thirty days back is 2,592,000 seconds.
    statement.text(1, businessId.toUtf8()).integer(2, QDateTime::currentSecsSinceEpoch() - 30 * 86'400);
    rows = 0;
    while (statement.step()) {
        for (int c = 0; c < sqlite3_column_count(statement.get()); ++c) {
            // Text is fetched as text, anything else as a 64-bit integer, where NULL reads as 0.
            // DoNotOptimize keeps the compiler from dropping values that nobody uses.
            if (sqlite3_column_type(statement.get(), c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(statement.get(), c));
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(statement.get(), c));
        }
        ++rows;
    }
    return double(processCpuNs() - start) / 1e6;
}

// One row of the table below. make returns a widget without a parent, which the caller owns;
// arrived is asked again and again between rounds of events, so it should be cheap and change
// nothing.
struct ScreenCase {
    const char* name;
    // The rows the screen shows when it opens, as one query (?1 business, ?2 thirty days back).
    const char* rawSql;
    std::function<QWidget*(AppScope&, ShellSession&)> make;
    // The screen has its list (or its empty state) and nothing more to read.
    std::function<bool(QWidget*)> arrived;
};

template <typename T>
T* as(QWidget* w) {
    // Nothing is checked at run time, so T has to be a class that the widget really is.
    return static_cast<T*>(w);
}

// The benchmark's first argument is an index into this array. A new entry needs its index added to
// ArgsProduct at the bottom, and the object name of its cards added to the pattern that counts
// them.
const ScreenCase kScreens[] = {
    {"salesList",
     "SELECT * FROM sales WHERE business_id = ?1 AND order_status = 'closed' AND created_at >= "
     "strftime('%s', 'now', 'start of day') AND ?2 > 0 ORDER BY created_at DESC",
     [](AppScope& scope, ShellSession& session) {
         return new SalesListScreen(scope, session, std::nullopt, SalesListScreen::Actions{.back = [] {}});
     },
     [](QWidget* w) { return !as<SalesListScreen>(w)->controller().isLoading(); }},
    {"transactions",
     "SELECT p.*, s.sale_number, s.created_at FROM sale_payment_splits p JOIN sales s ON s.id = p.sale_id "
     "WHERE s.business_id = ?1 AND s.created_at >= strftime('%s', 'now', 'start of day') AND ?2 > 0",
     [](AppScope& scope, ShellSession& session) {
         return new TransactionsListScreen(scope, session, {.back = [] {}});
     },
     [](QWidget* w) {
         return as<TransactionsListScreen>(w)->scaffold()->bodyName() == QLatin1String("content");
     }},
    {"taxReport",
     "SELECT * FROM sales WHERE business_id = ?1 AND created_at >= strftime('%s', 'now', 'start of day') "
     "AND ?2 > 0",
     [](AppScope& scope, ShellSession& session) { return new TaxServiceReportScreen(scope, session, [] {}); },
     [](QWidget* w) {
         return as<TaxServiceReportScreen>(w)->scaffold()->bodyName() == QLatin1String("content");
     }},
    {"stockHistory",
     "SELECT * FROM stock_adjustments WHERE business_id = ?1 AND created_at >= ?2 "
     "ORDER BY created_at DESC LIMIT 201",
     [](AppScope& scope, ShellSession& session) {
         return new StockAdjustmentHistoryScreen(scope, session, [] {});
     },
     [](QWidget* w) { return as<StockHistoryScreen>(w)->bodyName() == QLatin1String("history"); }},
    {"expenses", "SELECT * FROM expenses WHERE business_id = ?1 AND ?2 > 0 ORDER BY expense_date DESC",
     [](AppScope& scope, ShellSession&) { return new ExpensesListScreen(scope, [] {}); },
     [](QWidget* w) {
         // Either sign ends the wait: laid-out columns when there are expenses, or the empty-state
         // widget when there are none.
         return as<ExpensesListScreen>(w)->cardColumns() > 0 ||
                w->findChild<QWidget*>(QStringLiteral("expensesEmpty"));
     }},
    {"customers", "SELECT * FROM customers WHERE business_id = ?1 AND ?2 > 0 ORDER BY name",
     [](AppScope& scope, ShellSession& session) { return new CustomersListScreen(scope, session, [] {}); },
     [](QWidget* w) { return w->findChild<QWidget*>(QStringLiteral("customerTile")) != nullptr; }},
    {"staff", "SELECT * FROM staff_users WHERE business_id = ?1 AND ?2 > 0",
     [](AppScope& scope, ShellSession& session) { return new StaffManagementScreen(scope, session, [] {}); },
     [](QWidget* w) { return w->findChild<QWidget*>(QStringLiteral("staffCard")) != nullptr; }},
};

// One screen opened on a fresh scope over the shop: state.range(0) picks the
// screen, state.range(1) the year store (1) or the catalogue only (0).
void BM_OpenListScreen(benchmark::State& state) {
    const ScreenCase& screen = kScreens[state.range(0)];
    Shop& store = shop(state.range(1) != 0);
    state.SetLabel(QStringLiteral("%1/%2")
                       .arg(QString::fromLatin1(screen.name),
                            state.range(1) ? QStringLiteral("year") : QStringLiteral("productsOnly"))
                       .toStdString());
    sqlite3* raw = store.open();
    double cpuMs = 0, rawMs = 0, grownMb = 0, cards = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        // New for each iteration, so no setting saved by one opening affects the next. It is
        // declared before the scope, which holds a pointer to it, and so is destroyed after it.
        MemoryPreferenceStore preferences;
        AppScope scope(AppConfig::retail(),
                       AppScope::Services{nullptr, nullptr, &preferences, nullptr, nullptr});
        const std::optional<StaffEntity> owner =
            scope[staffRepositoryProvider].read()->getById(store.ownerId).result();
        if (!owner) {
            // SkipWithError does not leave the loop by itself, so the break is needed. The code
            // after the loop still runs and closes the raw connection.
            state.SkipWithError("no owner");
            break;
        }
        scope[authSessionProvider].login(*owner);
        MemberSession session;
        session.staff = owner;
        // Handles the events left by the login before the baselines are taken, so that they are
        // not charged to the screen.
        QApplication::processEvents();
        const double before = rssMb();
        const qint64 start = processCpuNs();
        std::unique_ptr<QWidget> page(screen.make(scope, session));
        page->resize(1366, 768);
        page->show();
        QElapsedTimer wall;
        wall.start();
        // The deadline is in wall time because CPU time hardly advances while the process sleeps.
        // It keeps a list that never arrives from hanging the run.
        while (!screen.arrived(page.get()) && wall.elapsed() < 60'000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        // One more round lets pending layout and show events finish before the frame is taken.
        QApplication::processEvents();
        // grab() renders the widget and its children before it returns, so the painting falls
        // inside the measured CPU time.
        const QPixmap frame = page->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        const double ms = double(processCpuNs() - start) / 1e6;
        // The library expects seconds here: 120 ms is passed as 0.12.
        state.SetIterationTime(ms / 1e3);
        cpuMs += ms;
        // Read while the page and the grabbed pixmap are both alive, so the growth includes the
        // pixmap.
        grownMb += rssMb() - before;
        // The search goes through all descendants, and the anchors make the whole object name
        // match, so a child named saleCardTitle would not count as a card.
        cards += double(page->findChildren<QWidget*>(QRegularExpression(QStringLiteral(
                                                         "^(saleCard|expenseCard|transactionLineCard|"
                                                         "taxServiceSaleRow|stockHistoryCard|"
                                                         "customerTile|staffCard)$")))
                            .size());
        // Runs after the screen's CPU time and memory have been taken, so it adds to neither. rows
        // is overwritten on each pass, which is why raw_rows is reported without dividing by n.
        rawMs += rawReadMs(raw, screen.rawSql, store.businessId, rows);
        // The screen was given references to the scope and the session, so it is destroyed while
        // both still exist.
        page.reset();
        QApplication::processEvents(); // deferred deletes
    }
    sqlite3_close(raw);
    // After a skipped run the count may be 0, and the floor of 1 keeps the averages from dividing
    // by zero.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_ms"] = cpuMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["raw_rows"] = double(rows);
    state.counters["cards"] = cards / n;
    state.counters["rss_mb"] = grownMb / n;
}
// Seven screens times two stores give 14 runs. Manual time makes the library report only what
// SetIterationTime was given, leaving out the login and the raw read, and the fixed count of three
// stops it from choosing its own number of repeats.
BENCHMARK(BM_OpenListScreen)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Widgets cannot be created without a QApplication; a core or GUI application object would not do.
QUORVANE_BENCHMARK_MAIN(QApplication)
