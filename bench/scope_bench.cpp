/*
 * Measures what the dependency container costs at three depths: an empty scope, a scope with its
 * providers built, and a scope whose live providers have delivered their first values. The last
 * case works on a temporary data folder that is given one business beforehand and is then shared
 * by the iterations. There a scope is created, its providers are built, the watches are started
 * and the event loop is run until none is still loading. The same file is then read with plain
 * SQLite, so the app's time can be given as a multiple of the raw work.
 */
#include "core/database/app_database.h"
#include "core/providers/app_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/preference_providers.h"
#include "core/state/app_scope.h"
#include "features/auth/auth_providers.h"
#include "features/business/business_providers.h"
#include "features/categories/categories_providers.h"
#include "features/customers/customers_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/expenses/expenses_providers.h"
#include "features/inventory/inventory_providers.h"
#include "features/payments/payments_providers.h"
#include "features/products/products_providers.h"
#include "features/restaurant/kitchen/kitchen_providers.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/restaurant/tables/tables_providers.h"
#include "features/sales/sales_providers.h"
#include "features/staff/staff_providers.h"
#include "large_store.h"
#include "platform/window_manager.h"
#include "support/bench_main.h"
#include "support/bench_session.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <vector>

using namespace quorvane;
using quorvane::bench::MemoryPreferenceStore;
using quorvane::bench::NoWindowManager;
using quorvane::bench::rawExec;
using quorvane::bench::RawStatement;

namespace {

// A data folder with one business in its store, as a second start finds it.
class DataFolder {
public:
    // The variable is set before the scope exists, so that the store is created in the temporary
    // folder. It stays set afterwards, which is how later scopes find the same store.
    DataFolder() {
        qputenv("QUORVANE_DATA_DIR", m_dir.path().toUtf8());
        // Local to the constructor, so this scope is gone before a benchmark opens its own on the
        // same folder.
        AppScope scope(AppConfig::retail(), services());
        BusinessEntity business;
        business.name = QStringLiteral("Bench");
        business.currency = QStringLiteral("USD");
        business.createdAt = QDateTime::currentDateTime();
        // Blocks until the business is written, so the id is known and the database file exists
        // when the search below runs.
        m_businessId =
            scope[businessRepositoryProvider]
                .read()
                ->createFirstBusinessWithAdmin(QStringLiteral("Ada"), business, QStringLiteral("1234"))
                .result()
                .businessId;
        // The store's one file under the data folder.
        QDirIterator files(m_dir.path(), {QStringLiteral("*.sqlite")}, QDir::Files,
                           QDirIterator::Subdirectories);
        // Takes the first match; if there is none, the path stays empty.
        if (files.hasNext()) m_databasePath = files.next();
    }

