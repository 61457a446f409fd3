// The whole program on a year of trade beside the same shop with its
// catalogue only: start-up, every destination and every dashboard tile
// opened, and the actions a shop repeats all day with the lists open (a
// barcode scan at the counter also beside a small shop's catalogue). And
// the first start on a new terminal to its first frame, beside a bare Qt
// program's first frame (FirstFrame/<edition>). And sign-out and sign-in
// again many times, as a till's staff change over the weeks it runs
// (SignInCycles/<edition>). And the public menu's preview of a restaurant,
// beside the raw work under it: the categories and products it lays out,
// read from the catalogue (Screen/restaurant/publicMenuPreview).
//
// Each measurement runs the real program (both editions, offscreen) in a
// child process of its own, so one slow screen cannot hold up the others
// and every figure is the whole process's: CPU of all its threads until the
// screen is settled (no work for a while after its last paint), resident
// memory and its peak. Run one screen alone with
//   screens_bench --benchmark_filter='Screen/retail/businessReports$'
// QUORVANE_SCREEN_TIMEOUT_S (default 120) bounds each child.

#include "year_store.h"

#include "bootstrap.h"
#include "core/config/app_config.h"
#include "core/database/app_database.h"
#include "core/diagnostics/guarded_zone.h"
#include "core/providers/database_providers.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_list_view.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/categories/categories_providers.h"
#include "features/categories/domain/category_repository.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "features/products/domain/product_repository.h"
#include "features/products/products_providers.h"
#include "features/restaurant/kitchen/domain/kitchen_repository.h"
#include "features/restaurant/kitchen/kitchen_providers.h"
#include "features/sales/domain/sales_repository.h"
#include "features/sales/presentation/pos_controller.h"
#include "features/sales/presentation/pos_screen.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/role_based_shell.h"
#include "main_window.h"
#include "platform/platform_registry.h"
#include "register_generated_plugins.h"
#include "support/process_cost.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

using Steady = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// What the process costs

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

// Samples the process CPU every millisecond on a thread of its own and keeps
// when the process last worked: settled means nothing worked for a while.
class WorkWatch {
public:
    WorkWatch()
        : m_thread([this] { run(); }) {}
    ~WorkWatch() {
        m_stop = true;
        m_thread.join();
    }
    qint64 lastBusyNs() const { return m_lastBusyNs; }
    // The process's CPU without this thread's own.
    qint64 othersCpuNs() const { return processCpuNs() - m_ownCpuNs; }
    qint64 lastBusyCpuNs() const { return m_lastBusyCpuNs; }

private:
    static qint64 ownCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    // Bytes the process had read from storage: a query waiting on the disk
    // is work still to do though it spends no CPU.
    static qint64 storageReadBytes(int fd) {
        char text[1024];
        const ssize_t size = pread(fd, text, sizeof text - 1, 0);
        if (size <= 0) return 0;
        text[size] = '\0';
        const char* field = std::strstr(text, "\nread_bytes: ");
        return field ? std::atoll(field + 13) : 0;
    }

    // What the background threads (the database's above all) asked of the
    // CPUs so far: the time they ran plus the time they waited, runnable,
    // for a CPU. On a loaded machine a query can wait a long while, using
    // none, and that is not a settled program. The window's thread is left
    // out: the driver's own polling wakes it.
    static qint64 othersDemandNs(pid_t self) {
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return 0;
        qint64 demand = 0;
        while (dirent* entry = readdir(tasks)) {
            const int task = std::atoi(entry->d_name);
            if (entry->d_name[0] == '.' || task == self || task == getpid()) continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/task/%s/schedstat", entry->d_name);
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char text[128];
            const ssize_t size = read(fd, text, sizeof text - 1);
            close(fd);
            if (size <= 0) continue;
            text[size] = '\0';
            char* end = nullptr;
            const long long running = std::strtoll(text, &end, 10);
            const long long waiting = std::strtoll(end, nullptr, 10);
            demand += running + waiting;
        }
        closedir(tasks);
        return demand;
    }

    void run() {
        const pid_t self = pid_t(syscall(SYS_gettid));
        const int io = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
        qint64 previousRead = storageReadBytes(io);
        qint64 previous = othersCpuNs();
        qint64 previousDemand = othersDemandNs(self);
        qint64 previousAt = nowNs();
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            m_ownCpuNs = ownCpuNs();
            const qint64 cpu = othersCpuNs();
            const qint64 at = nowNs();
            // More than a fifth of a core over the interval is work; a loaded
            // machine stretches the interval, so the bar is relative to it.
            const qint64 read = storageReadBytes(io);
            const qint64 demand = othersDemandNs(self);
            const qint64 bar = std::max<qint64>(400'000, (at - previousAt) / 5);
            if (cpu - previous > bar || demand - previousDemand > bar || read != previousRead) {
                if (m_trace)
                    std::fprintf(stderr, "busy %lld ms: %lld us\n", static_cast<long long>(at / 1'000'000),
                                 static_cast<long long>((cpu - previous) / 1000));
                m_lastBusyNs = at;
                m_lastBusyCpuNs = cpu;
            }
            previous = cpu;
            previousAt = at;
            previousRead = read;
            previousDemand = demand;
        }
        close(io);
    }

    const bool m_trace = !qEnvironmentVariableIsEmpty("QUORVANE_BENCH_TRACE_WORK");
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_ownCpuNs{0};
    std::atomic<qint64> m_lastBusyNs{nowNs()};
    std::atomic<qint64> m_lastBusyCpuNs{processCpuNs()};
    std::thread m_thread;
};

// ---------------------------------------------------------------------------
// The child: the program itself, driven as a user would

qint64 g_mainNs = 0;
std::atomic<qint64> g_lastCommitNs{0};
int g_timeoutMs = 120'000;

void say(const char* format, auto... values) {
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

// Runs the program's event loop until done holds, looking every 20 ms: a
// tighter loop would itself be the work the watch sees.
// Set while a tile that may open a modal dialog is measured: the dialog runs
// its own loop, which must end once settled before this one can.
bool g_closeModalOnSettle = false;

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30'000) {
    if (done()) return true;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    bool met = false;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met && g_closeModalOnSettle) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        }
        if (met || timer.elapsed() > timeoutMs) loop.quit();
    });
    tick.start();
    loop.exec();
    return met;
}

template <typename T = QWidget>
T* findShown(const QString& name = {}, const std::function<bool(T*)>& also = {}) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        QList<T*> candidates = top->findChildren<T*>(name);
        if (auto* self = qobject_cast<T*>(top); self && (name.isEmpty() || top->objectName() == name))
            candidates.prepend(self);
        for (T* widget : candidates) {
            if (widget->isVisible() && (!also || also(widget))) return widget;
        }
    }
    return nullptr;
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

