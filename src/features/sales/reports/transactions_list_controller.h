#pragma once

#include "core/state/load_sequence.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/domain/sale_list_filter.h"
#include "features/sales/domain/sales_read_repository.h"
#include "features/sales/reports/transactions_export.h"
#include "features/staff/domain/staff_entity.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// The half-open interval [from, to) of local time that a report period covers.
struct ReportBounds {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
};

// The payment lines of the business over a period, filtered by method and
// refund state and searched by sale number, with their totals. Loads are
// numbered: only the newest one's answer is kept.
class TransactionsListController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<SalesReadRepository>()> sales;
        std::function<std::optional<QString>()> businessId;
        std::function<std::optional<StaffEntity>()> staff;
        std::function<ReportBounds()> bounds; // of the period chosen, at the time of the load
    };

    explicit TransactionsListController(Dependencies dependencies, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    // The lines of the last successful load that pass the search.
    QList<PaymentTransactionLineEntity> visibleLines() const;
    TransactionTotals totals() const { return transactionTotals(visibleLines()); }
    // An export writes only a list loaded under the filters on screen.
    bool canExport() const { return m_loaded && !m_loading && !m_error; }

    const std::optional<QString>& methodFilter() const { return m_method; }
    const std::optional<bool>& refundedFilter() const { return m_refunded; }
    const QString& searchText() const { return m_search; }
    // Cashiers see only their own sales' lines and no totals.
    bool isCashier() const;

    SaleListFilter buildFilter() const;

    void load();
    void setMethodFilter(const std::optional<QString>& method);
    void setRefundedFilter(const std::optional<bool>& refunded);
    void setSearchText(const QString& text);
    // The active methods as they arrive: a filter on a method no longer
    // active is cleared and the lines load again.
    void activeMethodsChanged(const QStringList& names);

signals:
    void changed();

private:
    Dependencies m_deps;
    std::optional<QString> m_method;
    std::optional<bool> m_refunded;
    QString m_search;
    bool m_loading = true;
    bool m_loaded = false;
    std::optional<QString> m_error;
    QList<PaymentTransactionLineEntity> m_lines;
    LoadSequence m_loads;
};

} // namespace quorvane
