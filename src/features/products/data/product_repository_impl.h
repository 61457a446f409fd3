/*
 * Declares a product repository built on one AppDatabase, handed in at construction and kept by
 * reference. One-off reads and writes return a QFuture, which carries the result to the caller,
 * while watchByBusiness returns a LiveSubscription and delivers through its callbacks.
 */
#pragma once

#include "features/products/domain/product_repository.h"

namespace quorvane {

class AppDatabase;

class ProductRepositoryImpl : public ProductRepository {
public:
    explicit ProductRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                     DataCallback<ProductList> onData, ErrorCallback onError = {}) override;
    QFuture<QList<ProductEntity>> listByBusiness(const QString& businessId) override;
    QFuture<QList<ProductEntity>> listMenuByBusiness(const QString& businessId) override;
    QFuture<std::optional<ProductEntity>> getById(const QString& id) override;
    QFuture<QString> create(const ProductEntity& entity) override;
    QFuture<QString> createWithOpeningStock(const ProductEntity& entity, qint64 openingStock,
                                            const std::optional<QString>& userId) override;
    QFuture<void> update(const ProductEntity& entity) override;
    QFuture<void> setAvailability(const QString& businessId, const QString& productId, bool available,
                                  const QDateTime& updatedAt) override;
    QFuture<CatalogueImportCounts> importCatalogue(const QString& businessId, const CatalogueImportPlan& plan,
                                                   bool restaurant, const QDateTime& now) override;

private:
    // Borrowed, not owned: the database has to outlive this object. A reference cannot be rebound
    // either, so objects of this class cannot be assigned to one another.
    AppDatabase& m_db;
};

} // namespace quorvane