struct Step {
    double cpuMs = 0;
    double wallMs = 0;
    double refreshMs = -1; // from the last commit until every list that changed has shown it
    double quietMs = -1;   // from the last commit to the last work, animations included
    int listsChanged = 0;
    double rssBeforeMb = 0;
    double rssMb = 0;
    double peakMb = 0;
    bool settled = false;
};

// With QUORVANE_BENCH_SHOTS set to a folder, a picture of the window after
// each step, to see what was measured.
void shoot(const char* name) {
    const QString folder = qEnvironmentVariable("QUORVANE_BENCH_SHOTS");
    if (folder.isEmpty()) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->isWindow() && !qobject_cast<QDialog*>(top))
            top->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
}

// When the lists took a commit's change: each list whose model changed
// after the commit counts at the change, and at the end of its next painted
// frame when on show (a change to rows out of view paints nothing). A toast
// or a sheet still sliding in is not a list refresh.
class ListWatch : public QObject {
public:
    // The lists held by every window, hidden pages included.
    void attach() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* view : top->findChildren<QAbstractItemView*>())
                watch(view->viewport(), view->model(), view);
            for (auto* list : top->findChildren<AppListView*>())
                watch(list->viewport(), list->model(), nullptr);
        }
    }
    void reset() {
        m_lastTakenNs = 0;
        m_changed.clear();
        m_pending.clear();
    }
    qint64 lastTakenNs() const { return m_lastTakenNs; }
    int listsChanged() const { return int(m_changed.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !m_pending.contains(watched)) return false;
        // Stamped once the frame is drawn, not when it starts.
        watched->event(event);
        m_pending.remove(watched);
        take(nowNs());
        return true;
    }

private:
    void watch(QWidget* viewport, QAbstractItemModel* model, QAbstractItemView* view) {
        if (!model || m_watched.contains(viewport)) return;
        m_watched.insert(viewport);
        viewport->installEventFilter(this);
        const auto changed = [this, viewport] {
            const qint64 commit = g_lastCommitNs;
            if (commit == 0) return;
            m_changed.insert(viewport);
            take(nowNs());
            if (viewport->isVisible()) m_pending.insert(viewport);
        };
        // Changed rows of an item view that are all out of view paint nothing:
        // the list has taken the change then.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [changed, view, viewport, this](const QModelIndex& first, const QModelIndex& last) {
                    changed();
                    if (!view || last.row() - first.row() > 1000) return;
                    for (int row = first.row(); row <= last.row(); ++row)
                        if (view->visualRect(first.siblingAtRow(row)).intersects(viewport->rect())) return;
                    m_pending.remove(viewport);
                });
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
    void take(qint64 at) { m_lastTakenNs = std::max(m_lastTakenNs, at); }

    QSet<QObject*> m_watched;
    QSet<QObject*> m_changed;
    QSet<QObject*> m_pending;
    qint64 m_lastTakenNs = 0;
};

ListWatch* g_lists = nullptr;

class Driver {
public:
    explicit Driver(WorkWatch& watch)
        : m_watch(watch) {}

    // Waits until quietMs passed without work; false at the deadline.
    bool settle(qint64 sinceNs, int quietMs, int timeoutMs) {
        return waitUntil(
            [&] { return nowNs() - std::max(m_watch.lastBusyNs(), sinceNs) > qint64(quietMs) * 1'000'000; },
            timeoutMs);
    }

    // Runs action and waits for the program to settle after it.
    Step measure(const char* name, const std::function<bool()>& action, int quietMs = 300) {
        QCoreApplication::processEvents();
        Step step;
        step.rssBeforeMb = rssMb();
        resetPeak();
        const qint64 startCpu = m_watch.othersCpuNs();
        const qint64 start = nowNs();
        say("BEGIN %s %lld", name, static_cast<long long>(startCpu));
        g_lastCommitNs = 0;
        if (g_lists) g_lists->reset();
        const QByteArray quiet = qgetenv("QUORVANE_BENCH_QUIET_MS");
        if (!quiet.isEmpty()) quietMs = std::max(quietMs, quiet.toInt());
        bool done = action();
        if (done) done = settle(start, quietMs, g_timeoutMs);
        const qint64 lastBusy = std::max(m_watch.lastBusyNs(), start);
        const qint64 lastCpu =
            m_watch.lastBusyNs() >= start ? m_watch.lastBusyCpuNs() : m_watch.othersCpuNs();
        step.cpuMs = double(std::max<qint64>(0, lastCpu - startCpu)) / 1e6;
        step.wallMs = double(lastBusy - start) / 1e6;
        if (const qint64 commit = g_lastCommitNs; commit > 0) {
            step.quietMs = double(std::max<qint64>(0, lastBusy - commit)) / 1e6;
            if (g_lists) {
                step.listsChanged = g_lists->listsChanged();
                step.refreshMs = double(std::max<qint64>(0, g_lists->lastTakenNs() - commit)) / 1e6;
            }
        }
        step.rssMb = rssMb();
        step.peakMb = peakMb();
        step.settled = done;
        report(name, step);
        shoot(name);
        return step;
    }

    static void report(const char* name, const Step& step) {
        say("STEP %s cpu_ms=%.2f wall_ms=%.2f refresh_ms=%.2f quiet_ms=%.2f lists=%d rss_before_mb=%.1f "
            "rss_mb=%.1f peak_mb=%.1f settled=%d",
            name, step.cpuMs, step.wallMs, step.refreshMs, step.quietMs, step.listsChanged, step.rssBeforeMb,
            step.rssMb, step.peakMb, step.settled ? 1 : 0);
    }

private:
    WorkWatch& m_watch;
};

RoleBasedShell* shell() {
    return findShown<RoleBasedShell>();
}

AppScope* appScope() {
    auto* root = findShown<ProviderScope>();
    return root ? &root->scope() : nullptr;
}

std::shared_ptr<AppDatabase> database() {
    return (*appScope())[databaseProvider].read();
}

