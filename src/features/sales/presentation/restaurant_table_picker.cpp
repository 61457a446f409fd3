#include "features/sales/presentation/restaurant_table_picker.h"

#include "core/widgets/app_button.h"
#include "core/widgets/widget_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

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
    void clearTiles() {
        for (QWidget* tile : std::as_const(m_tiles))
            delete tile;
        m_tiles.clear();
        m_columns = 0;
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

namespace {

// The tiles show the number and the name only; other fields may change
// under the same tiles.
bool sameTiles(const QList<RestaurantTableEntity>& a, const QList<RestaurantTableEntity>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.tableNumber == y.tableNumber && x.name == y.name;
    });
}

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
    // Built in place: moving a finished grid of tiles into the dialog would
    // take every tile's style and font again, once per level.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_description = new QLabel(description, content);
    m_description->setWordWrap(true);
    column->addWidget(m_description);

    m_grid = new TableTileScroll(content);
    m_grid->setObjectName(QStringLiteral("restaurantTableGrid"));
    onDialogSurface(m_grid);
    column->addWidget(m_grid, 1);
    setContent(content);
    m_cancel = addAction(cancelText, AppButton::Variant::text, QDialog::Rejected);
    m_cancel->setObjectName(QStringLiteral("restaurantTableCancel"));
    // No button is the default: Return presses only the button that has the keys.
    m_cancel->setAutoDefault(false);
    screenReady();
    makeTiles();
    fitToWindow();
}

void RestaurantTablePickerDialog::startOrder(QList<RestaurantTableEntity> tables, const QString& title,
                                             const QString& description, const QString& cancelText) {
    const bool sameGrid = m_tilesCurrent && sameTiles(tables, m_tables);
    m_tables = std::move(tables);
    m_chosen.reset();
    setTitle(title);
    m_description->setText(description);
    m_cancel->setText(cancelText);
    if (!sameGrid) makeTiles();
    // The keyboard starts where it did at the first opening, not on the
    // tile of the last order, where a stray Enter would send this one there.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    m_grid->verticalScrollBar()->setValue(0);
    // Placed again by the next show, over the window as it is then.
    setAttribute(Qt::WA_Moved, false);
    fitToWindow();
}

void RestaurantTablePickerDialog::makeTiles() {
    m_grid->clearTiles();
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        const RestaurantTableEntity& table = m_tables[i];
        auto* tile = new AppButton(QString::number(table.tableNumber) + QLatin1Char('\n') + table.name,
                                   AppButton::Variant::tonal, m_grid->widget());
        tile->setObjectName(QStringLiteral("restaurantTableTile"));
        tile->setMinimumHeight(114);
        tile->setAutoDefault(false);
        connect(tile, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_grid->addTile(tile);
    }
    m_tilesCurrent = true;
}

void RestaurantTablePickerDialog::fitToWindow() {
    const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    setMinimumWidth(std::min(520, host ? host->width() - 40 : 520));
    resize(width(), preferredHeight(m_tables.size(), host ? host->height() : 800));
}

void RestaurantTablePickerDialog::restyle() {
    AppDialog::restyle();
    const AppThemeData& theme = appTheme();
    styleLabel(m_description, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    m_tilesCurrent = false;
}

void RestaurantTablePickerDialog::retranslate() {
    m_tilesCurrent = false;
}

void RestaurantTablePickerDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    // The keys start on the dialog, where Return does nothing: on Cancel a
    // scanner's Return or a stray Enter would drop the order, on a tile send
    // it to a table nobody chose. Tab reaches the tiles.
    if (!event->spontaneous()) keysToMainAction();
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
