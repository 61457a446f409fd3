#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_screen.h"
#include "features/restaurant/tables/domain/restaurant_table_entity.h"

#include <QFuture>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace quorvane {

class AppButton;
class AppScope;
class AppTextField;
class AppTitleBar;
class RestaurantTableRepository;

// How the tables page lays out for a window width: an information panel from
// 900 (360 wide from 1200), two columns when the area beside it has 760.
struct RestaurantTablesLayout {
    bool sidePanel = false;
    int sidePanelWidth = 0;
    int columns = 1;
};
RestaurantTablesLayout restaurantTablesLayoutFor(int windowWidth);

// Asks for a table's name. Confirming a blank name keeps the dialog open.
class TableNameDialog : public AppDialog {
    Q_OBJECT
public:
    explicit TableNameDialog(std::optional<QString> initialName, QWidget* parent = nullptr);

    // The trimmed name once confirmed.
    QString name() const;
    AppTextField* field() const { return m_field; }

    void done(int result) override;

private:
    AppTextField* m_field;
};

// The dining tables of the business in use: add, rename, remove. The
// business gets its default tables the first time the page opens.
class RestaurantTablesScreen : public AppScreen {
    Q_OBJECT
public:
    RestaurantTablesScreen(AppScope& scope, std::function<void()> back = {}, QWidget* parent = nullptr);
    ~RestaurantTablesScreen() override;

    // "noBusiness", "seeding", "seedFailed", "loading", "empty" or "list".
    QString bodyName() const;
    // "<number> <name>" per tile, in their order.
    QStringList tileTexts() const;
    int columns() const { return m_columns; }
    bool hasSidePanel() const;

    void addTable();
    void renameTable(const RestaurantTableEntity& table);
    void removeTable(const RestaurantTableEntity& table);

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Seeding { notStarted, running, failed, done };

    void followBusiness(const std::optional<QString>& businessId);
    void startSeeding(const QString& businessId);
    void watchTables();
    void sync();
    void rebuildTiles();
    void placeAddButton();
    void showTableMenu(const RestaurantTableEntity& table, QWidget* anchor);
    void askName(std::optional<QString> initialName, std::function<void(QString)> onName);
    void run(QFuture<void> change);

    std::shared_ptr<RestaurantTableRepository> m_repository;
    std::optional<QString> m_businessId;
    Watch<std::optional<QString>> m_businessWatch;
    Seeding m_seeding = Seeding::notStarted;
    QString m_seedError;
    LiveSubscription m_tablesWatch;
    std::optional<QList<RestaurantTableEntity>> m_tables;
    int m_columns = 1;

    AppTitleBar* m_titleBar;
    QWidget* m_leadingTile;
    QStackedWidget* m_stack;
    QLabel* m_noBusiness;
    QWidget* m_loading;
    QWidget* m_errorHolder;
    QWidget* m_content;
    QHBoxLayout* m_contentRow;
    QWidget* m_side;
    QLabel* m_sideTitle;
    QLabel* m_sideText;
    QLabel* m_sideCount;
    QStackedWidget* m_listStack;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyText;
    QWidget* m_tiles;
    QGridLayout* m_tileGrid;
    AppButton* m_add;
};

} // namespace quorvane