QString firstValue(const QString& sql) {
    const QList<SqlRow> rows = database()->customSelect(sql).result();
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

bool signIn() {
    QAbstractButton* tile = nullptr;
    if (!waitUntil(
            [&] {
                tile =
                    findShown<QAbstractButton>(QStringLiteral("pinLoginStaffTile"), [](QAbstractButton* b) {
                        return b->accessibleName() == QLatin1String(kYearStoreOwner);
                    });
                return tile != nullptr;
            },
            60'000))
        return false;
    click(tile);
    QWidget* dots = nullptr;
    if (!waitUntil([&] { return (dots = findShown(QStringLiteral("pinLoginPinDots"))) != nullptr; }))
        return false;
    QTest::keyClicks(dots, QString::fromLatin1(kYearStorePin));
    QTest::keyClick(dots, Qt::Key_Return);
    // Signed in once the sale screen shows the catalogue.
    return waitUntil(
        [] {
            auto* pos = findShown<PosScreen>();
            return shell() && shell()->appShell() && pos && pos->controller().hasAvailableProducts();
        },
        g_timeoutMs);
}

int destinationIndex(ShellScreen screen) {
    const QList<AppDestination>& destinations = shell()->appShell()->destinations();
    for (int i = 0; i < destinations.size(); ++i) {
        if (destinations.at(i).screen == screen) return i;
    }
    return -1;
}

const std::map<QString, ShellScreen>& destinationNames() {
    static const std::map<QString, ShellScreen> names{
        {QStringLiteral("pos"), ShellScreen::pos},
        {QStringLiteral("openOrders"), ShellScreen::openOrders},
        {QStringLiteral("productsList"), ShellScreen::productsList},
        {QStringLiteral("publicMenu"), ShellScreen::publicMenu},
        {QStringLiteral("kitchenDisplay"), ShellScreen::kitchenDisplay},
        {QStringLiteral("salesList"), ShellScreen::salesList},
        {QStringLiteral("dashboard"), ShellScreen::dashboard},
    };
    return names;
}

const std::map<QString, DashboardTarget>& tileNames() {
    static const std::map<QString, DashboardTarget> names{
        {QStringLiteral("sales"), DashboardTarget::sales},
        {QStringLiteral("outstandingSales"), DashboardTarget::outstandingSales},
        {QStringLiteral("transactions"), DashboardTarget::transactions},
        {QStringLiteral("taxServiceReport"), DashboardTarget::taxServiceReport},
        {QStringLiteral("businessReports"), DashboardTarget::businessReports},
        {QStringLiteral("expenses"), DashboardTarget::expenses},
        {QStringLiteral("products"), DashboardTarget::products},
        {QStringLiteral("categories"), DashboardTarget::categories},
        {QStringLiteral("restaurantTables"), DashboardTarget::restaurantTables},
        {QStringLiteral("stockAdjustment"), DashboardTarget::stockAdjustment},
        {QStringLiteral("stockHistory"), DashboardTarget::stockHistory},
        {QStringLiteral("businessSettings"), DashboardTarget::businessSettings},
        {QStringLiteral("paymentMethods"), DashboardTarget::paymentMethods},
        {QStringLiteral("customers"), DashboardTarget::customers},
        {QStringLiteral("staff"), DashboardTarget::staff},
        {QStringLiteral("printerSettings"), DashboardTarget::printerSettings},
        {QStringLiteral("appSettings"), DashboardTarget::appSettings},
        {QStringLiteral("supportFeedback"), DashboardTarget::supportFeedback},
        {QStringLiteral("privacyPolicy"), DashboardTarget::privacyPolicy},
        {QStringLiteral("deleteAccount"), DashboardTarget::deleteAccount},
        {QStringLiteral("addBusiness"), DashboardTarget::addBusiness},
    };
    return names;
}

ManagementTile* dashboardTile(DashboardTarget target) {
    auto* dashboard = findShown<DashboardScreen>();
    if (!dashboard) return nullptr;
    for (TileGrid* grid : dashboard->tileGrids()) {
        for (ManagementTile* tile : grid->tiles()) {
            if (tile->data().target == target) return tile;
        }
    }
    return nullptr;
}

// Back to the shell's own page: dialogs closed, pushed pages popped.
void goBack() {
    for (int i = 0; i < 10; ++i) {
        if (auto* dialog = findShown<QDialog>()) {
            dialog->reject();
        } else if (shell() && shell()->currentPage() != shell()->appShell()) {
            shell()->popPage();
        } else {
            break;
        }
        QCoreApplication::processEvents();
    }
}

bool selectDestination(ShellScreen screen) {
    const int index = destinationIndex(screen);
    if (index < 0) return false;
    shell()->appShell()->select(index);
    return true;
}

// Opens one screen (a destination or a dashboard tile); false when this
// edition has no such screen for the owner.
bool openScreen(Driver& driver, const QString& name, const QString& label, int quietMs = 300) {
    if (const auto d = destinationNames().find(name); d != destinationNames().end()) {
        const int index = destinationIndex(d->second);
        if (index < 0) return false;
        // Sign-in lands on the sale screen: choosing it again would measure
        // nothing, so it is measured coming back from the dashboard.
        if (shell()->appShell()->selectedIndex() == index && selectDestination(ShellScreen::dashboard))
            driver.settle(nowNs(), 300, g_timeoutMs);
        driver.measure(
            qPrintable(label), [&] { return selectDestination(d->second); }, quietMs);
        return true;
    }
    const auto t = tileNames().find(name);
    if (t == tileNames().end() || !selectDestination(ShellScreen::dashboard)) return false;
    driver.settle(nowNs(), 200, g_timeoutMs);
    ManagementTile* tile = dashboardTile(t->second);
    if (!tile) return false;
    // Clicked from the event loop: a dialog's exec() would hold the click.
    g_closeModalOnSettle = true;
    driver.measure(
        qPrintable(label),
        [&] {
            QTimer::singleShot(0, tile, [tile] { click(tile); });
            return true;
        },
        quietMs);
    g_closeModalOnSettle = false;
    if (t->second == DashboardTarget::businessReports) {
        if (auto* all = findShown<QAbstractButton>(QStringLiteral("periodAll")))
            driver.measure(qPrintable(label + QStringLiteral("_allDates")), [&] {
                click(all);
                return true;
            });
    }
    return true;
}

// The lists a till keeps open: the sale screen, and in a restaurant the open
// orders and the kitchen, each built once and kept by the shell.
void openTillLists(Driver& driver) {
    for (ShellScreen screen : {ShellScreen::openOrders, ShellScreen::kitchenDisplay, ShellScreen::pos}) {
        if (selectDestination(screen)) driver.settle(nowNs(), 300, g_timeoutMs);
    }
}

void traceCommits() {
    database()
        ->run([](SqlConnection& c) {
            sqlite3_trace_v2(
                c.handle(), SQLITE_TRACE_PROFILE,
                [](unsigned, void*, void* statement, void*) {
                    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                    if (sql && qstrncmp(sql, "COMMIT", 6) == 0) g_lastCommitNs = nowNs();
                    return 0;
                },
                nullptr);
        })
        .waitForFinished();
}

// Puts a product in the cart as a tap on its tile would.
bool fillCart(int round) {
    auto* pos = findShown<PosScreen>();
    if (!pos) return false;
    // Read where the grid reads: a copy of the shown products would cost the
    // tap a year's catalogue that a real tap never pays.
    const PosController& controller = pos->controller();
    if (!controller.catalogue()) return false;
    const QList<qsizetype>& rows = controller.visibleRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ProductEntity& product =
            controller.catalogue()->products().at(rows.at((round * 7 + i) % rows.size()));
        if (product.isService || product.stockQty > 5) {
            pos->controller().add(product);
            return true;
        }
    }
    return false;
}

bool counterSale(int round) {
    if (!fillCart(round)) return false;
    auto* main = findShown<QAbstractButton>(QStringLiteral("cartMainButton"));
    if (!main) return false;
    click(main);
    QAbstractButton* confirm = nullptr;
    if (!waitUntil([&] { return (confirm = findShown<QAbstractButton>(QStringLiteral("checkoutConfirm"))); }))
        return false;
    click(confirm);
    return waitUntil([] { return findShown(QStringLiteral("saleReceiptSheet")) != nullptr; });
}

// A keyboard-wedge scanner reading a stocked product's code: its digits a
// few milliseconds apart into the search field, then Enter, as the keys
// come from the device; done once the cart holds one more unit.
bool wedgeScan(int round) {
    auto* pos = findShown<PosScreen>();
    if (!pos || !pos->controller().catalogue()) return false;
    const ProductList& products = pos->controller().catalogue()->products();
    QString code;
    for (qsizetype i = 0; i < products.size() && code.isEmpty(); ++i) {
        const ProductEntity& product = products.at((qsizetype(round) * 7919 + i) % products.size());
        if (product.isAvailable && product.barcode && (product.isService || product.stockQty > 5))
            code = product.barcode->trimmed();
    }
    if (code.isEmpty()) return false;
    const auto units = [pos] {
        qint64 count = 0;
        for (const CartLine& line : pos->controller().cart().state().lines)
            count += line.quantity;
        return count;
    };
    const qint64 before = units();
    QLineEdit* field = pos->searchField();
    qsizetype typed = 0;
    QTimer scanner;
    scanner.setTimerType(Qt::PreciseTimer);
    scanner.setInterval(3);
    QObject::connect(&scanner, &QTimer::timeout, [&] {
        if (typed < code.size()) {
            QTest::keyClick(field, code.at(typed++).toLatin1());
        } else {
            QTest::keyClick(field, Qt::Key_Return);
            scanner.stop();
        }
    });
    scanner.start();
    return waitUntil([&] { return !scanner.isActive() && units() > before; });
}

bool sendOrder(int round) {
    if (!fillCart(round)) return false;
    auto* main = findShown<QAbstractButton>(QStringLiteral("cartMainButton"));
    if (!main) return false;
    click(main);
    QAbstractButton* table = nullptr;
    if (!waitUntil(
            [&] { return (table = findShown<QAbstractButton>(QStringLiteral("restaurantTableTile"))); }))
        return false;
    click(table);
    return true;
}

bool advanceKitchenItem() {
    const QString business = firstValue(QStringLiteral("SELECT id FROM businesses LIMIT 1"));
    const QList<SqlRow> rows =
        database()
            ->customSelect(QStringLiteral(
                "SELECT sale_items.id, sale_items.item_status FROM sale_items JOIN sales ON sales.id = "
                "sale_items.sale_id WHERE sales.order_status = 'open' AND sale_items.item_status IN "
                "('new', 'preparing', 'ready') ORDER BY sales.created_at LIMIT 1"))
            .result();
    if (rows.isEmpty()) return false;
    const QString status = rows.first().value(1).toString();
    const QString next = status == QLatin1String("new")         ? QStringLiteral("preparing")
                         : status == QLatin1String("preparing") ? QStringLiteral("ready")
                                                                : QStringLiteral("completed");
    (*appScope())[kitchenRepositoryProvider].read()->updateItemStatus(business,
                                                                      rows.first().value(0).toString(), next);
    return true;
}

bool refundSale() {
    const QString business = firstValue(QStringLiteral("SELECT id FROM businesses LIMIT 1"));
    const QString owner =
        firstValue(QStringLiteral("SELECT id FROM staff_users WHERE role = 'admin' LIMIT 1"));
    const QString sale = firstValue(QStringLiteral(
        "SELECT id FROM sales WHERE order_status = 'closed' AND refunded_at IS NULL AND sale_type = 'cash' "
        "ORDER BY created_at DESC LIMIT 1"));
    if (sale.isEmpty()) return false;
    (*appScope())[salesRepositoryProvider].read()->refundSale(business, sale, owner);
    return true;
}

// Opens the public menu screen, then its preview of every available product;
// then, with the preview open, the read it stands on: the business's
// categories and menu products through the repositories, and the same rows
// read with raw SQLite.
void previewMenu(Driver& driver) {
    if (!openScreen(driver, QStringLiteral("publicMenu"), QStringLiteral("publicMenuPreview_screen"))) {
        say("MISSING %s", "publicMenu");
        return;
    }
    // A first visit shows the privacy notice.
    if (auto* notice = findShown<QAbstractButton>(QStringLiteral("publicMenuNoticeContinue"))) {
        click(notice);
        driver.settle(nowNs(), 300, g_timeoutMs);
    }
    auto* button = findShown<QAbstractButton>(QStringLiteral("publicMenuPreviewButton"));
    if (!button || !waitUntil([button] { return button->isEnabled(); })) {
        say("ERROR %s", "no preview button");
        return;
    }
    driver.measure("publicMenuPreview", [&] {
        click(button);
        return waitUntil([] { return findShown(QStringLiteral("publicMenuPreview")) != nullptr; },
                         g_timeoutMs);
    });
    driver.measure("publicMenuPreview_read", [] {
        const QString business = firstValue(QStringLiteral("SELECT id FROM businesses LIMIT 1"));
        AppScope& scope = *appScope();
        QFuture<QList<CategoryEntity>> categories =
            scope[categoryRepositoryProvider].read()->listByBusiness(business);
        QFuture<QList<ProductEntity>> products =
            scope[productRepositoryProvider].read()->listMenuByBusiness(business);
        return !categories.result().isEmpty() || !products.result().isEmpty();
    });
    // The same rows stepped through with raw SQLite on the database's thread,
    // each text made a string.
    driver.measure("publicMenuPreview_raw", [] {
        const QString business = firstValue(QStringLiteral("SELECT id FROM businesses LIMIT 1"));
        const QByteArray id = business.toUtf8();
        const qint64 rows =
            database()
                ->run([id](SqlConnection& c) {
                    qint64 count = 0;
                    for (const char* sql :
                         {"SELECT id, name FROM categories WHERE business_id = ?1",
                          "SELECT id, name, description, price, image, category_id FROM products NOT "
                          "INDEXED WHERE business_id = ?1 AND is_available <> 0 ORDER BY created_at, id"}) {
                        sqlite3_stmt* statement = nullptr;
                        sqlite3_prepare_v2(c.handle(), sql, -1, &statement, nullptr);
                        sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_STATIC);
                        QList<QString> texts;
                        while (sqlite3_step(statement) == SQLITE_ROW) {
                            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                                const auto* text =
                                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                                texts.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, i)));
                            }
                            ++count;
                        }
                        sqlite3_finalize(statement);
                    }
                    return count;
                })
                .result();
        return rows > 0;
    });
}

