/*
 * Loads a business's sales for a period and a set of filters, adds the period's expenses for
 * admins and managers, and offers both as one searchable timeline with totals. setBusiness
 * subscribes to the live feeds; load then reads the sales, readExpenses follows if expenses are
 * wanted, and finishLoad stores the outcome and emits changed. A load waits until the feeds it
 * depends on have given a first value, and later feed values schedule a quiet reload.
 * m_requestCount ties the steps together: a read whose number is no longer the current one is
 * dropped. Search, merge and totals work in memory on the lists last stored.
 */
#include "features/sales/presentation/sales_list_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/sync/sync_service.h"
#include "core/utils/money_units.h"
#include "features/expenses/domain/expense_repository.h"
#include "features/sales/domain/sales_read_repository.h"

#include <QFutureWatcher>
#include <QPointer>

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace quorvane {

namespace {

const QString kOutstanding = QStringLiteral("outstanding");

} // namespace

// The key the timeline is ordered by: a sale counts from its creation, an expense from its expense
// date.
QDateTime SalesTimelineEntry::time() const {
    if (const SaleEntity* s = sale()) return s->createdAt;
    return std::get<ExpenseEntity>(value).expenseDate;
}

// Turns the chosen status into the stored statuses to match. "outstanding" expands to "partial"
// and "unpaid", while "paid" gives just itself. An unknown word gives nullopt, the same result as
// no choice at all.
std::optional<QStringList> paymentStatusesFor(const std::optional<QString>& status) {
    if (!status) return std::nullopt;
    if (*status == kOutstanding) return QStringList{QStringLiteral("partial"), QStringLiteral("unpaid")};
    if (*status == QLatin1String("paid") || *status == QLatin1String("partial") ||
        *status == QLatin1String("unpaid"))
        return QStringList{*status};
    return std::nullopt;
}

SalesListController::SalesListController(Dependencies dependencies,
                                         std::optional<QString> initialPaymentStatus, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_paymentStatus(std::move(initialPaymentStatus)) {}

SalesListController::~SalesListController() = default;

// Cashiers and waiters are held to their own sales: buildFilter then puts their id in place of the
// chosen staff filter.
bool SalesListController::ownSalesOnly() const {
    const auto staff = m_deps.currentStaff();
    return staff && (staff->role == StaffRole::cashier || staff->role == StaffRole::waiter);
}

// Decides whether load also reads expenses and whether totals are shown. With no current staff
// member both this and ownSalesOnly are false, so no expenses are read and the staff filter
// applies as chosen.
bool SalesListController::backOffice() const {
    const auto staff = m_deps.currentStaff();
    return staff && (staff->role == StaffRole::admin || staff->role == StaffRole::manager);
}

// Switches the lists and subscriptions to another business; the same id again does nothing. It
// starts no load itself, so the caller has to ask for one afterwards.
void SalesListController::setBusiness(const std::optional<QString>& businessId) {
    if (businessId == m_businessId) return;
    m_businessId = businessId;
    m_liveReload.cancel();
    m_liveSales.reset();
    m_liveExpenses.reset();
    m_staff.reset();
    m_customers.reset();
    ++m_customerListRevision;
    m_sales.clear();
    m_expenses.clear();
    if (!businessId) {
        emit changed();
        return;
    }
    // A feed's first value stands for what the tables held when it ran; the
    // loads wait for it, so every later change comes as a later value. Its
    // first run reads on another connection than a load, in no set order, and
    // a feed another list already holds gives no first value at all.
    auto follow = [this](bool& primed) {
        // primed refers to the member passed in, not to a local, so the callback can still set it
        // long after setBusiness has returned.
        return [this, &primed](const auto& value) {
            if (value.isLoading()) return;
            // Whatever ends the loading state primes the feed, even without a usable value, so a
            // failed feed does not hold up the waiting load. If the other feed is still unprimed,
            // load goes back to waiting and that feed's first value starts it.
            if (!primed) {
                primed = true;
                if (m_loadWaiting) load(false);
                return;
            }
            if (value.usableValue()) scheduleLiveReload();
        };
    };
    m_loadWaiting = false;
    // Starting from true lets a feed that was not supplied count as primed; otherwise loads would
    // wait for a value that cannot come.
    m_salesPrimed = m_expensesPrimed = true;
    if (m_deps.liveSales) {
        m_liveSales = m_deps.liveSales->watch(*businessId, follow(m_salesPrimed));
        m_salesPrimed = !m_liveSales.value().isLoading();
    }
    if (m_deps.liveExpenses) {
        m_liveExpenses = m_deps.liveExpenses->watch(*businessId, follow(m_expensesPrimed));
        m_expensesPrimed = !m_liveExpenses.value().isLoading();
    }
    if (m_deps.staff) m_staff = m_deps.staff->watch(*businessId, [this](const auto&) { onStaffList(); });
    if (m_deps.customers)
        m_customers = m_deps.customers->watch(*businessId, [this](const auto&) {
            ++m_customerListRevision;
            emit changed();
        });
    emit changed();
}

// Collects the period and the chosen filters at the moment a load starts. The search text is left
// out because listedSales applies it in memory.
SaleListFilter SalesListController::buildFilter() const {
    SaleListFilter filter;
    const auto staff = m_deps.currentStaff();
    if (ownSalesOnly()) {
        // ownSalesOnly is true only when there is a current staff member, which is what allows
        // staff to be read here.
        filter.userId = staff->id;
    } else {
        filter.userId = m_staffFilter;
    }
    const ReportPeriodBounds bounds = m_deps.period();
    filter.from = bounds.from;
    filter.to = bounds.to;
    filter.refunded = m_refundFilter;
    filter.paymentStatuses = paymentStatusesFor(m_paymentStatus);
    filter.customerId = m_customerFilter;
    return filter;
}

// Starts a numbered read of the sales, or marks it as waiting while a feed is unprimed. With
// showLoading false the list on screen stays as it is until the result arrives, which is what the
// live reloads use.
void SalesListController::load(bool showLoading) {
    if (!m_businessId) return;
    const QString businessId = *m_businessId;
    if (showLoading) {
        m_loading = true;
        m_error.reset();
        emit changed();
    }
    // A load still on its way is overtaken also by one that waits.
    const int request = ++m_requestCount;
    m_loadWaiting = !m_salesPrimed || !m_expensesPrimed;
    if (m_loadWaiting) return;
    const SaleListFilter filter = buildFilter();
    // Taken once at the start, so the role held when the load began decides about expenses even if
    // it changes during the read.
    const bool withExpenses = backOffice();
    // Watchers and a subscription owned by the controller rather than a
    // coroutine: a read that never answers (the database closed first) then
    // ends with the controller instead of staying suspended.
    auto* watcher = new QFutureWatcher<QList<SaleEntity>>(this);
    // Connected before setFuture, because a future that is already finished could otherwise signal
    // before there is a listener.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, request, businessId, filter, withExpenses] {
                watcher->deleteLater();
                // Stops an overtaken load here, before it goes on to read expenses for nothing.
                if (request != m_requestCount) return;
                QList<SaleEntity> sales;
                try {
                    QFuture<QList<SaleEntity>> future = watcher->future();
                    future.waitForFinished(); // raises what the read raised
                    // A cancelled future also reports finished but holds no result, and calling
                    // result() on it would not be valid; it is turned into an ordinary load error
                    // instead.
                    if (future.resultCount() == 0) throw std::runtime_error("The load was cancelled");
                    sales = future.result();
                } catch (...) {
                    finishLoad(request, std::current_exception());
                    return;
                }
                if (!withExpenses) {
                    finishLoad(request, nullptr, std::move(sales));
                    return;
                }
                readExpenses(request, businessId, filter, std::move(sales));
            });
    try {
        watcher->setFuture(m_deps.sales()->listSalesFiltered(businessId, filter));
    } catch (...) {
        // The call threw before giving a future, so finished will not fire and the watcher has to
        // be released here.
        watcher->deleteLater();
        finishLoad(request, std::current_exception());
    }
}

