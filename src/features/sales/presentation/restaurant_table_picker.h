#pragma once

#include "core/widgets/app_dialog.h"
#include "features/restaurant/tables/domain/restaurant_table_entity.h"

#include <QList>

#include <optional>

namespace quorvane {

// The tables an order can go to, as tiles with their number and name.
// Closes with chosen() set when a tile is tapped.
class RestaurantTablePickerDialog : public AppDialog {
    Q_OBJECT
public:
    RestaurantTablePickerDialog(QList<RestaurantTableEntity> tables, const QString& title,
                                const QString& description, const QString& cancelText,
                                QWidget* parent = nullptr);

    const std::optional<RestaurantTableEntity>& chosen() const { return m_chosen; }
    void choose(qsizetype index);
    // rows × 126 + 248 for two tiles a row, within 300 and the screen's limit.
    static int preferredHeight(qsizetype tableCount, int screenHeight);
    // Three tiles a row from 460 pixels of grid width, else two.
    static int columnsForWidth(int width);

private:
    QList<RestaurantTableEntity> m_tables;
    std::optional<RestaurantTableEntity> m_chosen;
};

} // namespace quorvane
