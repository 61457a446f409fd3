#include "features/products/data/product_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/product_dao.h"
#include "features/products/data/product_mapper.h"

namespace quorvane {

namespace {

QList<ProductEntity> toEntities(const QList<Product>& rows) {
    QList<ProductEntity> entities;
    entities.reserve(rows.size());
    for (const Product& row : rows)
        entities.append(ProductMapper::toEntity(row));
    return entities;
}

} // namespace

LiveSubscription ProductRepositoryImpl::watchByBusiness(const QString& businessId, QObject* context,
                                                        DataCallback<QList<ProductEntity>> onData,
                                                        ErrorCallback onError) {
    // Mapped on a reader, so a large catalogue costs the UI thread nothing.
    return m_db.products().watch<ProductEntity>(ProductDao::ofBusiness(businessId), &ProductMapper::toEntity,
                                                context, std::move(onData), std::move(onError));
}

QFuture<QList<ProductEntity>> ProductRepositoryImpl::listByBusiness(const QString& businessId) {
    const ProductDao* dao = &m_db.productDao();
    return m_db.read(
        [dao, businessId](SqlConnection& c) { return toEntities(dao->listByBusiness(c, businessId)); });
}

QFuture<std::optional<ProductEntity>> ProductRepositoryImpl::getById(const QString& id) {
    const ProductDao* dao = &m_db.productDao();
    return m_db.read([dao, id](SqlConnection& c) -> std::optional<ProductEntity> {
        const std::optional<Product> row = dao->getById(c, id);
        if (!row) return std::nullopt;
        return ProductMapper::toEntity(*row);
    });
}

QFuture<QString> ProductRepositoryImpl::create(const ProductEntity& entity) {
    auto companion = ProductsCompanion::insert(entity.businessId, entity.name, entity.price, entity.createdAt,
                                               entity.updatedAt);
    companion.description = entity.description;
    companion.costPrice = entity.costPrice;
    companion.stockQty = entity.stockQty;
    companion.sku = entity.sku;
    companion.barcode = entity.barcode;
    companion.image = entity.image;
    companion.categoryId = entity.categoryId;
    companion.isAvailable = entity.isAvailable;
    companion.isService = entity.isService;
    companion.tracksStock = entity.tracksStock;
    return m_db.async(&ProductDao::insertProduct, companion);
}

QFuture<void> ProductRepositoryImpl::update(const ProductEntity& entity) {
    ProductsCompanion companion = ProductsCompanion::insert(entity.businessId, entity.name, entity.price,
                                                            entity.createdAt, entity.updatedAt);
    companion.id = entity.id;
    companion.description = entity.description;
    companion.costPrice = entity.costPrice;
    // stock_qty is left out on purpose: the entity may have been loaded before
    // a sale or an adjustment, and writing it back would undo that change.
    companion.sku = entity.sku;
    companion.barcode = entity.barcode;
    companion.image = entity.image;
    companion.categoryId = entity.categoryId;
    companion.isAvailable = entity.isAvailable;
    companion.isService = entity.isService;
    companion.tracksStock = entity.tracksStock;
    const ProductDao* dao = &m_db.productDao();
    return m_db.run([dao, companion](SqlConnection& c) {
        // Read and write in one job: a product of another business stays where it is.
        const std::optional<Product> row = dao->getById(c, companion.id.value());
        if (!row || row->businessId != companion.businessId.value()) return;
        dao->updateProduct(c, companion);
    });
}

} // namespace quorvane