// Only the period's expenses are read, by the database: a year of them
// copied over and filtered here on every reload cost more than the list.
void SalesListController::readExpenses(int request, const QString& businessId, const SaleListFilter& filter,
                                       QList<SaleEntity> sales) {
    auto* watcher = new QFutureWatcher<QList<ExpenseEntity>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, request, sales = std::move(sales)]() mutable {
                watcher->deleteLater();
                if (request != m_requestCount) return;
                QList<ExpenseEntity> expenses;
                try {
                    QFuture<QList<ExpenseEntity>> future = watcher->future();
                    future.waitForFinished(); // raises what the read raised
                    if (future.resultCount() == 0) throw std::runtime_error("The load was cancelled");
                    expenses = future.result();
                } catch (...) {
                    finishLoad(request, std::current_exception());
                    return;
                }
                finishLoad(request, nullptr, std::move(sales), std::move(expenses));
            });
    try {
        // Dereferences both ends of the period, so the filter must carry them; buildFilter fills
        // them from the period bounds.
        watcher->setFuture(m_deps.expenses()->listByBusinessBetween(businessId, *filter.from, *filter.to));
    } catch (...) {
        watcher->deleteLater();
        finishLoad(request, std::current_exception());
    }
}

void SalesListController::finishLoad(int request, std::exception_ptr failure, QList<SaleEntity> sales,
                                     QList<ExpenseEntity> expenses) {
    // A load that a later one overtook changes nothing, not even its error.
    if (request != m_requestCount) return;
    if (failure) {
        m_error = quorvane::errorText(failure);
    } else {
        m_sales = std::move(sales);
        m_expenses = std::move(expenses);
    }
    m_loading = false;
    // m_refreshLoading is set only once the sync part of a refresh is over. A load that ends while
    // the sync still runs therefore leaves m_refreshing on.
    if (m_refreshLoading) {
        m_refreshLoading = false;
        m_refreshing = false;
    }
    emit changed();
}

