#pragma once

#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quorvane {

class AppScope;
class AppIconButton;
class AppSegmentedControl;
class AppTitleBar;
class ReportExporter;
class ReportExportMenuButton;
class ReportFilterPanel;
class ReportPeriodChips;
class ReportScaffold;
class ShellSession;
class TaxServiceReportController;
enum class ExportFormat;

// The tax or the service fee charged on the closed sales of a period, with
// their gross total and one row per sale, for every role; exported as CSV or PDF.
class TaxServiceReportScreen : public AppScreen {
    Q_OBJECT
public:
    TaxServiceReportScreen(AppScope& scope, ShellSession& session, std::function<void()> back,
                           QWidget* parent = nullptr);
    ~TaxServiceReportScreen() override;

    TaxServiceReportController& controller() const { return *m_controller; }
    ReportPeriodChips* periodChips() const { return m_periodChips; }
    ReportScaffold* scaffold() const { return m_scaffold; }
    ReportExportMenuButton* exportButton() const { return m_exportButton; }
    AppSegmentedControl* metricSwitch() const { return m_metric; }
    void exportAs(ExportFormat format);

protected:
    void retranslate() override;
    void restyle() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindBusiness();
    void rebuild();
    QWidget* makeTotals();
    QWidget* makeRow(int index);
    QWidget* makeEmpty();

    AppScope& m_scope;
    std::function<void()> m_back;
    struct Holder;
    std::unique_ptr<Holder> m_holder;
    TaxServiceReportController* m_controller;
    ReportExporter* m_exporter;
    std::optional<BusinessEntity> m_business;
    bool m_started = false;
    std::optional<QString> m_loadedFor; // the business id the lines were asked for

    AppTitleBar* m_titleBar;
    QWidget* m_titleBadge;
    ReportExportMenuButton* m_exportButton;
    ReportScaffold* m_scaffold;
    ReportFilterPanel* m_filterPanel;
    ReportPeriodChips* m_periodChips;
    AppSegmentedControl* m_metric;
};

} // namespace quorvane
