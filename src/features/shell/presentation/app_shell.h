#pragma once

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_screen.h"
#include "features/shell/presentation/app_destination.h"
#include "features/shell/presentation/shell_destinations.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QStackedWidget;

namespace quorvane {

class AppBottomBar;
class AppNavigationRail;
class RailBrand;

// Windows this wide or wider get the side rail; narrower ones the bottom bar.
inline constexpr int kShellRailMinWidth = 700;
bool useShellRail(int windowWidth);

// Draws the destinations as a side rail (wide window) or a bottom bar with a
// More sheet (narrow window) and shows the selected destination's screen.
class AppShell : public AppScreen {
    Q_OBJECT
public:
    // Builds the screen of a destination; called once per destination and kept.
    using ScreenFactory = std::function<QWidget*(const AppDestination&)>;

    AppShell(QList<AppDestination> destinations, ScreenFactory factory, QString moreLabel, QString brandLabel,
             AppIconKind brandIcon, QWidget* parent = nullptr);

    const QList<AppDestination>& destinations() const { return m_destinations; }
    // New badges or labels keep the selection; a list without an entry at the
    // selected index selects the first.
    void setDestinations(QList<AppDestination> destinations, QString moreLabel);

    int selectedIndex() const { return m_selected; }
    void select(int index);
    bool isWide() const { return m_wide; }
    QWidget* currentScreen() const;

    AppNavigationRail* rail() const { return m_rail; }
    AppBottomBar* bottomBar() const { return m_bar; }
    // The More sheet while it is open.
    AppBottomSheet* moreSheet() const {
        return m_moreSheet && m_moreSheet->isVisible() ? m_moreSheet : nullptr;
    }
    void showMoreDestinations();

signals:
    void selectedIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void restyle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildNavigation();
    void relayout();
    void syncNavigationSelection();
    void onBarPosition(int position);
    void showSelectedScreen();

    QList<AppDestination> m_destinations;
    ScreenFactory m_factory;
    QString m_moreLabel;
    DestinationSplit m_split;
    int m_selected = 0;
    bool m_wide = true;

    QScrollArea* m_railScroll = nullptr;
    QWidget* m_railColumn = nullptr; // the brand above the rail
    RailBrand* m_brand = nullptr;
    AppNavigationRail* m_rail = nullptr;
    QWidget* m_divider = nullptr;
    AppBottomBar* m_bar = nullptr;
    QStackedWidget* m_screens = nullptr;
    QList<QPointer<QWidget>> m_screenCache; // one per destination, built on first show
    QPointer<AppBottomSheet> m_moreSheet;
};

} // namespace quorvane