// Repeats an action, each time from a settled program, and reports the median.
void repeatAction(Driver& driver, const QString& name, const std::function<bool(int)>& action) {
    // More rounds for a profiler: QUORVANE_BENCH_ROUNDS.
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("QUORVANE_BENCH_ROUNDS", &given);
    const int rounds = given ? std::max(1, asked) : 5;
    std::vector<Step> steps;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray label = (name + QStringLiteral("_round")).toUtf8();
        Step step = driver.measure(
            label.constData(), [&] { return action(round); }, 200);
        if (!step.settled) {
            say("ERROR %s did not complete", qPrintable(name));
            return;
        }
        steps.push_back(step);
        if (auto* close = findShown<QAbstractButton>(QStringLiteral("receiptSheetClose"))) click(close);
        driver.settle(nowNs(), 200, g_timeoutMs);
    }
    auto median = [&](auto member) {
        std::vector<double> values;
        for (const Step& s : steps)
            values.push_back(s.*member);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    Step result = steps.back();
    result.cpuMs = median(&Step::cpuMs);
    result.wallMs = median(&Step::wallMs);
    result.refreshMs = median(&Step::refreshMs);
    result.quietMs = median(&Step::quietMs);
    Driver::report(qPrintable(name), result);
}

// Signs out and in again, as staff on one till do many times a day, each
// sign-in to a settled sale screen. The session is ended as the account
// menu's Sign out ends it. Reports what the process holds after a warm-up
// and after the cycles (QUORVANE_BENCH_CYCLES, default 200), and how many
// widgets and sale screens are alive then: one sign-in's worth, whatever the
// number of cycles.
void signInCycles(Driver& driver) {
    constexpr int kWarmUp = 20;
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("QUORVANE_BENCH_CYCLES", &given);
    const int cycles = given ? std::max(1, asked) : 200;
    const auto cycle = [] {
        (*appScope())[authSessionProvider].logout();
        return signIn();
    };
    // What is alive once the screens closed at sign-out are gone.
    const auto settled = [&driver] {
        driver.settle(nowNs(), 300, g_timeoutMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto saleScreens = [] {
        qsizetype count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            count += top->findChildren<PosScreen*>().size();
        return count;
    };
    for (int i = 0; i < kWarmUp; ++i) {
        if (!cycle()) {
            say("ERROR %s", "could not sign in again");
            return;
        }
    }
    settled();
    const double warmRss = rssMb();
    const qsizetype warmWidgets = QApplication::allWidgets().size();
    const qint64 start = nowNs();
    for (int i = 0; i < cycles; ++i) {
        if (!cycle()) {
            say("ERROR %s", "could not sign in again");
            return;
        }
    }
    const double wallMs = double(nowNs() - start) / 1e6;
    settled();
    say("FIGURE cycles %d", cycles);
    say("FIGURE cycle_ms %.2f", wallMs / cycles);
    say("FIGURE warm_rss_mb %.1f", warmRss);
    say("FIGURE rss_mb %.1f", rssMb());
    say("FIGURE warm_widgets %lld", static_cast<long long>(warmWidgets));
    say("FIGURE widgets %lld", static_cast<long long>(QApplication::allWidgets().size()));
    say("FIGURE sale_screens %lld", static_cast<long long>(saleScreens()));
}

int runChild(int argc, char** argv, const QString& edition, const QString& task) {
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    // A focused text field's caret repaints twice a second for ever: not the
    // screen's work, and it kept a dialog with a text field from settling.
    QApplication::setCursorFlashTime(0);
    const QByteArray timeout = qgetenv("QUORVANE_SCREEN_TIMEOUT_S");
    if (!timeout.isEmpty()) g_timeoutMs = timeout.toInt() * 1000;
    WorkWatch watch;
    Driver driver(watch);
    MainWindow window;
    RegisterGeneratedPlugins(PlatformRegistry::instance(), window);
    window.resize(1280, 800);
    window.show();
    bootstrapQuorvane(edition == QLatin1String("restaurant") ? AppConfig::restaurant() : AppConfig::retail());

    // Start-up: the process from its first instruction to a settled sale screen.
    const bool signedIn = signIn();
    const bool settled = signedIn && driver.settle(nowNs(), 500, g_timeoutMs);
    Step startup;
    startup.cpuMs = double(watch.lastBusyCpuNs()) / 1e6;
    startup.wallMs = double(watch.lastBusyNs() - g_mainNs) / 1e6;
    startup.rssMb = rssMb();
    startup.peakMb = peakMb();
    startup.settled = settled;
    Driver::report("startup", startup);
    if (!signedIn) {
        say("ERROR %s", "could not sign in");
        return 1;
    }

    if (task.startsWith(QLatin1String("screen:"))) {
        const QString name = task.mid(7);
        if (!openScreen(driver, name, name)) say("MISSING %s", qPrintable(name));
    } else if (task == QLatin1String("tour")) {
        // Every screen once and back, then what the process holds.
        std::vector<QString> names;
        for (const auto& [name, screen] : destinationNames())
            names.push_back(name);
        for (const auto& [name, target] : tileNames())
            names.push_back(name);
        for (const QString& name : names) {
            openScreen(driver, name, QStringLiteral("tour_") + name, 200);
            goBack();
            selectDestination(ShellScreen::pos);
            driver.settle(nowNs(), 200, g_timeoutMs);
        }
        Step after;
        after.rssMb = rssMb();
        after.peakMb = peakMb();
        after.settled = true;
        Driver::report("after_tour", after);
    } else if (task == QLatin1String("cycles")) {
        signInCycles(driver);
    } else if (task == QLatin1String("publicMenuPreview")) {
        previewMenu(driver);
    } else if (task.startsWith(QLatin1String("action:"))) {
        const QString action = task.mid(7);
        openTillLists(driver);
        traceCommits();
        static ListWatch lists;
        lists.attach();
        g_lists = &lists;
        if (action == QLatin1String("sale")) {
            repeatAction(driver, action, counterSale);
        } else if (action == QLatin1String("scan")) {
            repeatAction(driver, action, wedgeScan);
        } else if (action == QLatin1String("order")) {
            repeatAction(driver, action, sendOrder);
        } else if (action == QLatin1String("kitchen")) {
            repeatAction(driver, action, [](int) { return advanceKitchenItem(); });
        } else if (action == QLatin1String("refund")) {
            repeatAction(driver, action, [](int) { return refundSale(); });
        }
    }
    say("%s", "DONE");
    // Leave without tearing the interface down; the parent only reads the figures.
    std::fflush(stdout);
    _exit(0);
}

// Sees the first frame a window paints: its paint event starts the repaint,
// and a zero timer runs once that repaint has been flushed.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(std::function<void()> painted)
        : m_painted(std::move(painted)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, m_painted);
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

// When the parent started this process, so the wall time covers loading the
// program and its libraries too.
qint64 spawnedNs() {
    return qEnvironmentVariable("QUORVANE_BENCH_SPAWN_NS").toLongLong();
}

void reportFrame(const char* name) {
    Step step;
    step.cpuMs = double(processCpuNs()) / 1e6;
    step.wallMs = double(nowNs() - spawnedNs()) / 1e6;
    step.rssMb = rssMb();
    step.peakMb = peakMb();
    step.settled = true;
    Driver::report(name, step);
}

// The bare window with this executable's libraries loaded: how much of the
// start goes to loading them.
int runLinkedWindowChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    FirstFrameWatch watch([] {
        reportFrame("firstFrame");
        std::fflush(stdout);
        _exit(0);
    });
    window.show();
    return QApplication::exec();
}

// The program as its own main starts it, on an empty data folder: its first
// frame, then the first frame of the onboarding it leads to.
int runFirstFrameChild(int argc, char** argv, const QString& edition) {
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    MainWindow window;
    RegisterGeneratedPlugins(PlatformRegistry::instance(), window);
    window.resize(1280, 800);
    FirstFrameWatch first([] { reportFrame("firstFrame"); });
    window.show();
    bootstrapQuorvane(edition == QLatin1String("restaurant") ? AppConfig::restaurant() : AppConfig::retail());
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        QWidget* onboarding = findShown(QStringLiteral("firstBusinessOnboardingScreen"));
        if (!onboarding) return;
        poll.stop();
        onboarding->repaint();
        reportFrame("onboarding");
        std::fflush(stdout);
        _exit(0);
    });
    poll.start();
    QTimer::singleShot(g_timeoutMs, [] {
        say("ERROR %s", "no onboarding");
        _exit(1);
    });
    return QApplication::exec();
}

