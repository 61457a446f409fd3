#pragma once

#include "core/widgets/app_dialog.h"
#include "features/restaurant/tables/domain/restaurant_table_entity.h"

#include <QList>

#include <optional>

class QLabel;

namespace quorvane {

class TableTileScroll;

// The tables an order can go to, as tiles with their number and name.
// Closes with chosen() set when a tile is tapped. Kept by the sale screen
// and opened again for each order with startOrder().
class RestaurantTablePickerDialog : public AppDialog {
    Q_OBJECT
public:
    RestaurantTablePickerDialog(QList<RestaurantTableEntity> tables, const QString& title,
                                const QString& description, const QString& cancelText,
                                QWidget* parent = nullptr);

    // Readies the picker for the next order: the tables as they are now, no
    // choice, the keyboard and the scroll where a first opening has them.
    void startOrder(QList<RestaurantTableEntity> tables, const QString& title, const QString& description,
                    const QString& cancelText);
    const std::optional<RestaurantTableEntity>& chosen() const { return m_chosen; }
    void choose(qsizetype index);
    // rows × 126 + 248 for two tiles a row, within 300 and the screen's limit.
    static int preferredHeight(qsizetype tableCount, int screenHeight);
    // Three tiles a row from 460 pixels of grid width, else two.
    static int columnsForWidth(int width);

protected:
    void restyle() override;
    void retranslate() override;
    void showEvent(QShowEvent* event) override;

private:
    void makeTiles();
    void fitToWindow();

    QList<RestaurantTableEntity> m_tables;
    std::optional<RestaurantTableEntity> m_chosen;
    QLabel* m_description = nullptr;
    AppButton* m_cancel = nullptr;
    TableTileScroll* m_grid = nullptr;
    // False once a new theme, direction or language came: the tiles took the old one.
    bool m_tilesCurrent = false;
};

} // namespace quorvane
