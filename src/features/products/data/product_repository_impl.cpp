/*
 * Reads and writes the products of a business, with the work handed to the database as jobs that
 * answer through futures or a live watch. Rows become entities through ProductMapper, except in
 * the menu list, which fills them straight from the statement. Entities become companions, in
 * which only the fields that were set are written. Both ways of changing an existing product pass
 * through writeOwnProduct, which checks the business first.
 */
#include "features/products/data/product_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_clauses.h"
#include "core/database/daos/product_dao.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "core/database/database_errors.h"
#include "core/utils/local_asset_paths.h"
#include "features/products/data/product_mapper.h"

#include <QFile>

namespace quorvane {

namespace {

// Only its address matters: it is part of the key of the menu list's prepared statement and tells
// that statement from others.
const char kMenuProductsTag = 0;

// Tests for NULL before reading, so a missing value stays apart from an empty text.
std::optional<QString> nullableMenuText(const SqlStatement& statement, int column) {
    if (statement.isNull(column)) return std::nullopt;
    return detail::readSqlValue<ColumnKind::text>(statement, column);
}

// Stored with the stock movement as data, so these stay fixed texts and are not translated.
const QString kInitialStockReason = QStringLiteral("initial_stock");
const QString kOpeningStockNote = QStringLiteral("Opening stock when product was created");

DataFailure productGone() {
    return DataFailure(QStringLiteral("Product no longer exists"));
}

// The entity's id is not copied, so callers take the id of the new row from what the insert
// returns.
ProductsCompanion insertFormOf(const ProductEntity& entity) {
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
    return companion;
}

// Read and write in one job: a product of another business counts as gone
// and is never moved over.
// Answers the picture the write replaced with another when no product
// shows it any more.
std::optional<QString> writeOwnProduct(const ProductDao* dao, SqlConnection& c,
                                       const ProductsCompanion& companion) {
    // The companion must carry both id and businessId, even when neither changes. The row is read
    // before the write because its old image is needed afterwards.
    const std::optional<Product> row = dao->getById(c, companion.id.value());
    if (!row || row->businessId != companion.businessId.value()) throw productGone();
    dao->updateProduct(c, companion);
    // Nothing to answer when the write leaves the image alone, clears it, sets the same one again,
    // or when there was none before.
    if (!companion.image.present() || !companion.image.value() || !row->image ||
        companion.image.value() == row->image)
        return std::nullopt;
    // Counted after the update, so this product no longer counts itself unless it still shows the
    // picture. The count covers all businesses. If two products share a picture, changing the
    // first finds n = 1 and keeps it; changing the second finds 0 and answers it.
    const auto users =
        c.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM products WHERE image = ?"), {*row->image});
    if (users && users->value(QStringLiteral("n")).toLongLong() > 0) return std::nullopt;
    return row->image;
}

// Only files inside the image folders resolve, so a synced value never
// reaches another file.
void deleteStoredImage(const std::optional<QString>& stored) {
    const std::optional<QString> path = LocalAssetPaths::normalizeStoredPath(stored);
    // A sync marker stands in the image column without being a local path, so there is no file to
    // delete.
    if (!path || LocalAssetPaths::isSyncAssetMarker(*path)) return;
    // The result of the removal is ignored: a file that cannot be deleted does not make the
    // product update fail.
    if (const auto file = LocalAssetPaths::resolveToAbsolutePathNow(*path)) QFile::remove(*file);
}

} // namespace

LiveSubscription ProductRepositoryImpl::watchByBusiness(const QString& businessId, QObject* context,
                                                        DataCallback<ProductList> onData,
                                                        ErrorCallback onError) {
    // Mapped on a reader, so a large catalogue costs the UI thread nothing.
    return m_db.products().watch<ProductEntity, ProductList>(ProductDao::ofBusiness(businessId),
                                                             &ProductMapper::toEntity, context,
                                                             std::move(onData), std::move(onError));
}

QFuture<QList<ProductEntity>> ProductRepositoryImpl::listByBusiness(const QString& businessId) {
    // The job may run after this method has returned, so it takes the DAO pointer and a copy of
    // the id instead of `this` or the caller's reference. The DAO belongs to the database, which
    // must outlive the job.
    const ProductDao* dao = &m_db.productDao();
    return m_db.read([dao, businessId](SqlConnection& c) {
        return ProductMapper::toEntities(dao->listByBusiness(c, businessId));
    });
}

// Only the menu's columns, straight into the entities: the whole row costs
// two date conversions and four more texts a product, and a row record
// copied into each entity doubles the memory a large catalogue touches.
QFuture<QList<ProductEntity>> ProductRepositoryImpl::listMenuByBusiness(const QString& businessId) {
    return m_db.read([businessId](SqlConnection& c) {
        // One pass down the table and a sort: through the business index
        // every row is a look-up of its own.
        SqlStatement statement = c.prepared({&kMenuProductsTag, 0, 0, -1, {}, {}, {}}, [] {
            return QStringLiteral("SELECT id, name, description, price, image, category_id FROM products "
                                  "NOT INDEXED WHERE business_id = ?1 AND is_available <> 0 ORDER BY ") +
                   dao_clauses::oldestFirst;
        });
        statement.bind(1, businessId);
        QList<ProductEntity> products;
        while (statement.next()) {
            // Filled in place; the reference holds only until the next append. Column numbers
            // follow the order of the SELECT. Fields not selected, such as cost, stock, sku and
            // barcode, keep the entity's defaults, so an entity from this list must not be passed
            // to update(), which would write those defaults over stored values.
            ProductEntity& product = products.emplace_back();
            product.id = detail::readSqlValue<ColumnKind::text>(statement, 0);
            product.businessId = businessId;
            product.name = detail::readSqlValue<ColumnKind::text>(statement, 1);
            product.description = nullableMenuText(statement, 2);
            product.price = detail::readSqlValue<ColumnKind::money>(statement, 3);
            product.image = nullableMenuText(statement, 4);
            product.categoryId = nullableMenuText(statement, 5);
        }
        return products;
    });
}

QFuture<std::optional<ProductEntity>> ProductRepositoryImpl::getById(const QString& id) {
    const ProductDao* dao = &m_db.productDao();
    return m_db.read([dao, id](SqlConnection& c) -> std::optional<ProductEntity> {
        const std::optional<Product> row = dao->getById(c, id);
        // An unknown id gives an empty optional, not a failure.
        if (!row) return std::nullopt;
        return ProductMapper::toEntity(*row);
    });
}

QFuture<QString> ProductRepositoryImpl::create(const ProductEntity& entity) {
    // Writes the entity's stockQty directly and records no movement; createWithOpeningStock is the
    // way to get one.
    return m_db.async(&ProductDao::insertProduct, insertFormOf(entity));
}

QFuture<QString> ProductRepositoryImpl::createWithOpeningStock(const ProductEntity& entity,
                                                               qint64 openingStock,
                                                               const std::optional<QString>& userId) {
    ProductsCompanion companion = insertFormOf(entity);
    companion.stockQty = 0; // the movement below brings it to the opening stock
    const ProductDao* products = &m_db.productDao();
    const StockAdjustmentDao* movements = &m_db.stockAdjustmentDao();
    const QString businessId = entity.businessId;
    // One transaction, so a product never remains without its opening movement if the second step
    // fails. The insert comes first because the movement needs the new id. With an opening stock
    // of 12 the row starts at 0 and the movement adds 12; with 0 no movement is written.
    return m_db.transaction(
        [products, movements, companion, businessId, openingStock, userId](SqlConnection& c) {
            const QString id = products->insertProduct(c, companion);
            if (openingStock != 0)
                movements->applyAdjustment(c, businessId, id, openingStock, kInitialStockReason,
                                           kOpeningStockNote, userId);
            return id;
        });
}

QFuture<void> ProductRepositoryImpl::update(const ProductEntity& entity) {
    // The insert form is used only to fill the required fields; the id set next makes it address
    // an existing row.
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
    // The file goes only after the row has been written: if the product is gone, writeOwnProduct
    // throws and no picture is deleted.
    return m_db.run(
        [dao, companion](SqlConnection& c) { deleteStoredImage(writeOwnProduct(dao, c, companion)); });
}

QFuture<void> ProductRepositoryImpl::setAvailability(const QString& businessId, const QString& productId,
                                                     bool available, const QDateTime& updatedAt) {
    // Starts empty, so name, price, stock and the rest stay as stored, even if they changed since
    // the caller loaded the product.
    ProductsCompanion companion;
    companion.id = productId;
    companion.businessId = businessId; // unchanged; carried for the ownership check
    companion.isAvailable = available;
    companion.updatedAt = updatedAt;
    const ProductDao* dao = &m_db.productDao();
    // The answer can be dropped: without an image in the companion there is never a replaced
    // picture.
    return m_db.run([dao, companion](SqlConnection& c) { writeOwnProduct(dao, c, companion); });
}

QFuture<CatalogueImportCounts> ProductRepositoryImpl::importCatalogue(const QString& businessId,
                                                                      const CatalogueImportPlan& plan,
                                                                      bool restaurant, const QDateTime& now) {
    // One time is passed for the whole import, so its rows do not differ by how long the work
    // takes.
    CatalogueImport import{businessId, restaurant, now, {}};
    import.rows.reserve(plan.rows.size());
    // The values are matched by position, so their order must follow the declaration of the DAO's
    // row type; two swapped neighbours of the same type would still compile.
    for (const CatalogueImportRow& row : plan.rows)
        import.rows.append({row.id, row.name, row.description, row.price, row.cost, row.isService,
                            row.barcode, row.sku, row.category, row.stock});
    // Turns the DAO's result into the counts the caller knows. If the import fails, this step is
    // skipped and the failure passes on to the returned future.
    return m_db.async(&ProductDao::importCatalogue, std::move(import))
        .then([](const CatalogueImportResult& result) {
            return CatalogueImportCounts{result.created, result.updated};
        });
}

} // namespace quorvane
