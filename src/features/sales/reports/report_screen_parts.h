#pragma once

#include "core/widgets/app_card.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_title_bar.h"
#include "features/sales/reports/report_export.h"

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractListModel;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppListView;
class AppSegmentedControl;
class ReportPeriodChips;
class ShellSession;

// Texts that come from users or the database (sale numbers, method names):
// never read as markup.
QLabel* reportPlainLabel(const QString& text, QWidget* parent);

// The share button of a report's title bar: "Export PDF" and "Download
// spreadsheet". Disabled while the list cannot be exported.
class ReportExportMenuButton : public AppIconButton {
    Q_OBJECT
public:
    explicit ReportExportMenuButton(QWidget* parent = nullptr);
    // The menu as it opens; entries "reportExportPdf", "reportExportCsv".
    QMenu* buildMenu();
    QMenu* openMenu() const { return m_menu; }

signals:
    void exportChosen(ExportFormat format);

protected:
    void changeEvent(QEvent* event) override;

private:
    QPointer<QMenu> m_menu;
};

// The title bar of a report page: the back arrow when the page can lead back,
// the report's badge before the title, then the export menu and the staff
// account button.
class ReportTitleBar : public AppTitleBar {
    Q_OBJECT
public:
    ReportTitleBar(const QString& objectPrefix, AppIconKind badge, int badgeSize, ShellSession& session,
                   std::function<void()> back, QWidget* parent = nullptr);
    QWidget* badge() const { return m_badge; }
    ReportExportMenuButton* exportButton() const { return m_exportButton; }

private:
    std::function<void()> m_back;
    QWidget* m_badge;
    ReportExportMenuButton* m_exportButton;
};

// A rounded card with a coloured stripe at its leading edge; Enter, Space or a
// click run its tap action when it has one.
class ReportStripeCard : public QWidget {
    Q_OBJECT
public:
    ReportStripeCard(QColor accent, QColor background, QWidget* parent = nullptr);
    void setTapAction(std::function<void()> tap);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_accent;
    QColor m_background;
    std::function<void()> m_tap;
};

// A small rounded label with an icon; a text longer than maxWidth (when
// given) is cut.
QWidget* reportTag(AppIconKind icon, const QString& text, QWidget* parent, int maxWidth = 0);

// A card's date after the clock icon, in one row.
QHBoxLayout* reportDateRow(const QString& date, QWidget* card);

// The filters card of a report page: "Filters" with the refresh button, the
// period chips, then the page's own filters in the order they are added.
// Object names start with the page's prefix ("<prefix>FilterPanel", ...).
class ReportFilterPanel : public AppCard {
    Q_OBJECT
public:
    ReportFilterPanel(const QString& objectPrefix, ReportPeriodChips* chips, QWidget* parent = nullptr);

    void addFilter(QWidget* filter);
    // "All", "Active", "Refunded": no condition, not refunded, refunded.
    void addRefundFilter();

    void retranslate();
    void restyle();

signals:
    // The refresh button or another period.
    void reloadRequested();
    void refundFilterChosen(std::optional<bool> refunded);

private:
    QString m_prefix;
    QVBoxLayout* m_filters;
    QLabel* m_title;
    AppIconButton* m_refresh;
    AppSegmentedControl* m_refund = nullptr;
};

// What a report page holds under its title bar: the no-business notice,
// a progress indicator, the error panel, or the filters with the totals and
// the results. From 900 pixels the filters stand in a side pane (360 wide
// from 1200), below that above the rest in one scrolling column. Results are
// cards, in two columns once their area is 820 wide, made only while on
// screen.
class ReportScaffold : public QWidget {
    Q_OBJECT
public:
    ReportScaffold(const QString& objectPrefix, QWidget* filterPanel, QWidget* parent = nullptr);
    ~ReportScaffold() override;

    void showNoBusiness(AppIconKind icon, const QString& title, const QString& text);
    void showLoading();
    void showError(const QString& message, std::function<void()> retry);
    void showContent();
    QString bodyName() const; // "noBusiness", "loading", "error", "content"

    // The totals card or bar above the results; nullptr hides it.
    void setTotals(QWidget* totals);
    // `count()` cards made on demand by `make`, or `empty` when there are
    // none. `count` answers for the screen's records as they are now.
    void setResults(std::function<int()> count, std::function<QWidget*(int index)> make, QWidget* empty);
    // The cards that exist now.
    int shownCards() const;
    bool isWide() const { return m_wide; }
    bool isTwoColumn() const { return m_twoColumns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth();
    void relayoutCards();
    void placeHeader();

    QStackedWidget* m_stack;
    QWidget* m_noBusiness;
    QLabel* m_noBusinessTitle;
    QLabel* m_noBusinessText;
    class AppIconView* m_noBusinessIcon;
    QWidget* m_loading;
    QWidget* m_errorPage;
    QWidget* m_content;
    QScrollArea* m_side;
    AppListView* m_main;
    QAbstractListModel* m_results;
    std::function<int()> m_count;
    std::function<QWidget*(int)> m_make;
    QVBoxLayout* m_mainColumn;
    QWidget* m_filterPanel;
    QWidget* m_totalsHolder;
    bool m_wide = false;
    bool m_twoColumns = false;
    bool m_placed = false;
};

} // namespace quorvane
