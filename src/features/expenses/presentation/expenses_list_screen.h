#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/expenses/presentation/expense_filters.h"

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quorvane {

class AppScope;
class AppButton;
class AppListView;
class AppTitleBar;
class ExpenseEditor;

// The expenses of the business in use, filtered by period and category, with
// their total; managers and administrators add, edit and delete them here.
class ExpensesListScreen : public AppScreen {
    Q_OBJECT
public:
    // Filters beside the list from this width, in a wider panel from kWidePanelWidth.
    static constexpr int kWideWidth = 900;
    static constexpr int kWidePanelWidth = 1200;
    // The list area shows two columns of cards from this width.
    static constexpr int kGridWidth = 820;

    ExpensesListScreen(AppScope& scope, std::function<void()> onBack, QWidget* parent = nullptr);
    ~ExpensesListScreen() override;

    void setPeriod(ExpensePeriod period);
    void setCategoryFilter(const std::optional<QString>& category);
    const ExpenseListView& view() const { return m_view; }
    // Opens the add or edit dialog; nothing for a member who may not manage expenses.
    void openDialog(const std::optional<ExpenseEntity>& existing);
    // Reads the list again from the store.
    void refresh();
    // How the cards are laid: 0 while the list is not shown, else columns.
    int cardColumns() const;
    bool isWide() const { return m_wide; }

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout {
        bool wide = false;
        int panelWidth = 0;
        int columns = 1;
        bool operator==(const Layout&) const = default;
    };
    Layout layoutFor(int width) const;
    void bindBusiness();
    void rebuild();
    QWidget* buildFilterPanel(bool wide);
    QWidget* buildSummary();
    void confirmDelete(const ExpenseEntity& expense);
    void placeAddButton();
    void dressTitleBar();

    AppScope& m_scope;
    std::function<void()> m_onBack;
    struct Holder;
    std::unique_ptr<Holder> m_holder;
    ExpenseEditor* m_editor = nullptr;
    ExpensePeriod m_period = ExpensePeriod::thirtyDays;
    std::optional<QString> m_category;
    ExpenseListView m_view;
    Layout m_layout;
    bool m_wide = false;
    AppTitleBar* m_bar = nullptr;
    QWidget* m_barIcon = nullptr;
    QLabel* m_notice = nullptr;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_body = nullptr;
    AppListView* m_list = nullptr;
    AppButton* m_add = nullptr;
};

} // namespace quorvane