// ---------------------------------------------------------------------------
// The parent: Google Benchmark rows, each from one child per store

QString g_program;

struct ProbeResult {
    std::map<std::string, Step> steps;
    // Single figures a task reports besides its steps ("FIGURE name value").
    std::map<std::string, double> figures;
    QString error;
    bool missing = false;
};

// The child's own data folder: the store's databases, and a fresh copy of
// its preferences so no session carries over from a previous run. Actions
// write, so they get copies of the databases too.
bool prepareDataDir(const QString& store, const QString& dir, bool writable) {
    if (!QFile::copy(store + QStringLiteral("/preferences.json"), dir + QStringLiteral("/preferences.json")))
        return false;
    if (!writable)
        return QFile::link(store + QStringLiteral("/documents"), dir + QStringLiteral("/documents"));
    QDir().mkpath(dir + QStringLiteral("/documents"));
    for (const QString& file :
         QDir(store + QStringLiteral("/documents")).entryList({QStringLiteral("*.sqlite")})) {
        if (!QFile::copy(store + QStringLiteral("/documents/") + file,
                         dir + QStringLiteral("/documents/") + file))
            return false;
    }
    return true;
}

Step parseStep(const QList<QByteArray>& fields) {
    Step step;
    for (const QByteArray& field : fields) {
        const qsizetype eq = field.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = field.left(eq);
        const double value = field.mid(eq + 1).toDouble();
        if (key == "cpu_ms") step.cpuMs = value;
        if (key == "wall_ms") step.wallMs = value;
        if (key == "refresh_ms") step.refreshMs = value;
        if (key == "quiet_ms") step.quietMs = value;
        if (key == "lists") step.listsChanged = int(value);
        if (key == "rss_before_mb") step.rssBeforeMb = value;
        if (key == "rss_mb") step.rssMb = value;
        if (key == "peak_mb") step.peakMb = value;
        if (key == "settled") step.settled = value != 0;
    }
    return step;
}

