#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/categories/domain/category_entity.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quorvane {

class CategoryRepository;

// Sorted by name by character codes, so capitals come first.
QList<CategoryEntity> sortedByName(QList<CategoryEntity> categories);
// The date a category card shows: 2024-03-07.
QString categoryCreatedDate(const QDateTime& createdAt);

// How the page lays its categories out for a window width: a side panel from
// 900 on (360 wide from 1200), two columns when the pane beside it has 760.
struct CategoriesLayout {
    bool sidePanel = false;
    int sidePanelWidth = 0;
    int columns = 1;
};
CategoriesLayout categoriesLayoutFor(int windowWidth);

// Renames and deletes the categories of the page; each outcome comes back as
// a notice to show. Deleting asks for the acting member's right each time:
// the session may have changed since the page opened.
class CategoriesController : public QObject {
    Q_OBJECT
public:
    CategoriesController(std::shared_ptr<CategoryRepository> repository,
                         std::function<bool()> mayManageProducts, AppLocalizations texts,
                         QObject* parent = nullptr);

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    // False when nothing was written: a blank name, no change, or a failure.
    QCoro::Task<bool> rename(CategoryEntity category, QString name, QString iconName);
    QCoro::Task<bool> remove(CategoryEntity category);

signals:
    void notice(AppSnackKind kind, const QString& message);

private:
    std::shared_ptr<CategoryRepository> m_repository;
    std::function<bool()> m_mayManageProducts;
    AppLocalizations m_texts;
};

} // namespace quorvane