// Runs a sync if there is one, then reloads. A second call during a refresh returns at once, and
// m_refreshing is cleared by finishLoad rather than here, since the reload outlasts this
// coroutine.
QCoro::Task<void> SalesListController::refresh() {
    if (m_refreshing) co_return;
    m_refreshing = true;
    emit changed();
    QPointer<SalesListController> self(this);
    if (m_deps.sync) {
        try {
            // The user asked for it: a wait after failed runs does not hold it back.
            m_deps.sync->clearRetryBackoff();
            auto run = m_deps.sync->runOnce();
            co_await std::move(run);
        } catch (...) {
            // A failed sync still reloads what is stored.
        }
    }
    // The controller may have been destroyed while the sync was awaited, so no member may be
    // touched before this check.
    if (!self) co_return;
    // The reload that ends now also ends the refresh, as does any later one.
    m_refreshLoading = true;
    // The flag above has to be set before this call: a read that throws at once reaches finishLoad
    // inside load.
    load();
    // Without a business load returns without reaching finishLoad, so the refresh has to be ended
    // here or it would block later ones.
    if (!m_businessId) {
        m_refreshLoading = false;
        m_refreshing = false;
        emit changed();
    }
}

// Reloads after a delay instead of at once, without the loading state. With no scheduler, feed
// changes do not reload the list.
void SalesListController::scheduleLiveReload() {
    if (!m_deps.scheduler) return;
    m_liveReload = m_deps.scheduler->singleShot(kLiveReloadDelay, this, [this] { load(false); });
}

void SalesListController::reloadForPeriod() {
    load();
}

void SalesListController::setStaffFilter(const std::optional<QString>& staffId) {
    m_staffFilter = staffId;
    load();
}

void SalesListController::setCustomerFilter(const std::optional<QString>& customerId) {
    m_customerFilter = customerId;
    load();
}

void SalesListController::setRefundFilter(std::optional<bool> refunded) {
    m_refundFilter = refunded;
    load();
}

void SalesListController::setPaymentStatus(const std::optional<QString>& status) {
    m_paymentStatus = status;
    load();
}

// Needs no load, since the search narrows the lists already held; listeners just read them again.
void SalesListController::setSearchText(const QString& text) {
    m_searchText = text;
    emit changed();
}

// Matches the trimmed text anywhere in the sale number, ignoring case: " t1-00025 " finds
// "QV-T1-00025". Text of blanks alone lists everything.
QList<SaleEntity> SalesListController::listedSales() const {
    const QString query = m_searchText.trimmed().toLower();
    if (query.isEmpty()) return m_sales;
    QList<SaleEntity> listed;
    for (const SaleEntity& sale : m_sales) {
        if (sale.saleNumber.toLower().contains(query)) listed.append(sale);
    }
    return listed;
}

// The search looks at sale numbers, which expenses lack, so a search that is not blank hides them
// all.
QList<ExpenseEntity> SalesListController::listedExpenses() const {
    if (!m_searchText.trimmed().isEmpty()) return {};
    return m_expenses;
}