// The offscreen platform's own screen is 800 pixels wide, and the program
// fits its first window to the screen: the sale screen would take its narrow
// layout, which the actions here do not drive. The children get a desktop's
// screen instead, so the window keeps the size it is designed for.
QString offscreenPlatform() {
    static QTemporaryDir dir;
    static const QString platform = [] {
        QFile config(dir.filePath(QStringLiteral("offscreen.json")));
        const QByteArray json = R"({"screens": [{"name": "", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        if (!dir.isValid() || !config.open(QIODevice::WriteOnly) || config.write(json) != json.size())
            return QStringLiteral("offscreen");
        return QStringLiteral("offscreen:configfile=") + config.fileName();
    }();
    return platform;
}

// A child's environment: its own data folder, offscreen, no sync server.
QProcessEnvironment childEnvironment(const QString& dataDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("TMPDIR"), dataDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), offscreenPlatform());
    env.insert(QStringLiteral("QUORVANE_SYNC_SERVER_URL"), QString());
    return env;
}

ProbeResult runProbe(const QString& edition, const QString& store, const QString& task) {
    ProbeResult result;
    QTemporaryDir dir;
    // Actions write, and so does signing in and out again and again.
    const bool writes = task.startsWith(QLatin1String("action:")) || task == QLatin1String("cycles");
    if (!prepareDataDir(store, dir.path(), writes)) {
        result.error = QStringLiteral("cannot prepare the data folder");
        return result;
    }
    QProcess child;
    child.setProcessEnvironment(childEnvironment(dir.path()));
    // The program's own log lines only with QUORVANE_BENCH_VERBOSE set.
    if (qEnvironmentVariableIsEmpty("QUORVANE_BENCH_VERBOSE")) {
        child.setStandardErrorFile(QProcess::nullDevice());
    } else {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    child.start(g_program, {QStringLiteral("--probe"), edition, task});
    const QByteArray timeout = qgetenv("QUORVANE_SCREEN_TIMEOUT_S");
    const int timeoutMs = (timeout.isEmpty() ? 120 : timeout.toInt()) * 1000 + 60'000;
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    bool finished = false;
    while (!(finished = child.waitForFinished(200))) {
        output += child.readAllStandardOutput();
        if (child.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs) break;
    }
    output += child.readAllStandardOutput();
    std::optional<std::pair<QByteArray, qint64>> begun;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2 && fields[0] == "STEP") {
            result.steps[fields[1].toStdString()] = parseStep(fields.mid(2));
            begun.reset();
        } else if (fields.size() >= 3 && fields[0] == "BEGIN") {
            begun = std::make_pair(fields[1], fields[2].toLongLong());
        } else if (fields.size() >= 3 && fields[0] == "FIGURE") {
            result.figures[fields[1].toStdString()] = fields[2].toDouble();
        } else if (fields[0] == "MISSING") {
            result.missing = true;
        } else if (fields[0] == "ERROR") {
            result.error = QString::fromUtf8(line.mid(6));
        }
    }
    if (!finished && child.state() != QProcess::NotRunning) {
        // Still working at the deadline: what it spent so far, then stop it.
        const QString pid = QString::number(child.processId());
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly) && begun) {
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
            Step step;
            step.cpuMs = ticks * 1000.0 / double(sysconf(_SC_CLK_TCK)) - double(begun->second) / 1e6;
            step.wallMs = double(timeoutMs);
            step.rssMb = statusMb(pid, "VmRSS");
            step.peakMb = statusMb(pid, "VmHWM");
            result.steps[begun->first.toStdString()] = step;
        }
        child.kill();
        child.waitForFinished();
        if (result.error.isEmpty()) result.error = QStringLiteral("not settled before the deadline");
    }
    return result;
}

