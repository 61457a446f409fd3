#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/expenses/presentation/expense_filters.h"

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace quorvane {

class AppScope;
class AppButton;
class ExpenseEditor;

// The expenses of the business in use, filtered by period and category, with
// their total; managers and administrators add, edit and delete them here.
class ExpensesListScreen : public AppScreen {
    Q_OBJECT
public:
    ExpensesListScreen(AppScope& scope, std::function<void()> onBack, QWidget* parent = nullptr);
    ~ExpensesListScreen() override;

    void setPeriod(ExpensePeriod period);
    void setCategoryFilter(const std::optional<QString>& category);
    const ExpenseListView& view() const { return m_view; }
    // Opens the add or edit dialog; nothing for a member who may not manage expenses.
    void openDialog(const std::optional<ExpenseEntity>& existing);

protected:
    void retranslate() override;
    void restyle() override;

private:
    void bindBusiness();
    void rebuild();
    void rebuildChips();
    void rebuildList();
    void confirmDelete(const ExpenseEntity& expense);

    AppScope& m_scope;
    struct Holder;
    std::unique_ptr<Holder> m_holder;
    ExpenseEditor* m_editor = nullptr;
    ExpensePeriod m_period = ExpensePeriod::thirtyDays;
    std::optional<QString> m_category;
    ExpenseListView m_view;
    QLabel* m_title = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_body = nullptr;
    QHBoxLayout* m_periodChips = nullptr;
    QHBoxLayout* m_categoryChips = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_list = nullptr;
    AppButton* m_add = nullptr;
};

} // namespace quorvane
