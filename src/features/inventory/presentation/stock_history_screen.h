#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/inventory/presentation/stock_history_filters.h"
#include "features/products/domain/product_entity.h"

#include <QHash>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace quorvane {

class AppComboBox;
class AppLocalizations;
class AppListView;
class AppTitleBar;
class ReportExportMenuButton;
class AppScope;
class ReportExporter;
class PrintingService;
class ShareService;
class ShellSession;
class StockHistoryController;
class StockNoticePanel;

// The two export formats of the stock histories, in menu order.
enum class HistoryExportFormat { pdf, csv };

// What both stock history pages share: filters, summary, the movement cards
// and the export menu. The business page filters by product and reason too.
class StockHistoryScreen : public AppScreen {
    Q_OBJECT
public:
    // Opens a range picker over [first, last] starting at initial; done gets
    // the picked days, or none when dismissed.
    using RangePicker = std::function<void(QWidget* parent, HistoryDays initial, QDate first, QDate last,
                                           std::function<void(std::optional<HistoryDays>)> done)>;

    ~StockHistoryScreen() override;

    StockHistoryController& controller() const { return *m_controller; }
    void setRangePicker(RangePicker picker) { m_picker = std::move(picker); }
    // Writes what the page shows now, read afresh for this moment, and
    // hands the file to the share service (the platform's unless set).
    void exportAs(HistoryExportFormat format);
    void setShareService(ShareService* share) { m_share = share; }
    // One product's PDF goes to the print dialog of this service (the platform's unless set).
    void setPrintingService(PrintingService* printing) { m_printing = printing; }
    // "noBusiness", "restricted", "empty" (a product that never moved),
    // "loading", "error" or "history".
    QString bodyName() const;
    // Texts of the cards shown, for tests: title, badge, reason, staff.
    QStringList cardTexts() const;
    QString cappedNotice() const;
    QString listHeading() const;
    void pickCustomRange();

protected:
    // product: the one product's page, else the business's.
    StockHistoryScreen(AppScope& scope, ShellSession& session, std::optional<ProductEntity> product,
                       std::function<void()> back, QWidget* parent);

    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void redraw();
    void redrawFilters();
    void redrawRangePills(const AppLocalizations& texts);
    void redrawActiveFilters();
    void redrawList();
    void place();
    // What a card says, also for rows whose card is not made.
    struct CardText {
        QString title, badge, tags, note;
    };
    CardText cardText(const StockAdjustmentEntity& row) const;
    // What the cards on screen were made with besides their rows: they are
    // made again only when it changes, not on every redraw of the page.
    struct CardLook {
        QString locale;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        quint64 theme = 0;
        QHash<QString, QString> productNames, staffNames;
        bool operator==(const CardLook&) const = default;
    };
    CardLook cardLook() const;
    QWidget* buildCard(const StockAdjustmentEntity& row);
    QString productTitle(const QString& productId) const;
    QString staffText(const std::optional<QString>& userId) const;
    QString rowTime(const QDateTime& time) const;

    AppScope& m_scope;
    ShellSession& m_session;
    std::optional<ProductEntity> m_product;
    StockHistoryController* m_controller;
    RangePicker m_picker;
    ShareService* m_share = nullptr;
    PrintingService* m_printing = nullptr;
    ReportExporter* m_reportExporter = nullptr;
    Watch<std::optional<BusinessEntity>> m_business;
    bool m_wide = false;

    AppTitleBar* m_bar;
    ReportExportMenuButton* m_export;
    QStackedWidget* m_stack;
    StockNoticePanel* m_notice;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_history;
    QHBoxLayout* m_page;
    QScrollArea* m_sideScroll;
    AppListView* m_list;
    AppListModel<StockAdjustmentEntity> m_rows{[](const StockAdjustmentEntity& row) { return row.id; }};
    std::optional<CardLook> m_cardLook;
    QWidget* m_top;
    QVBoxLayout* m_topColumn;
    bool m_placed = false;
    QWidget* m_side;
    QWidget* m_main;
    // Summary.
    QLabel* m_summaryTitle;
    QLabel* m_summaryText;
    QLabel* m_metricLabels[4];
    QLabel* m_metricValues[4];
    // Filters.
    QLabel* m_filterTitle;
    QWidget* m_resetButton;
    AppComboBox* m_productFilter = nullptr;
    AppComboBox* m_reasonFilter = nullptr;
    QLabel* m_directionLabel;
    QHBoxLayout* m_directionPills;
    QLabel* m_rangeLabel;
    QHBoxLayout* m_rangePills;
    // Active filters, the cap and the list.
    QWidget* m_activeBar = nullptr;
    QHBoxLayout* m_activeChips = nullptr;
    QLabel* m_capped;
    QLabel* m_heading;
};

} // namespace quorvane