// Starts a first-frame child on an empty data folder: this program with a
// task, or with an empty task (or "text") the bare Qt window beside it.
ProbeResult runFrameProbe(const QString& edition, const QString& task) {
    ProbeResult result;
    QTemporaryDir dir;
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = childEnvironment(dir.path());
    env.insert(QStringLiteral("QUORVANE_BENCH_SPAWN_NS"), QString::number(nowNs()));
    child.setProcessEnvironment(env);
    if (task.isEmpty() || task == QLatin1String("text")) {
        child.start(QFileInfo(g_program).absolutePath() + QStringLiteral("/bare_window"),
                    task.isEmpty() ? QStringList() : QStringList{QStringLiteral("--text")});
    } else {
        child.start(g_program, {QStringLiteral("--probe"), edition, task});
    }
    if (!child.waitForFinished(g_timeoutMs + 60'000)) {
        child.kill();
        child.waitForFinished();
        result.error = QStringLiteral("no first frame before the deadline");
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2 && fields[0] == "STEP")
            result.steps[fields[1].toStdString()] = parseStep(fields.mid(2));
        else if (fields[0] == "ERROR")
            result.error = QString::fromUtf8(line.mid(6));
    }
    return result;
}

// The start of the program on a new terminal (an empty data folder) to its
// first painted frame and to its onboarding, beside three floors: a program
// of Qt alone showing one empty window of the same size (the raw twin), the
// same with one line of text (fonts loaded), and this executable showing
// the empty window (our libraries loaded, nothing of ours run). Runs
// alternate; medians reported.
void firstFrameRow(benchmark::State& state, const QString& edition) {
    constexpr int kRounds = 9;
    for (auto _ : state) {
        std::map<std::string, std::vector<double>> figures;
        for (int i = 0; i < kRounds; ++i) {
            const ProbeResult bare = runFrameProbe(edition, QString());
            const ProbeResult text = runFrameProbe(edition, QStringLiteral("text"));
            const ProbeResult linked = runFrameProbe(edition, QStringLiteral("floorFrame"));
            const ProbeResult ours = runFrameProbe(edition, QStringLiteral("firstFrame"));
            const std::pair<const char*, const ProbeResult*> runs[] = {
                {"", &ours}, {"bare_", &bare}, {"text_", &text}, {"libs_", &linked}};
            for (const auto& [prefix, result] : runs) {
                const auto frame = result->steps.find("firstFrame");
                if (frame == result->steps.end()) {
                    state.SkipWithError(("no first frame: " + result->error.toStdString()).c_str());
                    return;
                }
                figures[std::string(prefix) + "wall_ms"].push_back(frame->second.wallMs);
                figures[std::string(prefix) + "cpu_ms"].push_back(frame->second.cpuMs);
                figures[std::string(prefix) + "rss_mb"].push_back(frame->second.rssMb);
            }
            const auto onboarding = ours.steps.find("onboarding");
            if (onboarding == ours.steps.end()) {
                state.SkipWithError(("no onboarding: " + ours.error.toStdString()).c_str());
                return;
            }
            figures["onboarding_wall_ms"].push_back(onboarding->second.wallMs);
            figures["onboarding_cpu_ms"].push_back(onboarding->second.cpuMs);
        }
        for (auto& [name, values] : figures) {
            std::sort(values.begin(), values.end());
            state.counters[name] = values[values.size() / 2];
        }
        state.SetIterationTime(state.counters["wall_ms"] / 1000.0);
        state.counters["x_bare"] = state.counters["wall_ms"] / state.counters["bare_wall_ms"];
    }
}

void setStep(benchmark::State& state, const std::string& prefix, const Step& step, bool growth) {
    state.counters[prefix + "cpu_ms"] = step.cpuMs;
    state.counters[prefix + "wall_ms"] = step.wallMs;
    if (growth) {
        state.counters[prefix + "rss_up_mb"] = step.rssMb - step.rssBeforeMb;
        state.counters[prefix + "peak_up_mb"] = step.peakMb - step.rssBeforeMb;
    } else {
        state.counters[prefix + "rss_mb"] = step.rssMb;
        state.counters[prefix + "peak_mb"] = step.peakMb;
    }
    if (step.refreshMs >= 0) state.counters[prefix + "refresh_ms"] = step.refreshMs;
    if (step.quietMs >= 0) {
        state.counters[prefix + "quiet_ms"] = step.quietMs;
        state.counters[prefix + "lists"] = step.listsChanged;
    }
    state.counters[prefix + "settled"] = step.settled ? 1 : 0;
}

// A small shop's catalogue, for the rows whose cost should not grow with it.
constexpr int kSmallCatalogue = 200;

