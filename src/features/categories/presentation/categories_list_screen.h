/*
 * Declares a screen that keeps two live watches, one on the current business id and one on a list
 * of categories, and shows the result as cards in a grid. followBusiness() takes the optional
 * business id, while sync() and rebuildCards() bring the widgets in line with the watched state.
 * The widget pointers without a default value are indeterminate until the constructor sets them,
 * so nothing may read them before that.
 */
#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/categories/domain/category_entity.h"

#include <QList>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace quorvane {

class AppButton;
class AppIconButton;
class AppIconView;
class AppScope;
class CategoriesController;
class ShellSession;

// The categories of the business in use: created through the shared dialog,
// renamed with a new icon, or deleted, their products then left without one.
class CategoriesListScreen : public AppScreen {
    Q_OBJECT
public:
    // An empty back function is allowed, and calling an empty std::function throws, so it has to
    // be tested before use.
    CategoriesListScreen(AppScope& scope, ShellSession& session, std::function<void()> back = {},
                         QWidget* parent = nullptr);
    ~CategoriesListScreen() override;

    // Dereferences the pointer unchecked, so the controller must exist from construction until the
    // last caller is done.
    CategoriesController& controller() const { return *m_controller; }
    // The names on the cards, in their order.
    QStringList cardNames() const;
    // "noBusiness", "loading", "error", "empty" or "list".
    QString bodyName() const;
    int gridColumns() const { return m_columns; }
    bool hasSidePanel() const;
    void editCategory(const CategoryEntity& category);
    void confirmDelete(const CategoryEntity& category);

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followBusiness(const std::optional<QString>& businessId);
    void sync();
    void rebuildCards();
    void placeAddButton();
    bool restaurant() const;
    QString screenTitle() const;

    // Held by reference, so the scope has to outlive the screen.
    AppScope& m_scope;
    CategoriesController* m_controller;
    std::optional<QString> m_businessId;
    Watch<std::optional<QString>> m_businessWatch;
    Watch<QList<CategoryEntity>> m_categories;
    QList<CategoryEntity> m_sorted;
    // gridColumns() reports 1 until a layout stores another count.
    int m_columns = 1;

    QWidget* m_titleBar;
    // Starts as null, unlike the other widget pointers, so code that uses it has to allow for its
    // absence.
    AppIconButton* m_back = nullptr;
    AppIconView* m_titleIcon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QStackedWidget* m_stack;
    QLabel* m_noBusiness;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_content;
    QHBoxLayout* m_contentRow;
    QWidget* m_side;
    QLabel* m_sideTitle;
    QLabel* m_sideText;
    QLabel* m_sideCount;
    QStackedWidget* m_listStack;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyText;
    QWidget* m_cards;
    QGridLayout* m_cardGrid;
    AppButton* m_add;
};

} // namespace quorvane
