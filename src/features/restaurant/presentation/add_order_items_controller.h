#pragma once

#include "core/state/live_source.h"
#include "core/state/scheduler.h"
#include "features/business/domain/business_entity.h"
#include "features/categories/domain/category_entity.h"
#include "features/products/domain/barcode_index.h"
#include "features/products/domain/product_search.h"
#include "features/sales/domain/sale_entity.h"
#include "l10n/app_localizations.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class SalesRepository;

// Picks more products for an open order and sends them to the kitchen in
// one write. Nothing is stored before the submit.
class AddOrderItemsController : public QObject {
    Q_OBJECT
public:
    // A typed code that is a whole product code waits this long for more
    // keys (or Enter): a longer code may begin with it.
    static constexpr std::chrono::milliseconds kWedgeIdle{300};

    struct Sources {
        Family<QString, std::shared_ptr<const ProductSearch>>& search;
        Family<QString, ProductList>& products; // retried on error
        Family<QString, QList<CategoryEntity>>& categories;
        std::shared_ptr<SalesRepository> sales;
        // The member who adds; none when nobody is signed in.
        std::function<std::optional<QString>()> staffId;
        Scheduler& scheduler;
    };

    enum class Body { loading, error, data };

    AddOrderItemsController(Sources sources, BusinessEntity business, SaleEntity order,
                            AppLocalizations texts, QObject* parent = nullptr);
    ~AddOrderItemsController() override;

    void setTexts(AppLocalizations texts) { m_texts = texts; }
    const BusinessEntity& business() const { return m_business; }
    const SaleEntity& order() const { return m_order; }

    Body body() const;
    QString errorText() const;
    void retry();

    // Every change of the search field; an exact barcode adds its product.
    void setSearchText(const QString& text);
    const QString& searchText() const { return m_searchText; }
    // Enter in the search field: a waiting code counts at once.
    void submitSearch();

    // Categories of available products, by name in character-code order.
    const QList<CategoryEntity>& shownCategories() const { return m_shownCategories; }
    std::optional<QString> activeCategoryId() const;
    void selectCategory(const std::optional<QString>& categoryId);
    std::optional<QString> iconNameOf(const ProductEntity& product) const;

    // Positions in catalogue() of the products the grid lists.
    const QList<qsizetype>& listedRows() const { return m_listedRows; }
    QList<ProductEntity> listedProducts() const;
    QList<ProductEntity> availableProducts() const;
    const std::shared_ptr<const ProductSearch>& catalogue() const { return m_catalogue; }

    // The selection: product id and quantity, in the order first picked.
    const QList<std::pair<QString, qint64>>& selection() const { return m_selection; }
    qint64 selectedQuantity(const QString& productId) const;
    qint64 totalQuantity() const;
    bool canAdd(const ProductEntity& product) const;
    // +1 or -1; a step past the stock the business blocks at warns instead.
    void changeQuantity(const ProductEntity& product, int step);
    // The selected available products in catalogue order with their quantities.
    QList<std::pair<ProductEntity, qint64>> selectedLines() const;
    // Unit price in hundredths times quantity, summed.
    qint64 subtotalMinor() const;
    // Adds what the camera counted to the selection; a product whose count
    // would take the order past the sale bounds is left out, with a warning.
    void mergeScanned(const QList<std::pair<QString, qint64>>& tally);

    bool isBusy() const { return m_busy; }
    // True once the items are stored.
    QCoro::Task<bool> submit();

signals:
    void changed();
    void warning(const QString& message);
    void failed(const QString& message);
    // The search field is to be emptied (a code was taken).
    void searchConsumed();

private:
    const ProductSearch* held() const;
    void rebuild();
    void refilter();
    void indexBarcodes();
    void takeCode(const QString& productId);
    void consumeSearch(); // empties the field once a code is used
    const ProductEntity* findProduct(const QString& productId) const;
    // `units` more of the product keep the order within the sale bounds.
    bool fits(const ProductEntity& product, qint64 units) const;

    Sources m_sources;
    BusinessEntity m_business;
    SaleEntity m_order;
    AppLocalizations m_texts;
    Watch<std::shared_ptr<const ProductSearch>> m_search;
    Watch<QList<CategoryEntity>> m_categories;
    std::shared_ptr<const ProductSearch> m_catalogue;
    BarcodeIndex m_barcodes;
    QHash<QString, QString> m_iconNames;
    QList<CategoryEntity> m_shownCategories;
    QList<qsizetype> m_listedRows;
    QString m_searchText;
    std::optional<QString> m_selectedCategory;
    QList<std::pair<QString, qint64>> m_selection;
    QString m_wedgeCode;
    QString m_wedgeProduct;
    TimerHandle m_wedgeTimer;
    bool m_busy = false;
};

} // namespace quorvane
