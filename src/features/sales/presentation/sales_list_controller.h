#pragma once

#include "core/state/live_source.h"
#include "core/state/scheduler.h"
#include "features/customers/domain/customer_entity.h"
#include "features/expenses/domain/expense_entity.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/domain/sale_list_filter.h"
#include "features/sales/presentation/report_period.h"
#include "features/staff/domain/staff_entity.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvane {

class ExpenseRepository;
class SalesReadRepository;
class SyncService;

// One entry of the sales timeline: a sale, or an expense at its expense date.
struct SalesTimelineEntry {
    std::variant<SaleEntity, ExpenseEntity> value;
    const SaleEntity* sale() const { return std::get_if<SaleEntity>(&value); }
    const ExpenseEntity* expense() const { return std::get_if<ExpenseEntity>(&value); }
    QDateTime time() const;
    // Every field alike: a list that takes the same entries again redraws
    // none of their cards.
    bool operator==(const SalesTimelineEntry&) const = default;
};

// The figures of the totals bar, summed in hundredths.
struct SalesListTotals {
    qint64 netSalesMinor = 0; // sales without a refund
    qint64 refundedMinor = 0;
    int refundedCount = 0;
    int receiptCount = 0; // refunded ones included
    qint64 expensesMinor = 0;
};

// The sales history of a business: what to fetch for the chosen period and
// filters, the fetched sales and expenses, and what the screen lists of them.
// Overlapping loads are numbered; only the latest may change the state. A
// change of the business's sales or expenses reloads it 150 ms after the last.
class SalesListController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<SalesReadRepository>()> sales;
        std::function<std::shared_ptr<ExpenseRepository>()> expenses;
        std::function<std::optional<StaffEntity>()> currentStaff;
        // The bounds of the screen's period at the time of asking.
        std::function<ReportPeriodBounds()> period;
        // Only when the sales changed, not the sales themselves.
        Family<QString, quint64>* liveSales = nullptr;
        Family<QString, quint64>* liveExpenses = nullptr;
        Family<QString, QList<StaffEntity>>* staff = nullptr;
        Family<QString, QList<CustomerEntity>>* customers = nullptr;
        Scheduler* scheduler = nullptr;
        SyncService* sync = nullptr; // none: refresh only reloads
    };

    static constexpr std::chrono::milliseconds kLiveReloadDelay{150};

    SalesListController(Dependencies dependencies, std::optional<QString> initialPaymentStatus,
                        QObject* parent = nullptr);
    ~SalesListController() override;

    // Starts following the business's lists; no business clears everything.
    void setBusiness(const std::optional<QString>& businessId);
    const std::optional<QString>& businessId() const { return m_businessId; }

    // Cashier and waiter see their own sales only; admin and manager also
    // see expenses and the totals.
    bool ownSalesOnly() const;
    bool backOffice() const;

    SaleListFilter buildFilter() const;
    void load(bool showLoading = true);
    // Asks for a sync run (its failure is ignored), then reloads; a second
    // refresh while one runs does nothing.
    QCoro::Task<void> refresh();
    void scheduleLiveReload();

    // Each reloads with the loading state.
    void reloadForPeriod();
    void setStaffFilter(const std::optional<QString>& staffId);
    void setCustomerFilter(const std::optional<QString>& customerId);
    void setRefundFilter(std::optional<bool> refunded);
    void setPaymentStatus(const std::optional<QString>& status);
    // Filters the loaded sales in memory; never reloads.
    void setSearchText(const QString& text);

    const std::optional<QString>& staffFilter() const { return m_staffFilter; }
    const std::optional<QString>& customerFilter() const { return m_customerFilter; }
    std::optional<bool> refundFilter() const { return m_refundFilter; }
    const std::optional<QString>& paymentStatus() const { return m_paymentStatus; }
    const QString& searchText() const { return m_searchText; }

    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refreshing; }
    const std::optional<QString>& errorText() const { return m_error; }
    int requestCount() const { return m_requestCount; }
    const QList<SaleEntity>& loadedSales() const { return m_sales; }
    const QList<ExpenseEntity>& loadedExpenses() const { return m_expenses; }

    // After the search: matching sales; no expenses while a search is typed.
    QList<SaleEntity> listedSales() const;
    QList<ExpenseEntity> listedExpenses() const;
    // Listed sales and expenses, newest first.
    QList<SalesTimelineEntry> timeline() const;
    bool showsTotals() const;
    SalesListTotals totals() const;

    // The business's staff (empty while loading or failed) and the signed-in member.
    QHash<QString, QString> cashierNames() const;
    // Nothing for a sale without a user; "Unknown" text is the view's.
    std::optional<QString> cashierNameOf(const SaleEntity& sale, const QString& unknown) const;
    const AsyncValue<QList<StaffEntity>>* staffList() const;
    const AsyncValue<QList<CustomerEntity>>* customerList() const;
    // Goes up with every new customer list: a view compares it instead of
    // the list.
    int customerListRevision() const { return m_customerListRevision; }

signals:
    void changed();

private:
    void onStaffList();
    void readExpenses(int request, const QString& businessId, const SaleListFilter& filter,
                      QList<SaleEntity> sales);
    void finishLoad(int request, std::exception_ptr failure, QList<SaleEntity> sales = {},
                    QList<ExpenseEntity> expenses = {});

    Dependencies m_deps;
    std::optional<QString> m_businessId;
    std::optional<QString> m_staffFilter;
    std::optional<QString> m_customerFilter;
    std::optional<bool> m_refundFilter;
    std::optional<QString> m_paymentStatus;
    QString m_searchText;
    bool m_loading = true;
    bool m_refreshing = false;
    bool m_refreshLoading = false;
    std::optional<QString> m_error;
    QList<SaleEntity> m_sales;
    QList<ExpenseEntity> m_expenses;
    int m_requestCount = 0;
    TimerHandle m_liveReload;
    // Whether each change feed has a value: a load waits for both, so that
    // every change after what it reads comes as a later value of a feed.
    bool m_salesPrimed = false;
    bool m_expensesPrimed = false;
    bool m_loadWaiting = false;
    Watch<quint64> m_liveSales;
    Watch<quint64> m_liveExpenses;
    Watch<QList<StaffEntity>> m_staff;
    Watch<QList<CustomerEntity>> m_customers;
    int m_customerListRevision = 0;
};

// The statuses a payment-status filter asks the repository for; "outstanding"
// is partial and unpaid, anything unknown asks for no condition.
std::optional<QStringList> paymentStatusesFor(const std::optional<QString>& status);

} // namespace quorvane
