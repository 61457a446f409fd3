#include "core/database/daos/category_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_clauses.h"
#include "core/utils/uuid.h"

namespace quorvane {

LiveQuerySubscription CategoryDao::watchByBusiness(const QString& businessId, QObject* context,
                                                   RowsCallback<Category> onData,
                                                   ErrorCallback onError) const {
    return m_db.categories().watch(dao_clauses::ofBusiness, {businessId}, dao_clauses::oldestFirst, context,
                                   std::move(onData), std::move(onError));
}

QList<Category> CategoryDao::listByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.categories().select(c, ofBusiness(businessId));
}

TableQuery CategoryDao::ofBusiness(const QString& businessId) {
    return {dao_clauses::ofBusiness, {businessId}, dao_clauses::oldestFirst, -1};
}

std::optional<Category> CategoryDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.categories().selectOne(c, QStringLiteral("id = ?"), {id});
}

QString CategoryDao::insertCategory(SqlConnection& c, const CategoriesCompanion& companion) const {
    CategoriesCompanion withId = companion;
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.categories().insert(c, withId);
    return withId.id.value();
}

bool CategoryDao::updateCategory(SqlConnection& c, const CategoriesCompanion& companion) const {
    return m_db.categories().replace(c, companion);
}

int CategoryDao::deleteCategory(SqlConnection& c, const QString& id) const {
    // Foreign keys are off, so the declared ON DELETE SET NULL is done here.
    // Written through the table object: the products become pending and
    // product lists refresh.
    // One transaction (a savepoint inside the caller's), so no product is
    // left without its category when the delete fails.
    return c.transaction([&](SqlConnection& t) {
        ProductsCompanion noCategory;
        noCategory.categoryId = std::optional<QString>();
        m_db.products().write(t, noCategory, QStringLiteral("category_id = ?"), {id});
        const int deleted = t.execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {id});
        if (deleted > 0) t.markTableChanged(m_db.categories().aliasName());
        return deleted;
    });
}

} // namespace quorvane
