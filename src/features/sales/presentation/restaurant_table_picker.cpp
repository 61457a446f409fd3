#include "features/sales/presentation/restaurant_table_picker.h"

#include "core/widgets/app_button.h"
#include "core/widgets/widget_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// Scrolls the tiles and re-flows them when its width crosses the
// two/three column line; the tiles' own minimum widths never decide it.
class TableTileScroll : public QScrollArea {
public:
    explicit TableTileScroll(QWidget* parent)
        : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto* grid = new QWidget;
        m_layout = new QGridLayout(grid);
        m_layout->setSpacing(12);
        setWidget(grid);
    }
    void addTile(QWidget* tile) {
        m_tiles.append(tile);
        m_columns = 0;
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        place();
    }

private:
    void place() {
        const int columns = RestaurantTablePickerDialog::columnsForWidth(viewport()->width());
        if (columns == m_columns) return;
        m_columns = columns;
        for (QWidget* tile : std::as_const(m_tiles))
            m_layout->removeWidget(tile);
        for (qsizetype i = 0; i < m_tiles.size(); ++i)
            m_layout->addWidget(m_tiles[i], int(i / columns), int(i % columns));
    }

    QGridLayout* m_layout = nullptr;
    QList<QWidget*> m_tiles;
    int m_columns = 0;
};

} // namespace

int RestaurantTablePickerDialog::columnsForWidth(int width) {
    return width >= 460 ? 3 : 2;
}

RestaurantTablePickerDialog::RestaurantTablePickerDialog(QList<RestaurantTableEntity> tables,
                                                         const QString& title, const QString& description,
                                                         const QString& cancelText, QWidget* parent)
    : AppDialog(title, parent)
    , m_tables(std::move(tables)) {
    setObjectName(QStringLiteral("restaurantTablePicker"));
    const AppThemeData& theme = appTheme();
    // Built in place: moving a finished grid of tiles into the dialog would
    // take every tile's style and font again, once per level.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(description, content);
    text->setWordWrap(true);
    styleLabel(text, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    column->addWidget(text);

    auto* scroll = new TableTileScroll(content);
    scroll->setObjectName(QStringLiteral("restaurantTableGrid"));
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        const RestaurantTableEntity& table = m_tables[i];
        auto* tile = new AppButton(QString::number(table.tableNumber) + QLatin1Char('\n') + table.name,
                                   AppButton::Variant::tonal, scroll->widget());
        tile->setObjectName(QStringLiteral("restaurantTableTile"));
        tile->setMinimumHeight(114);
        connect(tile, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        scroll->addTile(tile);
    }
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

#include "moc_restaurant_table_picker.cpp"
