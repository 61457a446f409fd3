/*
 * Reads and writes the products of a business and imports a whole catalogue file for it. The watch
 * and the list share one query, and inserts and updates take change-sets. The import ties these
 * together in one bulk transaction: it reads the categories and products once, then sends each row
 * either to updateProduct or to insertProduct, and last hands the opening stock of the new
 * products to the stock adjustment DAO. The lookups are built before the row loop and stay
 * unchanged in it, so the choice between update and insert rests on what was stored before the
 * import.
 */
#include "core/database/daos/product_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/category_dao.h"
#include "core/database/daos/dao_clauses.h"
#include "core/database/daos/edit_dates.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "core/utils/uuid.h"

#include <QHash>

#include <algorithm>

namespace quorvane {

namespace {

// Trims, collapses inner whitespace and lowers case, so "  Hot   Drinks " and "hot drinks" give
// the same key. Stored names and file cells must both pass through here to match.
QString categoryKey(const QString& name) {
    return name.simplified().toLower();
}

// The business's "General" category, made when it has none.
QString ensureGeneralCategory(const CategoryDao& dao, SqlConnection& c, const QList<Category>& categories,
                              const QString& businessId, const QDateTime& now) {
    // Searches the list the caller already read; with several matches the first one wins.
    for (const Category& category : categories)
        if (categoryKey(category.name) == u"general") return category.id;
    auto general = CategoriesCompanion::insert(businessId, QStringLiteral("General"), now);
    general.iconName = QStringLiteral("restaurant");
    return dao.insertCategory(c, general);
}

} // namespace

LiveQuerySubscription ProductDao::watchByBusiness(const QString& businessId, QObject* context,
                                                  RowsCallback<Product> onData, ErrorCallback onError) const {
    return m_db.products().watch<Product>(
        ofBusiness(businessId), [](const Product& row) { return row; }, context, std::move(onData),
        std::move(onError));
}

QList<Product> ProductDao::listByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.products().select(c, ofBusiness(businessId));
}

// Shared by the watch and the one-off list, so both give the same rows in the same order.
TableQuery ProductDao::ofBusiness(const QString& businessId) {
    return {dao_clauses::ofBusiness, {businessId}, dao_clauses::oldestFirst, -1};
}

std::optional<Product> ProductDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.products().selectOne(c, QStringLiteral("id = ?"), {id});
}

QString ProductDao::insertProduct(SqlConnection& c, const ProductsCompanion& companion) const {
    ProductsCompanion withId = companion;
    // The id is settled before the insert because it is also the return value.
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.products().insert(c, withId);
    return withId.id.value();
}

bool ProductDao::updateProduct(SqlConnection& c, const ProductsCompanion& companion) const {
    if (!companion.id.present()) return false;
    ProductsCompanion columns = companion;
    // The id only picks the row in the WHERE clause, so it is taken out of the columns to be
    // written.
    columns.id = Value<QString>();
    // The caller's date goes through editDateAfterHeld together with the row's id, so the date
    // written can differ from the one given. A change-set without a date skips this.
    if (columns.updatedAt.present())
        columns.updatedAt =
            editDateAfterHeld(c, m_db.products().sqlName(), companion.id.value(), columns.updatedAt.value());
    return m_db.products().write(c, columns, QStringLiteral("id = ?"), {companion.id.value()}) > 0;
}

