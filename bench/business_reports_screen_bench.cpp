// The business reports screen opened offscreen on the year store (50,000
// products, 100,000 sales with their items, payment parts and stock
// movements, expenses, manual adjustments) and on the same shop with its
// products only: process
// CPU and peak memory above the screen before it, until the report has
// painted its first settled frame, and the longest the window's thread went
// without answering meanwhile. Beside it, in the same program, the raw work:
// the rows the report is made of read with raw SQLite.

#include "core/providers/database_providers.h"
#include "core/state/app_scope.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/reports/presentation/business_reports_screen.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/shell/presentation/shell_session.h"
#include "large_store.h"
#include "platform/window_manager.h"
#include "support/bench_main.h"
#include "support/bench_session.h"
#include "support/process_cost.h"
#include "year_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <ctime>
#include <memory>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// The year store's retail data folder, or the same shop with its products only.
class ShopFolder {
public:
    explicit ShopFolder(bool history)
        : m_dir(cachedYearStore(history)) {
        m_path = m_dir + QStringLiteral("/documents/") + AppConfig::retail().databaseName +
                 QStringLiteral(".sqlite");
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the year store");
        RawStatement owner(db,
                           "SELECT staff_users.id, staff_users.business_id, staff_users.display_name FROM "
                           "staff_users WHERE role = 'admin' ORDER BY created_at LIMIT 1");
        if (!owner.step()) throw std::runtime_error("the year store has no owner");
        const auto text = [&](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(owner.get(), column)));
        };
        m_admin = StaffEntity{text(0), text(1), text(2), StaffRole::admin, true};
        owner.reset();
        sqlite3_close(db);
    }

    AppScope::Services services() { return {nullptr, nullptr, &m_preferences, &m_windows}; }
    void use() const { qputenv("QUORVANE_DATA_DIR", m_dir.toUtf8()); }
    const QString& businessId() const { return m_admin.businessId; }
    const StaffEntity& admin() const { return m_admin; }
    const QString& path() const { return m_path; }

private:
    QString m_dir;
    QString m_path;
    MemoryPreferenceStore m_preferences;
    NoWindowManager m_windows;
    StaffEntity m_admin;
};

ShopFolder& folder(bool history) {
    static ShopFolder productsOnly(false);
    static ShopFolder year(true);
    return history ? year : productsOnly;
}

// Runs the window's event loop until done() holds, and tells the longest
// the loop went without turning: how long the window did not answer.
template <typename Done>
double loopUntil(Done done, double& longestStall) {
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QElapsedTimer since;
    since.start();
    QElapsedTimer total;
    total.start();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        longestStall = std::max(longestStall, double(since.nsecsElapsed()) / 1e9);
        since.restart();
        if (done() || total.hasExpired(180'000)) loop.quit();
    });
    tick.start();
    loop.exec();
    return double(total.nsecsElapsed()) / 1e9;
}

// The rows a report of the period is made of, read raw: the period's sales,
// their items and payment parts, its movements and expenses, every product.
double rawReportReadSeconds(const ShopFolder& shop, std::optional<qint64> fromSeconds) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(shop.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the store");
    const double started = processCpuSeconds();
    {
        const char* saleConditions = "business_id = ?1 AND order_status = 'closed' AND created_at >= ?2";
        const QByteArray sales = QByteArray("SELECT * FROM sales WHERE ") + saleConditions;
        const QByteArray items =
            QByteArray("SELECT * FROM sale_items WHERE sale_id IN (SELECT id FROM sales WHERE ") +
            saleConditions + ")";
        const QByteArray splits =
            QByteArray("SELECT * FROM sale_payment_splits WHERE sale_id IN (SELECT id FROM sales WHERE ") +
            saleConditions + ")";
        const QByteArray business = shop.businessId().toUtf8();
        for (const QByteArray& sql :
             {sales, items, splits,
              QByteArray("SELECT * FROM stock_adjustments WHERE business_id = ?1 AND created_at >= ?2"),
              QByteArray("SELECT * FROM expenses WHERE business_id = ?1 AND expense_date >= ?2"),
              QByteArray("SELECT * FROM products WHERE business_id = ?1 AND ?2 IS NOT NULL")}) {
            RawStatement statement(db, sql.constData());
            statement.text(1, business).integer(2, fromSeconds.value_or(0));
            while (statement.step()) {
                const int columns = sqlite3_column_count(statement.get());
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement.get(), c));
            }
        }
    }
    const double seconds = processCpuSeconds() - started;
    sqlite3_close(db);
    return seconds;
}