// Merges the listed sales and expenses, newest first, and builds the result anew on each call.
QList<SalesTimelineEntry> SalesListController::timeline() const {
    const QList<SaleEntity> sales = listedSales();
    const QList<ExpenseEntity> expenses = listedExpenses();
    QList<SalesTimelineEntry> entries;
    entries.reserve(sales.size() + expenses.size());
    const auto newerFirst = [](const SalesTimelineEntry& a, const SalesTimelineEntry& b) {
        return a.time() > b.time();
    };
    const bool salesSorted = std::is_sorted(
        sales.begin(), sales.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    const bool expensesSorted =
        std::is_sorted(expenses.begin(), expenses.end(),
                       [](const auto& a, const auto& b) { return a.expenseDate > b.expenseDate; });
    // The merge below is right only for two lists that are already newest first; if either is not,
    // everything is sorted instead.
    if (!salesSorted || !expensesSorted) {
        for (const SaleEntity& sale : sales)
            entries.append({sale});
        for (const ExpenseEntity& expense : expenses)
            entries.append({expense});
        std::stable_sort(entries.begin(), entries.end(), newerFirst);
        return entries;
    }
    // Both come newest first, as they are read: merging them gives what a
    // stable sort of sales then expenses gives (a sale first on a tie)
    // without moving every entry over and over on a month of sales.
    qsizetype e = 0;
    // Expenses strictly newer than the sale go before it. Sales at 12:00 and 10:00 with expenses
    // at 11:00 and 10:00 give sale 12:00, expense 11:00, sale 10:00, expense 10:00.
    for (const SaleEntity& sale : sales) {
        while (e < expenses.size() && expenses.at(e).expenseDate > sale.createdAt)
            entries.append({expenses.at(e++)});
        entries.append({sale});
    }
    // What is left is no newer than the last sale, or there were no sales at all.
    while (e < expenses.size())
        entries.append({expenses.at(e++)});
    return entries;
}

// A search without a match empties the timeline and so hides the totals too.
bool SalesListController::showsTotals() const {
    return backOffice() && !m_loading && !m_error && !timeline().isEmpty();
}

// Sums what is listed, so a search narrows the totals as well. A refunded sale counts as a receipt
// but stays out of net sales, and expenses are not subtracted. In minor units, a sale of 3000, a
// refunded one of 2000 and an expense of 500 give 2 receipts, net 3000, refunded 2000 and expenses
// 500.
SalesListTotals SalesListController::totals() const {
    SalesListTotals totals;
    for (const SaleEntity& sale : listedSales()) {
        ++totals.receiptCount;
        if (sale.refundedAt) {
            totals.refundedMinor += toMinorUnits(sale.finalAmount);
            ++totals.refundedCount;
        } else {
            totals.netSalesMinor += toMinorUnits(sale.finalAmount);
        }
    }
    for (const ExpenseEntity& expense : listedExpenses())
        totals.expensesMinor += toMinorUnits(expense.amount);
    return totals;
}

QHash<QString, QString> SalesListController::cashierNames() const {
    QHash<QString, QString> names;
    if (m_staff) {
        if (const auto* staff = m_staff.value().usableValue()) {
            for (const StaffEntity& member : *staff)
                names.insert(member.id, member.displayName);
        }
    }
    // Inserted last, so the current member's own name replaces the one from the list and is there
    // even before the list has arrived.
    if (const auto me = m_deps.currentStaff()) names.insert(me->id, me->displayName);
    return names;
}

// Gives nullopt for a sale without a user, and the caller's unknown text for a user id that has no
// name. The whole name table is built per call, so for many rows cashierNames is better fetched
// once.
std::optional<QString> SalesListController::cashierNameOf(const SaleEntity& sale,
                                                          const QString& unknown) const {
    if (!sale.userId) return std::nullopt;
    return cashierNames().value(*sale.userId, unknown);
}

// Null while no staff subscription exists. The pointer leads into the subscription, so it must not
// be kept across setBusiness, which resets it.
const AsyncValue<QList<StaffEntity>>* SalesListController::staffList() const {
    return m_staff ? &m_staff.value() : nullptr;
}

const AsyncValue<QList<CustomerEntity>>* SalesListController::customerList() const {
    return m_customers ? &m_customers.value() : nullptr;
}

// Drops a staff filter whose member is no longer in the list, as the choice would otherwise stay
// on someone who cannot be picked. The nullUserId choice is kept without a lookup, and a list with
// no usable value yet leaves the filter alone.
void SalesListController::onStaffList() {
    if (!ownSalesOnly() && m_staffFilter && *m_staffFilter != SaleListFilter::nullUserId) {
        if (const auto* staff = m_staff.value().usableValue()) {
            const bool present = std::any_of(staff->begin(), staff->end(),
                                             [&](const StaffEntity& s) { return s.id == *m_staffFilter; });
            if (!present) {
                // This reloads and emits changed through load, hence the return before the emit
                // below.
                setStaffFilter(std::nullopt);
                return;
            }
        }
    }
    emit changed();
}

} // namespace quorvane

#include "moc_sales_list_controller.cpp"