CatalogueImportResult ProductDao::importCatalogue(SqlConnection& c, const CatalogueImport& import) const {
    return c.bulkTransaction([&](SqlConnection& t) {
        const CategoryDao& categoryDao = m_db.categoryDao();
        const QList<Category> categories = categoryDao.listByBusiness(t, import.businessId);
        const QString generalId =
            ensureGeneralCategory(categoryDao, t, categories, import.businessId, import.now);
        QHash<QString, QString> categoryIds;
        // Of two categories with the same key the later one stays in the map.
        for (const Category& category : categories)
            categoryIds.insert(categoryKey(category.name), category.id);
        // A General category made just now is not in the list read above. Setting the key here
        // also makes a cell saying "General" and an empty cell lead to the same id.
        categoryIds.insert(QStringLiteral("general"), generalId);

        // Holds this business's products only, so an id belonging to another business counts as
        // new.
        QHash<QString, Product> existing;
        for (Product& row : listByBusiness(t, import.businessId))
            existing.insert(row.id, std::move(row));

        // New rows get one second each, the last one now, so that lists read
        // by creation time show them in file order on every terminal.
        qint64 newRows = 0;
        // Must pick the same rows as the lookup in the loop below, or the creation times would not
        // end at now. Two rows with the same unknown id are two new products.
        for (const CatalogueImport::Row& row : import.rows)
            if (row.id.isEmpty() || !existing.contains(row.id)) ++newRows;
        // With three new rows and now at 12:00:00 they get 11:59:58, 11:59:59 and 12:00:00.
        // Without new rows the max keeps the offset at 0 instead of moving past now.
        QDateTime created = import.now.addSecs(-std::max<qint64>(newRows - 1, 0));

        // Opening stock goes into each new row; its movements follow in one batch.
        QList<StockAdjustmentDao::Movement> openings;
        CatalogueImportResult result;
        for (const CatalogueImport::Row& row : import.rows) {
            const auto categoryOf = [&](const QString& cell) {
                return cell.isEmpty() ? generalId : categoryIds.value(categoryKey(cell), generalId);
            };
            // Gives nothing for an absent column as well as for an empty cell, so the update below
            // tests for the absent column itself before it calls this.
            const auto description = [&]() -> std::optional<QString> {
                if (!row.description || row.description->isEmpty()) return std::nullopt;
                return row.description;
            };
            const auto found = row.id.isEmpty() ? existing.constEnd() : existing.constFind(row.id);
            if (found != existing.constEnd()) {
                const Product& stored = *found;
                const bool service = row.isService.value_or(stored.isService);
                ProductsCompanion update;
                update.id = stored.id;
                update.name = row.name;
                update.description = row.description ? description() : stored.description;
                update.price = row.price;
                update.costPrice = row.cost.value_or(stored.costPrice);
                update.barcode = row.barcode.isEmpty() ? stored.barcode : std::optional<QString>(row.barcode);
                update.categoryId =
                    row.category ? std::optional<QString>(categoryOf(*row.category)) : stored.categoryId;
                update.isService = service;
                // Turning a product into a service stops its stock counting; turning it back does
                // not start it again. The file's stock and sku are not used for an existing
                // product.
                update.tracksStock = stored.tracksStock && !service;
                update.updatedAt = import.now;
                updateProduct(t, update);
                ++result.updated;
                continue;
            }
            // With a stock of 0 a new product that is no service counts stock in the other edition
            // but not in the restaurant one; with a stock of 5 it counts in both.
            const bool service = row.isService.value_or(false);
            // A service never counts stock, whatever the file says.
            const bool tracks = !service && (!import.restaurant || row.stock > 0);
            auto insert =
                ProductsCompanion::insert(import.businessId, row.name, row.price, created, import.now);
            // Moved on only after the insert took its time; updated rows leave the loop earlier
            // and use up no second.
            created = created.addSecs(1);
            insert.description = description();
            insert.costPrice = row.cost.value_or(row.price);
            // A negative stock in the file opens nothing: the row is stored with 0 and gets no
            // movement.
            const bool opens = tracks && row.stock > 0;
            insert.stockQty = opens ? row.stock : 0;
            insert.barcode = row.barcode.isEmpty() ? std::nullopt : std::optional<QString>(row.barcode);
            insert.sku = row.sku.isEmpty() ? std::nullopt : std::optional<QString>(row.sku);
            insert.categoryId = categoryOf(row.category.value_or(QString()));
            insert.isAvailable = true;
            insert.isService = service;
            insert.tracksStock = tracks;
            const QString id = insertProduct(t, insert);
            if (opens) openings.append({id, row.stock});
            ++result.created;
        }
        // Runs on the same transaction, so the movements and the stock already written to the new
        // rows are kept or rolled back together.
        m_db.stockAdjustmentDao().recordOpeningStock(t, import.businessId, openings,
                                                     QStringLiteral("CSV import"), m_db.clock().now());
        return result;
    });
}

} // namespace quorvane