struct Opened {
    double cpu = 0;
    double wall = 0;
    double stall = 0;
    double peakAbove = 0; // MB
    double settledAbove = 0;
};

// The screen from its creation to a painted report of the default period
// (30 days); then, with `allDates`, a tap on "All dates" to its painted report.
Opened openReports(ShopFolder& shop, bool allDates, int width) {
    shop.use();
    AppScope scope(AppConfig::retail(), shop.services());
    scope[authSessionProvider].login(shop.admin());
    MemberSession session;
    session.staff = shop.admin();
    // What the dashboard already holds when its tile is tapped.
    auto businesses = scope[businessesStreamProvider].watch();
    auto business = scope[effectiveBusinessProvider].watch();
    double ignored = 0;
    loopUntil([&] { return !business.value().isLoading() && business.value().valueOr(std::nullopt); },
              ignored);
    QPixmap frame(width, 800);

    Opened run;
    auto screen = std::make_unique<BusinessReportsScreen>(scope, session, [] {});
    screen->resize(width, 800);
    const auto settle = [&] {
        run.wall += loopUntil([&] { return screen->bodyName() == QLatin1String("content"); }, run.stall);
        screen->render(&frame);
    };
    double before = rssMb();
    resetPeak();
    double started = processCpuSeconds();
    screen->show();
    settle();
    if (allDates) {
        before = rssMb();
        resetPeak();
        run = Opened{};
        started = processCpuSeconds();
        screen->periodChips()->setPeriod(ReportPeriod::all);
        settle();
    }
    run.cpu = processCpuSeconds() - started;
    run.peakAbove = peakMb() - before;
    run.settledAbove = rssMb() - before;
    return run;
}

void reportOpened(benchmark::State& state, const Opened& total, double raw) {
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = total.cpu / n * 1e3;
    state.counters["raw_cpu_ms"] = raw / n * 1e3;
    state.counters["x_raw"] = raw > 0 ? total.cpu / raw : 0;
    state.counters["stall_ms"] = total.stall * 1e3;
    state.counters["peak_MB"] = total.peakAbove / n;
    state.counters["kept_MB"] = total.settledAbove / n;
}

// Arguments: history (0 products only, 1 a year), period (0 30 days, 1 all dates), window width.
void BM_BusinessReportsScreen(benchmark::State& state) {
    ShopFolder& shop = folder(state.range(0) != 0);
    const bool allDates = state.range(1) != 0;
    Opened total;
    double raw = 0;
    for (auto _ : state) {
        const Opened run = openReports(shop, allDates, int(state.range(2)));
        state.SetIterationTime(run.wall);
        total.cpu += run.cpu;
        total.wall += run.wall;
        total.stall = std::max(total.stall, run.stall);
        total.peakAbove += run.peakAbove;
        total.settledAbove += run.settledAbove;
        raw += rawReportReadSeconds(
            shop, allDates ? std::nullopt : std::optional(QDateTime::currentSecsSinceEpoch() - 30 * 86'400));
    }
    reportOpened(state, total, raw);
}
BENCHMARK(BM_BusinessReportsScreen)
    ->ArgNames({"year", "all", "width"})
    ->Args({0, 0, 1366})
    ->Args({1, 0, 1366})
    ->Args({1, 1, 1366})
    ->Args({1, 0, 700})
    ->Args({1, 1, 700})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

QUORVANE_BENCHMARK_MAIN(QApplication)
