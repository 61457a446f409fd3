#pragma once

#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace quorvane {

class AppScope;
class AppComboBox;
class AppIconButton;
class AppSegmentedControl;
class AppTextField;
class AppTitleBar;
class ReportExporter;
class ReportExportMenuButton;
class ReportFilterPanel;
class ReportPeriodChips;
class ReportScaffold;
class ShellSession;
class TransactionsListController;
enum class ExportFormat;

// Every payment line of the business in use: one per payment part of a sale,
// filtered by period, method and refund state, searched by sale number,
// totalled for managers and administrators, and exported.
class TransactionsListScreen : public AppScreen {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> back;
        // Opens a sale's detail page; the shell's page stack by default.
        std::function<void(const QString& saleId)> openSale;
    };

    TransactionsListScreen(AppScope& scope, ShellSession& session, Actions actions,
                           QWidget* parent = nullptr);
    ~TransactionsListScreen() override;

    TransactionsListController& controller() const { return *m_controller; }
    ReportPeriodChips* periodChips() const { return m_periodChips; }
    ReportScaffold* scaffold() const { return m_scaffold; }
    ReportExportMenuButton* exportButton() const { return m_exportButton; }
    void exportAs(ExportFormat format);
    void openSale(const QString& saleId);

protected:
    void retranslate() override;
    void restyle() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindBusiness();
    void bindMethods();
    void rebuild();
    void rebuildMethods();
    QWidget* makeTotals();
    QWidget* makeCard(int index);
    QWidget* makeEmpty();

    AppScope& m_scope;
    ShellSession& m_session;
    Actions m_actions;
    struct Holder;
    std::unique_ptr<Holder> m_holder;
    TransactionsListController* m_controller;
    ReportExporter* m_exporter;
    std::optional<BusinessEntity> m_business;
    bool m_started = false;
    std::optional<QString> m_loadedFor; // the business id the lines were asked for

    AppTitleBar* m_titleBar;
    ReportExportMenuButton* m_exportButton;
    QWidget* m_titleBadge;
    ReportScaffold* m_scaffold;
    ReportFilterPanel* m_filterPanel;
    ReportPeriodChips* m_periodChips;
    AppTextField* m_search;
    QWidget* m_methodHolder;
    AppComboBox* m_methods = nullptr;
};

} // namespace quorvane
