/*
 * Declares the dashboard screen, which shows what its controller holds and sends taps on to a
 * navigator. Widgets are built once in the constructor, while the private sync methods refill them
 * whenever the controller reports a change. Only the section headings, their tile grids and the
 * error panel are replaced during the screen's life.
 */
#pragma once

#include "core/widgets/app_screen.h"
#include "features/dashboard/presentation/dashboard_controller.h"
#include "features/dashboard/presentation/dashboard_pages.h"

#include <QList>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppErrorPanel;
class DashboardBusinessBar;
class OutstandingDebtBanner;
class StatCardGrid;
class TileGrid;

// The home screen of a signed-in member: the business bar, today's figures,
// what customers owe, and tiles into every screen the role may open.
class DashboardScreen : public AppScreen {
    Q_OBJECT
public:
    DashboardScreen(AppScope& scope, ShellSession& session, QWidget* parent = nullptr);
    // Takes every dependency directly, so the screen can run with other sources or another
    // navigator than the shell's.
    DashboardScreen(DashboardSources sources, ShellSession& session, AppConfig config,
                    DashboardNavigator navigator, QWidget* parent = nullptr);

    DashboardController& controller() const { return *m_controller; }
    // The pointers returned here stay owned by the screen.
    StatCardGrid* statCards() const { return m_cards; }
    OutstandingDebtBanner* debtBanner() const { return m_banner; }
    DashboardBusinessBar* businessBar() const { return m_bar; }
    // The error panel while the figures failed.
    AppErrorPanel* statsError() const { return m_error; }
    const QList<DashboardSection>& sections() const { return m_sections; }
    // The list is renewed when the sections are rebuilt, so pointers taken from it must not be
    // kept.
    const QList<TileGrid*>& tileGrids() const { return m_grids; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void retranslate() override;
    void restyle() override;

private:
    QWidget* buildNoBusinessPage();
    QWidget* buildAppBar(ShellSession& session);
    void syncBusiness();
    void syncStats();
    void syncBusinesses();
    void rebuildSections();
    void followWindowWidth();
    void open(DashboardTarget target, const QString& title);
    void onAddBusiness(int businessCount);

    DashboardController* m_controller;
    DashboardNavigator m_navigator;
    QStackedWidget* m_pages;
    QWidget* m_noBusiness;
    QLabel* m_noBusinessTitle;
    QLabel* m_noBusinessHint;
    QWidget* m_main;
    QLabel* m_title;
    QLabel* m_appName;
    QWidget* m_barHolder;
    DashboardBusinessBar* m_bar;
    QStackedWidget* m_statsStates;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    // Null until the first failure, then replaced only when the message differs from
    // m_errorMessage.
    AppErrorPanel* m_error = nullptr;
    QString m_errorMessage;
    QScrollArea* m_scroll;
    QWidget* m_content;
    StatCardGrid* m_cards;
    OutstandingDebtBanner* m_banner;
    QVBoxLayout* m_sectionsColumn;
    QList<DashboardSection> m_sections;
    QList<TileGrid*> m_grids;
    // False means the next rebuildSections() must build, even if the sections are equal.
    bool m_sectionsBuilt = false;
};

} // namespace quorvane