// One row: the year store and the products-only store, the main step and
// any further steps of the task, with the year/products ratio of CPU; with
// small, also the same task on a small shop's catalogue and the year/small ratio.
void probeRow(benchmark::State& state, const QString& edition, const QString& task, const std::string& main,
              bool growth, bool small) {
    for (auto _ : state) {
        const ProbeResult year = runProbe(edition, cachedYearStore(true), task);
        const ProbeResult products = runProbe(edition, cachedYearStore(false), task);
        if (year.missing) {
            state.SkipWithError("not on this edition's dashboard");
            return;
        }
        const auto yearMain = year.steps.find(main);
        if (yearMain == year.steps.end()) {
            state.SkipWithError(("no figures: " + year.error.toStdString()).c_str());
            return;
        }
        state.SetIterationTime(yearMain->second.cpuMs / 1000.0);
        for (const auto& [name, step] : year.steps) {
            if (name != main && !name.starts_with(main + "_")) continue;
            if (name.ends_with("_round")) continue;
            const std::string prefix = name == main ? "year_" : "year_" + name.substr(main.size() + 1) + "_";
            setStep(state, prefix, step, growth && name != "after_tour");
        }
        if (const auto other = products.steps.find(main); other != products.steps.end()) {
            state.counters["prod_cpu_ms"] = other->second.cpuMs;
            state.counters[growth ? "prod_rss_up_mb" : "prod_rss_mb"] =
                growth ? other->second.rssMb - other->second.rssBeforeMb : other->second.rssMb;
            if (other->second.refreshMs >= 0) state.counters["prod_refresh_ms"] = other->second.refreshMs;
            if (other->second.cpuMs > 0)
                state.counters["x_prod"] = yearMain->second.cpuMs / other->second.cpuMs;
        }
        if (small) {
            const ProbeResult shop = runProbe(edition, cachedYearStore(false, kSmallCatalogue), task);
            if (const auto other = shop.steps.find(main); other != shop.steps.end()) {
                state.counters["small_cpu_ms"] = other->second.cpuMs;
                if (growth)
                    state.counters["small_rss_up_mb"] = other->second.rssMb - other->second.rssBeforeMb;
                if (other->second.cpuMs > 0)
                    state.counters["x_small"] = yearMain->second.cpuMs / other->second.cpuMs;
            }
        }
        if (!year.error.isEmpty()) state.SetLabel(year.error.toStdString());
    }
}

// Sign-out and sign-in again, many times, on a small shop's catalogue: the
// resident memory after a warm-up and after the cycles, its growth per
// cycle, and the widgets and sale screens alive at the end against after
// the warm-up. Each cycle's wall time is the row's time.
void cyclesRow(benchmark::State& state, const QString& edition) {
    for (auto _ : state) {
        const ProbeResult result =
            runProbe(edition, cachedYearStore(false, kSmallCatalogue), QStringLiteral("cycles"));
        const auto figure = [&](const char* name) {
            const auto found = result.figures.find(name);
            return found == result.figures.end() ? -1.0 : found->second;
        };
        if (figure("rss_mb") < 0) {
            state.SkipWithError(("no figures: " + result.error.toStdString()).c_str());
            return;
        }
        state.SetIterationTime(figure("cycle_ms") / 1000.0);
        const double cycles = figure("cycles");
        state.counters["cycles"] = cycles;
        state.counters["warm_rss_mb"] = figure("warm_rss_mb");
        state.counters["rss_mb"] = figure("rss_mb");
        state.counters["rss_up_mb"] = figure("rss_mb") - figure("warm_rss_mb");
        state.counters["kb_per_cycle"] = (figure("rss_mb") - figure("warm_rss_mb")) * 1024.0 / cycles;
        state.counters["warm_widgets"] = figure("warm_widgets");
        state.counters["widgets_up"] = figure("widgets") - figure("warm_widgets");
        state.counters["sale_screens"] = figure("sale_screens");
    }
}

void registerRows() {
    for (const QString& edition : {QStringLiteral("retail"), QStringLiteral("restaurant")}) {
        const std::string ed = edition.toStdString();
        auto add = [&](const std::string& name, const QString& task, const std::string& main, bool growth,
                       bool small = false) {
            benchmark::RegisterBenchmark(
                name.c_str(),
                [=](benchmark::State& state) { probeRow(state, edition, task, main, growth, small); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        benchmark::RegisterBenchmark(("FirstFrame/" + ed).c_str(),
                                     [=](benchmark::State& state) { firstFrameRow(state, edition); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        add("Startup/" + ed, QStringLiteral("startup"), "startup", false);
        for (const auto& [name, screen] : destinationNames())
            add("Screen/" + ed + "/" + name.toStdString(), QStringLiteral("screen:") + name,
                name.toStdString(), true);
        for (const auto& [name, target] : tileNames())
            add("Screen/" + ed + "/" + name.toStdString(), QStringLiteral("screen:") + name,
                name.toStdString(), true);
        if (edition == QLatin1String("restaurant"))
            add("Screen/" + ed + "/publicMenuPreview", QStringLiteral("publicMenuPreview"),
                "publicMenuPreview", true, true);
        add("Tour/" + ed, QStringLiteral("tour"), "after_tour", false);
        benchmark::RegisterBenchmark(("SignInCycles/" + ed).c_str(),
                                     [=](benchmark::State& state) { cyclesRow(state, edition); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        const QStringList actions =
            edition == QLatin1String("retail")
                ? QStringList{QStringLiteral("sale"), QStringLiteral("refund")}
                : QStringList{QStringLiteral("order"), QStringLiteral("kitchen"), QStringLiteral("refund")};
        for (const QString& action : actions)
            add("Action/" + ed + "/" + action.toStdString(), QStringLiteral("action:") + action,
                action.toStdString(), false);
        // One scan at the counter, against the same scan in a small shop.
        if (edition == QLatin1String("retail"))
            add("Action/" + ed + "/scan", QStringLiteral("action:scan"), "scan", false, true);
    }
}

} // namespace

int main(int argc, char** argv) {
    g_mainNs = nowNs();
    if (argc == 4 && qstrcmp(argv[1], "--probe") == 0) {
        int childArgc = 1;
        if (qstrcmp(argv[3], "floorFrame") == 0) return runLinkedWindowChild(childArgc, argv);
        if (qstrcmp(argv[3], "firstFrame") == 0)
            return runFirstFrameChild(childArgc, argv, QString::fromLatin1(argv[2]));
        return runChild(childArgc, argv, QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));
    }
    QCoreApplication app(argc, argv);
    g_program = QCoreApplication::applicationFilePath();
    registerRows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
