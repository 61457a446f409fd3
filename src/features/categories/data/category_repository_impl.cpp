/*
 * Reads and writes categories in the app database. Queries come back as entities through
 * CategoryMapper, while create and update fill a CategoriesCompanion for CategoryDao. The one-off
 * calls return futures; watchByBusiness instead returns a subscription that feeds its callbacks.
 */
#include "features/categories/data/category_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/category_dao.h"
#include "core/database/daos/sync_dao.h"
#include "features/categories/data/category_mapper.h"

namespace quorvane {

LiveSubscription CategoryRepositoryImpl::watchByBusiness(const QString& businessId, QObject* context,
                                                         DataCallback<QList<CategoryEntity>> onData,
                                                         ErrorCallback onError) {
    return m_db.categories().watch<CategoryEntity>(CategoryDao::ofBusiness(businessId),
                                                   &CategoryMapper::toEntity, context, std::move(onData),
                                                   std::move(onError));
}

QFuture<QList<CategoryEntity>> CategoryRepositoryImpl::listByBusiness(const QString& businessId) {
    // The job captures the DAO's address and a copy of the id rather than this, so it needs the
    // database to stay alive but not the repository.
    const CategoryDao* dao = &m_db.categoryDao();
    return m_db.read([dao, businessId](SqlConnection& c) {
        return CategoryMapper::toEntities(dao->listByBusiness(c, businessId));
    });
}

QFuture<QString> CategoryRepositoryImpl::create(const CategoryEntity& entity) {
    // The entity's id is not copied into the companion; the id in the returned future comes from
    // the insert. The icon is set separately because insert() takes just the other three values.
    auto companion = CategoriesCompanion::insert(entity.businessId, entity.name, entity.createdAt);
    companion.iconName = entity.iconName;
    return m_db.async(&CategoryDao::insertCategory, companion);
}

QFuture<void> CategoryRepositoryImpl::update(const CategoryEntity& entity) {
    CategoriesCompanion companion =
        CategoriesCompanion::insert(entity.businessId, entity.name, entity.createdAt);
    companion.id = entity.id;
    companion.iconName = entity.iconName;
    const CategoryDao* dao = &m_db.categoryDao();
    return m_db.run([dao, companion](SqlConnection& c) {
        // Read and write in one job: a category of another business stays where it is.
        const std::optional<Category> row = dao->getById(c, companion.id.value());
        // A missing row ends the job quietly too, so the future finishes without an error although
        // nothing was written.
        if (!row || row->businessId != companion.businessId.value()) return;
        dao->updateCategory(c, companion);
    });
}

QFuture<void> CategoryRepositoryImpl::remove(const QString& categoryId) {
    AppDatabase* db = &m_db;
    // Tombstone, product references and the row go together: a failed delete
    // leaves no tombstone behind, and no product keeps a dangling category.
    return m_db.transaction([db, categoryId](SqlConnection& c) {
        // The caller passes just the category id, but the tombstone also needs the business, so it
        // is read from the row while that still exists.
        const auto row = c.selectOne(
            QStringLiteral("SELECT business_id FROM categories WHERE id = ? LIMIT 1"), {categoryId});
        if (!row) return;
        const QString businessId = row->value(QStringLiteral("business_id")).toString();
        if (businessId.isEmpty()) return;
        db->syncDao().queueSyncDeleteTombstone(c, businessId, categoryId, QStringLiteral("categories"));
        db->categoryDao().deleteCategory(c, categoryId);
    });
}

} // namespace quorvane
