#include "features/sales/presentation/restaurant_table_picker.h"

#include "core/widgets/app_button.h"
#include "core/widgets/widget_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

RestaurantTablePickerDialog::RestaurantTablePickerDialog(QList<RestaurantTableEntity> tables,
                                                         const QString& title, const QString& description,
                                                         const QString& cancelText, QWidget* parent)
    : AppDialog(title, parent)
    , m_tables(std::move(tables)) {
    setObjectName(QStringLiteral("restaurantTablePicker"));
    const AppThemeData& theme = appTheme();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(description);
    text->setWordWrap(true);
    styleLabel(text, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    column->addWidget(text);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(12);
    const int columns = 3;
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        const RestaurantTableEntity& table = m_tables[i];
        auto* tile = new AppButton(QString::number(table.tableNumber) + QLatin1Char('\n') + table.name,
                                   AppButton::Variant::tonal);
        tile->setObjectName(QStringLiteral("restaurantTableTile"));
        tile->setMinimumHeight(114);
        connect(tile, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        layout->addWidget(tile, int(i / columns), int(i % columns));
    }
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
    setContent(content);
    addAction(cancelText, AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("restaurantTableCancel"));
    setMinimumWidth(std::min(520, parent ? parent->window()->width() - 40 : 520));
    resize(width(), preferredHeight(m_tables.size(), parent ? parent->window()->height() : 800));
    screenReady();
}

void RestaurantTablePickerDialog::choose(qsizetype index) {
    if (index < 0 || index >= m_tables.size()) return;
    m_chosen = m_tables[index];
    accept();
}

int RestaurantTablePickerDialog::preferredHeight(qsizetype tableCount, int screenHeight) {
    const int limit = std::clamp(screenHeight - 40, 300, 620);
    const int rows = int((tableCount + 1) / 2);
    return std::clamp(rows * 126 + 248, 300, limit);
}

} // namespace quorvane
