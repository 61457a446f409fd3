/*
 * Holds the categories page's logic apart from its widgets: sorting, date text, the layout for a
 * width, and the rename and delete flows. Both flows are coroutines that await the repository,
 * turn an exception into an error notice and answer whether the write went through.
 */
#include "features/categories/presentation/categories_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/categories/domain/category_repository.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quorvane {

QList<CategoryEntity> sortedByName(QList<CategoryEntity> categories) {
    // Stable, so two categories with the same name keep their stored order and do not swap places
    // between rebuilds.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const CategoryEntity& a, const CategoryEntity& b) { return a.name < b.name; });
    return categories;
}

QString categoryCreatedDate(const QDateTime& createdAt) {
    // The day is taken in local time: 23:30 UTC on 7 March shows as 2024-03-08 at UTC+2.
    const QDate date = createdAt.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

CategoriesLayout categoriesLayoutFor(int windowWidth) {
    constexpr int kPadding = 16;
    constexpr int kGap = 16;
    CategoriesLayout layout;
    if (windowWidth < 900) return layout;
    layout.sidePanel = true;
    layout.sidePanelWidth = windowWidth >= 1200 ? 360 : 300;
    // The width left for the cards. At 900 it is 900 - 32 - 300 - 16 = 552, one column; two
    // columns start at 1108, where it is exactly 760. Beyond 1440 the pane stops growing.
    const int pane = std::min(windowWidth, 1440) - 2 * kPadding - layout.sidePanelWidth - kGap;
    layout.columns = pane >= 760 ? 2 : 1;
    return layout;
}

CategoriesController::CategoriesController(std::shared_ptr<CategoryRepository> repository,
                                           std::function<bool()> mayManageProducts, AppLocalizations texts,
                                           QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_mayManageProducts(std::move(mayManageProducts))
    , m_texts(std::move(texts)) {}

QCoro::Task<bool> CategoriesController::rename(CategoryEntity category, QString name, QString iconName) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) co_return false;
    if (trimmed == category.name && iconName == category.iconName) co_return false;
    CategoryEntity changed = category;
    changed.name = trimmed;
    changed.iconName = iconName;
    // The page may close during the await and take the controller with it. The QPointer then turns
    // null and no notice is sent, while the local shared_ptr keeps the repository alive until the
    // update ends.
    QPointer self(this);
    const auto repository = m_repository;
    try {
        co_await repository->update(changed);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (self) emit notice(AppSnackKind::error, m_texts.updateFailed(error));
        co_return false;
    }
    if (self) emit notice(AppSnackKind::success, m_texts.categoryUpdated());
    co_return true;
}

QCoro::Task<bool> CategoriesController::remove(CategoryEntity category) {
    // A missing permission callback counts as a refusal.
    if (!m_mayManageProducts || !m_mayManageProducts()) {
        emit notice(AppSnackKind::error, m_texts.deleteFailed(m_texts.noPermissionManageProducts()));
        co_return false;
    }
    QPointer self(this);
    const auto repository = m_repository;
    try {
        co_await repository->remove(category.id);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (self) emit notice(AppSnackKind::error, m_texts.deleteFailed(error));
        co_return false;
    }
    if (self) emit notice(AppSnackKind::success, m_texts.categoryDeleted());
    co_return true;
}

} // namespace quorvane

#include "moc_categories_controller.cpp"
