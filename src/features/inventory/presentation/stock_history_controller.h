#pragma once

#include "core/state/live_source.h"
#include "features/inventory/domain/stock_adjustment_repository.h"
#include "features/inventory/presentation/stock_history_filters.h"
#include "features/products/domain/product_entity.h"
#include "features/staff/domain/staff_entity.h"

#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class Clock;

// The state of a stock history page: the movements of the business, or of
// one product, inside the chosen date range (read from the store with that
// window), narrowed by product, reason and direction in memory.
class StockHistoryController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        Family<StockHistoryQuery, StockHistoryPage>* history = nullptr;
        Family<QString, ProductList>* products = nullptr; // names; none for one product's page
        Family<QString, QList<StaffEntity>>* staff = nullptr;
        std::function<std::shared_ptr<StockAdjustmentRepository>()> repository; // one-shot reads
        std::function<std::optional<StaffEntity>()> currentStaff;
        const Clock* clock = nullptr;
    };
    enum class State { loading, failed, ready };

    // productId: the one product's history, else the whole business's.
    StockHistoryController(Dependencies dependencies, std::optional<QString> productId,
                           QObject* parent = nullptr);
    ~StockHistoryController() override;

    // The business in use; none shows nothing.
    void setBusinessId(const std::optional<QString>& businessId);
    const std::optional<QString>& businessId() const { return m_businessId; }
    const std::optional<QString>& productId() const { return m_productId; }
    // The business history and its exports are for a signed-in administrator
    // or manager of the business.
    bool mayView() const;

    State state() const { return m_state; }
    QString errorMessage() const { return m_error; }
    // Reads the movements again (Retry), with a fresh window.
    void retry();
    // A fresh window for the same filters: "today" after midnight, the
    // last-N-days ranges from the current moment.
    void refreshWindow();

    // What the page shows, narrowed and newest first.
    const QList<StockAdjustmentEntity>& rows() const { return m_rows; }
    // The window held more movements than the page keeps; not known for a
    // window whose rows are still on their way.
    bool capped() const { return m_capped && m_rowsQuery == m_query; }
    // Any movement at all in the window, before the other filters.
    bool windowIsEmpty() const { return m_windowRows.isEmpty(); }
    // One product's page: whether the product has any movement at all, in
    // any window; none until that is known.
    std::optional<bool> productHasMovements() const { return m_productHasMovements; }
    StockHistorySummary summary() const { return summarizeMovements(m_rows); }
    int cap() const;

    // Names of the products the loaded movements and the product filter
    // name: a page shows at most its cap of movements, while a year's
    // catalogue has tens of thousands of products.
    const QHash<QString, QString>& productNames() const { return m_productNames; }
    const QHash<QString, QString>& staffNames() const { return m_staffNames; }
    // Products the product filter offers: stock tracked, no service, by name.
    // Only id and name, and sorted when first asked for after the products
    // change: a view asks when its drop-down opens, not when the page does.
    struct ProductOption {
        QString id;
        QString name;
    };
    const QList<ProductOption>& productOptions() const;
    // Goes up whenever the products change, so a view refills its
    // drop-down only then, not on every change of the page.
    int productOptionsRevision() const { return m_productOptionsRevision; }

    // Filters.
    const std::optional<QString>& productFilter() const { return m_productFilter; }
    void setProductFilter(const std::optional<QString>& productId);
    const std::optional<QString>& reasonFilter() const { return m_reasonFilter; }
    void setReasonFilter(const std::optional<QString>& code);
    HistoryDirection direction() const { return m_direction; }
    void setDirection(HistoryDirection direction);
    HistoryRange range() const { return m_range; }
    // A range other than custom; the picked days stay for the next pick.
    void setRange(HistoryRange range);
    const std::optional<HistoryDays>& customDays() const { return m_customDays; }
    // Picked days: stored and made the active range.
    void setCustomDays(const HistoryDays& days);
    void resetFilters();

    // The rows an export writes: read afresh with the window of this moment
    // and narrowed by the filters now chosen. None while the page has no
    // movements loaded (loading or failed).
    struct ExportRows {
        QList<StockAdjustmentEntity> rows;
        bool capped = false;
        QHash<QString, QString> productNames; // of the products the rows name
    };
    QCoro::Task<std::optional<ExportRows>> exportRows();

signals:
    void changed();

private:
    StockHistoryQuery query(const QDateTime& now) const;
    QList<StockAdjustmentEntity> narrowed(const QList<StockAdjustmentEntity>& rows,
                                          const StockHistoryWindow& window) const;
    void watchHistory();
    void watchAnyMovement();
    void takeHistory();
    void takeAnyMovement();
    void takeProducts();
    const ProductList* productList() const;
    // The names of the products rows (and the product filter) name, from one
    // pass over the catalogue.
    QHash<QString, QString> namesOf(const QList<StockAdjustmentEntity>& rows) const;
    bool offers(const QString& productId) const;
    void takeStaff();
    void recompute();

    Dependencies m_deps;
    std::optional<QString> m_productId;
    std::optional<QString> m_businessId;
    Watch<StockHistoryPage> m_history;
    Watch<StockHistoryPage> m_anyMovement;
    std::optional<StockHistoryQuery> m_anyQuery;
    std::optional<bool> m_productHasMovements;
    Watch<ProductList> m_products;
    Watch<QList<StaffEntity>> m_staff;
    std::optional<StockHistoryQuery> m_query;
    std::optional<StockHistoryQuery> m_rowsQuery; // the query the rows held were read for

    State m_state = State::loading;
    QString m_error;
    QList<StockAdjustmentEntity> m_windowRows;
    bool m_capped = false;
    QList<StockAdjustmentEntity> m_rows;
    QHash<QString, QString> m_productNames;
    QHash<QString, QString> m_staffNames;
    mutable QList<ProductOption> m_productOptions;
    mutable int m_sortedOptionsRevision = -1;
    int m_productOptionsRevision = 0;
    // Whether the product filter's product is offered, for the products of
    // this revision.
    std::optional<std::pair<QString, bool>> m_filterOffered;
    bool m_productsLoaded = false;

    std::optional<QString> m_productFilter;
    std::optional<QString> m_reasonFilter;
    HistoryDirection m_direction = HistoryDirection::all;
    HistoryRange m_range = HistoryRange::today;
    std::optional<HistoryDays> m_customDays;
};

} // namespace quorvane
