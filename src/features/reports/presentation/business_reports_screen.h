/*
 * Declares the screen that shows the report of the business in use and starts its export. It keeps
 * a reference to the scope, so the scope must outlive it. The controller holds the report and its
 * loading state; the members here hold the widgets and the business that report belongs to.
 */
#pragma once

#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppIconButton;
class AppScope;
class AppSegmentedControl;
class AppTitleBar;
class BusinessReportsController;
class ReportExporter;
class ReportExportMenuButton;
class ReportPeriodChips;
class ShellSession;
// Opaque declaration with int as its underlying type, which the full definition has to match.
enum class ExportFormat;

// The business reports of the business in use: a summary, the period and
// refund filters and eleven report cards, in two columns from 1100 pixels
// of window width; exported as PDF or CSV from the title bar.
class BusinessReportsScreen : public AppScreen {
    Q_OBJECT
public:
    BusinessReportsScreen(AppScope& scope, ShellSession& session, std::function<void()> back,
                          QWidget* parent = nullptr);
    ~BusinessReportsScreen() override;

    BusinessReportsController& controller() const { return *m_controller; }
    ReportPeriodChips* periodChips() const { return m_periodChips; }
    ReportExportMenuButton* exportButton() const { return m_exportButton; }
    ReportExporter& exporter() const { return *m_exporter; }
    // "noBusiness", "loading", "error" or "content".
    QString bodyName() const;
    bool isWide() const { return m_wide; }
    void exportAs(ExportFormat format);

protected:
    void retranslate() override;
    void restyle() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitRowLists();
    void bindBusiness();
    void rebuild();
    void updateTitles();
    void layoutReport();
    QWidget* buildFilterBar();

    AppScope& m_scope;
    std::function<void()> m_back;
    struct Holder;
    std::unique_ptr<Holder> m_holder;
    BusinessReportsController* m_controller;
    ReportExporter* m_exporter;
    // Empty unless the record's id equals the id in use.
    std::optional<BusinessEntity> m_business;
    // The business last found ready, with id and record both there; a load starts when this
    // changes.
    std::optional<QString> m_loadedFor;
    // Set by the first show; before that no business change starts a load.
    bool m_started = false;
    bool m_wide = false;

    AppTitleBar* m_titleBar;
    QWidget* m_titleBadge;
    ReportExportMenuButton* m_exportButton;
    QStackedWidget* m_stack;
    QWidget* m_noBusiness;
    QWidget* m_loading;
    QWidget* m_errorPage;
    QScrollArea* m_content;
    // Moved from page to page; the destructor deletes it if it has no parent.
    QWidget* m_filterBar;
    ReportPeriodChips* m_periodChips;
    AppSegmentedControl* m_refund;
    AppIconButton* m_refresh;
};

} // namespace quorvane
