/*
 * Declares the category repository that works on the app database; callers reach it through the
 * CategoryRepository interface.
 */
#pragma once

#include "features/categories/domain/category_repository.h"

namespace quorvane {

class AppDatabase;

class CategoryRepositoryImpl : public CategoryRepository {
public:
    explicit CategoryRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                     DataCallback<QList<CategoryEntity>> onData,
                                     ErrorCallback onError = {}) override;
    QFuture<QList<CategoryEntity>> listByBusiness(const QString& businessId) override;
    QFuture<QString> create(const CategoryEntity& entity) override;
    QFuture<void> update(const CategoryEntity& entity) override;
    QFuture<void> remove(const QString& categoryId) override;

private:
    // Held by reference and not owned: the database must outlive the repository and the jobs it
    // starts, which use the database or its DAO directly.
    AppDatabase& m_db;
};

} // namespace quorvane
