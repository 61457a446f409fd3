#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/sales/presentation/sales_list_controller.h"

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppComboBox;
class AppIconButton;
class AppListView;
class AppScope;
class AppSegmentedControl;
class AppTextField;
class AppTitleBar;
class ReportExporter;
class ReportExportMenuButton;
class ReportPeriodChips;
class ShellSession;
enum class ExportFormat;

// The sales history of the business in use: its closed sales and, for
// administrators and managers, its expenses, newest first, for a period and
// filters, with the totals; a sale opens in its detail page.
class SalesListScreen : public AppScreen {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> back;
        // Opens a sale's detail page; the shell's page stack by default.
        std::function<void(const QString& saleId)> openSale;
        // A cashier's payment lines; the shell's page stack by default.
        std::function<void()> openTransactions;
        std::function<void()> openExpenses;
        std::function<void()> addExpense;
        std::function<void(const ExpenseEntity&)> editExpense;
    };

    SalesListScreen(AppScope& scope, ShellSession& session, std::optional<QString> initialPaymentStatus = {},
                    Actions actions = {}, QWidget* parent = nullptr);
    ~SalesListScreen() override;

    SalesListController& controller() const { return *m_controller; }
    ReportPeriodChips& periodChips() const { return *m_periodChips; }
    const std::optional<BusinessEntity>& business() const { return m_business; }
    ReportExportMenuButton* exportButton() const { return m_exportButton; }
    // What the list shows now, as a file for the share sheet.
    void exportAs(ExportFormat format);

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void bindBusiness();
    void rebuild();
    void updateTitleBar();
    void rebuildFilters();
    void rebuildTotals();
    void rebuildTimeline();
    void placeCards();
    void applyWidth();
    QWidget* saleCard(const SaleEntity& sale, const QHash<QString, QString>& names);
    QWidget* expenseCard(const ExpenseEntity& expense);
    void openSale(const QString& saleId);
    void openTransactions();
    void openExpensePage(const std::optional<ExpenseEntity>& expense, bool withDialog);

    AppScope& m_scope;
    ShellSession& m_session;
    Actions m_actions;
    struct Holder;
    std::unique_ptr<Holder> m_holder;
    SalesListController* m_controller;
    std::optional<BusinessEntity> m_business;
    bool m_started = false;
    bool m_wide = false;
    // What the cards and the empty state were made with: they are made
    // again only when it changes, not on every change of the page.
    bool m_cardsStale = true;
    bool m_emptyStale = true;
    bool m_emptyForOwnSales = false;
    QHash<QString, QString> m_cardNames;
    QString m_cardCurrency;

    ReportExporter* m_exporter = nullptr;
    AppTitleBar* m_titleBar = nullptr;
    QWidget* m_titleTile = nullptr;
    ReportExportMenuButton* m_exportButton = nullptr;
    AppButton* m_transactionsButton = nullptr;
    AppButton* m_expensesButton = nullptr;
    AppButton* m_addExpenseButton = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_noBusiness = nullptr;
    QLabel* m_noBusinessTitle = nullptr;
    QLabel* m_noBusinessText = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_content = nullptr;
    QBoxLayout* m_contentLayout = nullptr;
    QScrollArea* m_sideScroll = nullptr;
    AppListView* m_mainScroll = nullptr;
    QVBoxLayout* m_mainColumn = nullptr;
    QWidget* m_filterPanel = nullptr;
    QLabel* m_filtersTitle = nullptr;
    AppIconButton* m_refresh = nullptr;
    ReportPeriodChips* m_periodChips = nullptr;
    AppTextField* m_search = nullptr;
    QWidget* m_staffHolder = nullptr;
    QWidget* m_customerHolder = nullptr;
    QProgressBar* m_customerLoading = nullptr;
    AppComboBox* m_customerFilter = nullptr;
    AppSegmentedControl* m_refundControl = nullptr;
    QWidget* m_statusChips = nullptr;
    QWidget* m_totals = nullptr;
};

} // namespace quorvane
