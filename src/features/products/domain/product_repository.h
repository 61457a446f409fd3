#pragma once

#include "core/state/live_source.h"
#include "features/products/domain/catalogue_csv.h"
#include "features/products/domain/product_entity.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

class ProductRepository {
public:
    virtual ~ProductRepository() = default;

    // The business's products in no defined order (screens sort); delivered
    // to context's thread now and after every change to the products.
    virtual LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                             DataCallback<ProductList> onData,
                                             ErrorCallback onError = {}) = 0;
    virtual QFuture<QList<ProductEntity>> listByBusiness(const QString& businessId) = 0;
    // The available products in listByBusiness's order with only the fields
    // a public menu shows and sends (id, business, name, description, price,
    // image, category, available); the others keep their defaults.
    virtual QFuture<QList<ProductEntity>> listMenuByBusiness(const QString& businessId) = 0;
    virtual QFuture<std::optional<ProductEntity>> getById(const QString& id) = 0;
    // The entity's id is ignored; returns the new id. The stock quantity is
    // stored as given (opening stock is recorded as a stock adjustment).
    virtual QFuture<QString> create(const ProductEntity& entity) = 0;
    // Stores the product with no stock and, when openingStock is not zero, its
    // "initial_stock" movement, both or neither: a retried save never leaves a
    // second product behind a failed movement. Returns the new id.
    virtual QFuture<QString> createWithOpeningStock(const ProductEntity& entity, qint64 openingStock,
                                                    const std::optional<QString>& userId) = 0;
    // Writes every field but the stock quantity, which only sales, orders,
    // refunds, adjustments and sync change. Fails with DataFailure "Product
    // no longer exists" when the business has no product of that id. A
    // picture replaced by another is deleted once no product shows it.
    virtual QFuture<void> update(const ProductEntity& entity) = 0;
    // Writes the available flag and the updated time only, so a stock or
    // price change committed since the caller's copy was read survives.
    // Fails like update when the product is gone.
    virtual QFuture<void> setAvailability(const QString& businessId, const QString& productId, bool available,
                                          const QDateTime& updatedAt) = 0;
    // Writes a catalogue file's rows, with the new products' opening stock,
    // in one transaction against the products stored at that moment; the
    // counts are known only once it committed. restaurant: a new product
    // counts stock only when it opens with some.
    virtual QFuture<CatalogueImportCounts> importCatalogue(const QString& businessId,
                                                           const CatalogueImportPlan& plan, bool restaurant,
                                                           const QDateTime& now) = 0;
};

} // namespace quorvane