    // Hands out pointers to members, so this object must outlive each scope built from them.
    // Preferences written by one scope are still there for the next.
    AppScope::Services services() { return {nullptr, nullptr, &m_preferences, &m_windows}; }
    const QString& businessId() const { return m_businessId; }
    const QString& databasePath() const { return m_databasePath; }

private:
    // Being first, it is ready when the constructor body asks for its path, and it is removed only
    // after the other members are gone.
    QTemporaryDir m_dir;
    MemoryPreferenceStore m_preferences;
    NoWindowManager m_windows;
    QString m_businessId;
    QString m_databasePath;
};

// The static outlives the scopes that borrow its services. The benchmark calls this before its
// loop, so setting up the business is not timed.
DataFolder& folder() {
    static DataFolder instance;
    return instance;
}

// Builds every provider the frame and the features declare, without reading
// the database.
void buildEveryProvider(AppScope& scope) {
    // Indexing the scope is what builds a provider; passing on the address keeps the lookup from
    // being optimised away without asking for a value. The list is kept by hand, so a new provider
    // counts in the figures only once it is added here.
    benchmark::DoNotOptimize(&scope[databaseProvider]);
    benchmark::DoNotOptimize(&scope[appBootstrapProvider]);
    benchmark::DoNotOptimize(&scope[selectedBusinessIdProvider]);
    benchmark::DoNotOptimize(&scope[appLifecycleProvider]);
    benchmark::DoNotOptimize(&scope[syncServiceProvider]);
    benchmark::DoNotOptimize(&scope[anonymousUsageServiceProvider]);
    benchmark::DoNotOptimize(&scope[appLocalePreferenceProvider]);
    benchmark::DoNotOptimize(&scope[appThemeModePreferenceProvider]);
    benchmark::DoNotOptimize(&scope[fullscreenPreferenceProvider]);
    benchmark::DoNotOptimize(&scope[posFeedbackPreferencesProvider]);
    benchmark::DoNotOptimize(&scope[anonymousUsagePreferenceProvider]);
    benchmark::DoNotOptimize(&scope[printerSettingsProvider]);
    benchmark::DoNotOptimize(&scope[authSessionProvider]);
    benchmark::DoNotOptimize(&scope[businessRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[businessesStreamProvider]);
    benchmark::DoNotOptimize(&scope[effectiveBusinessIdProvider]);
    benchmark::DoNotOptimize(&scope[effectiveBusinessProvider]);
    benchmark::DoNotOptimize(&scope[customerRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[customersForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[kitchenRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[kitchenQueueProvider]);
    benchmark::DoNotOptimize(&scope[restaurantTableRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[openOrdersProvider]);
    benchmark::DoNotOptimize(&scope[categoryRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[categoriesForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[expenseRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[expensesForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[staffRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[staffForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[stockAdjustmentRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[stockAdjustmentsForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[stockAdjustmentsForProductProvider]);
    benchmark::DoNotOptimize(&scope[productRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[productsForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[productSearchProvider]);
    benchmark::DoNotOptimize(&scope[paymentMethodRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[activePaymentMethodsForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[dashboardRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[dashboardStatsProvider]);
    benchmark::DoNotOptimize(&scope[salesRepositoryProvider]);
    benchmark::DoNotOptimize(&scope[salesForBusinessProvider]);
    benchmark::DoNotOptimize(&scope[posCartProvider]);
}

// The first value of every live provider for one business, as the screens
// after sign-in ask for them; returns once all have arrived.
class FirstValues {
public:
    FirstValues(AppScope& scope, const QString& businessId) {
        // Selected before the first watch starts, so that providers following the selection,
        // watched below without an id, begin with this business.
        scope[selectedBusinessIdProvider].set(businessId);
        // Asks for the bootstrap at once, before the watches; its progress is then polled through
        // the check added on the next line.
        scope[appBootstrapProvider].read();
        add(scope[appBootstrapProvider]);
        add(scope[businessesStreamProvider].watch());
        add(scope[effectiveBusinessProvider].watch());
        add(scope[customersForBusinessProvider].watch(businessId));
        add(scope[kitchenQueueProvider].watch(businessId));
        add(scope[openOrdersProvider].watch({businessId, std::nullopt}));
        add(scope[categoriesForBusinessProvider].watch(businessId));
        add(scope[expensesForBusinessProvider].watch(businessId));
        add(scope[staffForBusinessProvider].watch(businessId));
        add(scope[stockAdjustmentsForBusinessProvider].watch(businessId));
        add(scope[productsForBusinessProvider].watch(businessId));
        add(scope[productSearchProvider].watch(businessId));
        add(scope[activePaymentMethodsForBusinessProvider].watch(businessId));
        add(scope[dashboardStatsProvider].watch(businessId));
        add(scope[salesForBusinessProvider].watch(businessId));
    }

    // Values arrive through this thread's event loop, so it is run between checks instead of
    // blocking. Returns false after ten seconds, which the benchmark turns into a skipped row.
    bool waitForAll() {
        QElapsedTimer timer;
        timer.start();
        while (!allArrived()) {
            if (timer.hasExpired(10'000)) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }

private:
    // Keeps the watch alive as long as this object, shared between m_held and the check. The check
    // asks only whether loading has ended, not what the value is.
    template <typename T>
    void add(Watch<T> watch) {
        auto held = std::make_shared<Watch<T>>(std::move(watch));
        m_held.push_back(held);
        m_checks.push_back([held] { return !held->value().isLoading(); });
    }
    // No watch is held here: the check keeps a plain reference to a provider inside the scope, so
    // this object must be destroyed before the scope is.
    template <typename T>
    void add(FutureProvider<T>& provider) {
        m_checks.push_back([&provider] { return !provider.read().isLoading(); });
    }
    // Stops at the first value still loading, so a poll is cheap while early entries are
    // outstanding.
    bool allArrived() const {
        for (const auto& arrived : m_checks)
            if (!arrived()) return false;
        return true;
    }

    // Erasing the type lets watches of different values share one list, while each is still
    // destroyed as its own type.
    std::vector<std::shared_ptr<void>> m_held;
    std::vector<std::function<bool()>> m_checks;
};

// The raw work behind those first values: open the file and read each
// table the lists show once.
void rawFirstReads(const QString& path, const QByteArray& businessId) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    rawExec(db, "PRAGMA journal_mode = WAL");
    // Nine reads stand against fifteen awaited values. The bootstrap, effective business, kitchen
    // queue, open orders, product search and dashboard have no statement here, so their work shows
    // up only on the app's side of the ratio.
    for (const char* sql : {
             "SELECT * FROM businesses",
             "SELECT * FROM customers WHERE business_id = ?",
             "SELECT * FROM categories WHERE business_id = ?",
             "SELECT * FROM expenses WHERE business_id = ?",
             "SELECT * FROM staff_users WHERE business_id = ?",
             "SELECT * FROM stock_adjustments WHERE business_id = ?",
             "SELECT * FROM products WHERE business_id = ?",
             "SELECT * FROM payment_methods WHERE business_id = ?",
             "SELECT * FROM sales WHERE business_id = ?",
         }) {
        RawStatement statement(db, sql);
        // The businesses query has no parameter, and binding index 1 on it would be out of range.
        if (sqlite3_bind_parameter_count(statement.get()) > 0) statement.text(1, businessId);
        // Rows are stepped through without fetching a column, which makes this a floor and not a
        // copy of what the app does.
        while (statement.step()) {
        }
    }
    sqlite3_close(db);
}

double secondsOf(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

// An empty scope made and let go: what a test or a restart pays before any provider.
static void BM_ScopeCreation(benchmark::State& state) {
    // Made outside the loop, so only the scope's own construction and destruction are timed. Both
    // objects outlive each scope that points to them.
    MemoryPreferenceStore preferences;
    NoWindowManager windows;
    for (auto _ : state) {
        AppScope scope(AppConfig::retail(), {nullptr, nullptr, &preferences, &windows});
        benchmark::DoNotOptimize(&scope);
    }
}
BENCHMARK(BM_ScopeCreation);

// Every provider built (lookup, cycle check, build, reverse teardown) without
// touching the database: the container's own cost.
static void BM_ScopeBuildEveryProvider(benchmark::State& state) {
    MemoryPreferenceStore preferences;
    NoWindowManager windows;
    for (auto _ : state) {
        // Ends with the iteration, so tearing down what was built is part of the time.
        AppScope scope(AppConfig::retail(), {nullptr, nullptr, &preferences, &windows});
        buildEveryProvider(scope);
    }
}
BENCHMARK(BM_ScopeBuildEveryProvider)->Unit(benchmark::kMicrosecond);

// A new scope over a store with one business until the bootstrap and every
// live provider have their first value, against opening the file raw and
// reading each table once. Teardown is not timed.
static void BM_ScopeFirstReadOfEveryProvider(benchmark::State& state) {
    DataFolder& data = folder();
    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // The inner block sets the order of destruction: values goes first, then the scope its
            // checks refer to. Both are gone before the raw timer restarts, so teardown falls into
            // neither figure.
            auto scope = std::make_unique<AppScope>(AppConfig::retail(), data.services());
            buildEveryProvider(*scope);
            FirstValues values(*scope, data.businessId());
            if (!values.waitForAll()) {
                state.SkipWithError("a provider never delivered its first value");
                break;
            }
            const double seconds = secondsOf(timer);
            app += seconds;
            // Reported while the scope is still alive, which is what keeps its teardown out of the
            // manual time.
            state.SetIterationTime(seconds);
        }
        timer.restart();
        rawFirstReads(data.databasePath(), data.businessId().toUtf8());
        raw += secondsOf(timer);
    }
    // Turns the sums into means. Over 20 iterations, 0.6 s for the app and 0.1 s raw give app_ms
    // 30, raw_ms 5 and x_raw 6.
    const double n = double(state.iterations());
    state.counters["app_ms"] = app / n * 1000.0;
    state.counters["raw_ms"] = raw / n * 1000.0;
    // The raw sum is still 0 if the first iteration was skipped; the ratio is then reported as 0
    // instead of dividing by zero.
    state.counters["x_raw"] = raw > 0 ? app / raw : 0;
}
BENCHMARK(BM_ScopeFirstReadOfEveryProvider)->UseManualTime()->Unit(benchmark::kMillisecond);

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
