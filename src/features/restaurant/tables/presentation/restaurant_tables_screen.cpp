/*
 * Drives the tables page from three pieces of state: the business in use, the progress of seeding
 * its defaults and the last list from the live query. A change to any of them ends in sync, which
 * picks the visible page and rebuilds the tiles. The first watch starts only after seeding has
 * finished. Adding, renaming and removing go through a dialog to the repository and never touch
 * the tiles directly; the new list comes back through the watch. Waiting work holds the screen by
 * a QPointer and tests it before use.
 */
#include "features/restaurant/tables/presentation/restaurant_tables_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_row_card.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/restaurant/tables/domain/restaurant_table_repository.h"
#include "features/restaurant/tables/tables_providers.h"
#include "l10n/widget_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// Bottom margin under the tiles, so that the last row can be scrolled out from beneath the
// floating add button.
constexpr int kClearOfAddButton = 88;

QWidget* busyPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* busy = new QProgressBar(page);
    // An equal minimum and maximum of 0 turn the bar into a busy indicator with no percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    (new QVBoxLayout(page))->addWidget(busy, 0, Qt::AlignCenter);
    return page;
}

// A rounded square holding the table's number.
class TableNumberTile : public QWidget {
public:
    TableNumberTile(qint64 number, QWidget* parent)
        : QWidget(parent)
        , m_text(QString::number(number)) {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.primaryContainer);
        p.drawRoundedRect(rect(), 12, 12);
        QFont heavy = theme.text(AppTextStyle::titleMedium).font();
        heavy.setWeight(QFont::Black);
        p.setFont(heavy);
        p.setPen(theme.colors.onPrimaryContainer);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// One table: its number tile, name and "#number", and a menu; a tap renames.
AppRowCard* tableTile(const RestaurantTableEntity& table, const AppLocalizations& texts,
                      const std::function<void()>& onTap, const std::function<void(QWidget*)>& onMenu,
                      QWidget* parent) {
    auto* tile = new AppRowCard(new TableNumberTile(table.tableNumber, nullptr), table.name,
                                QStringLiteral("#%1").arg(table.tableNumber), onTap, parent);
    tile->setObjectName(QStringLiteral("restaurantTableTile"));
    tile->setMinimumHeight(72);
    tile->titleLabel()->setObjectName(QStringLiteral("restaurantTableName"));
    auto* menu = new AppIconButton(AppIconKind::moreHoriz);
    menu->setObjectName(QStringLiteral("restaurantTableMenu"));
    menu->setLabel(texts.edit());
    // The tile is the context object, so the connection ends with it; the button itself is passed
    // on as the anchor for the popup.
    QObject::connect(menu, &QAbstractButton::clicked, tile, [menu, onMenu] { onMenu(menu); });
    tile->addTrailing(menu);
    return tile;
}

} // namespace

// Below 900 the defaults stand: no panel, one column. At 1200 the panel takes 360 and the gap 16,
// leaving 824 less the side padding, so two columns need a padding of 64 or less in total. At 1199
// the panel is 300, which leaves 883 less the padding. At 900 just 584 remain, so there is a
// single column whatever the padding.
RestaurantTablesLayout restaurantTablesLayoutFor(int windowWidth) {
    RestaurantTablesLayout layout;
    layout.sidePanel = windowWidth >= 900;
    if (!layout.sidePanel) return layout;
    layout.sidePanelWidth = windowWidth >= 1200 ? 360 : 300;
    // The 1440 cap matches the centring margins in rebuildTiles, and the 16 taken off below is the
    // spacing of m_contentRow; change them together.
    const int content = std::min(windowWidth, 1440);
    const QMargins padding = screenPadding(windowWidth);
    const int area = content - padding.left() - padding.right() - layout.sidePanelWidth - 16;
    layout.columns = area >= 760 ? 2 : 1;
    return layout;
}

// A given initial name makes this the rename dialog, with its own title, prefilled field and
// confirm label; none makes it the add dialog.
TableNameDialog::TableNameDialog(std::optional<QString> initialName, QWidget* parent)
    : AppDialog(initialName ? textsFor(parent).renameTable() : textsFor(parent).addTable(), parent) {
    setObjectName(QStringLiteral("tableNameDialog"));
    const AppLocalizations texts = textsFor(parent);
    m_field = new AppTextField(texts.tableName());
    m_field->setObjectName(QStringLiteral("tableNameField"));
    m_field->setMinimumWidth(320);
    if (initialName) m_field->setText(*initialName);
    setContent(m_field);
    addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("tableNameCancel"));
    AppButton* confirm =
        addAction(initialName ? texts.save() : texts.add(), AppButton::Variant::filled, QDialog::Accepted);
    confirm->setObjectName(QStringLiteral("tableNameConfirm"));
    // Enter in the field confirms; it must not fall to Cancel as the first button.
    confirm->setDefault(true);
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, [this] { done(QDialog::Accepted); });
    m_field->lineEdit()->setFocus();
}

QString TableNameDialog::name() const {
    return m_field->text().trimmed();
}

// The check sits here because Enter in the field calls done directly, past any button. A name of
// blanks trims to empty and is refused, while any other result, such as cancelling, goes through.
void TableNameDialog::done(int result) {
    if (result == QDialog::Accepted && name().isEmpty()) return;
    AppDialog::done(result);
}

RestaurantTablesScreen::RestaurantTablesScreen(AppScope& scope, std::function<void()> back, QWidget* parent)
    : AppScreen(parent)
    , m_repository(scope[restaurantTableRepositoryProvider].read()) {
    setObjectName(QStringLiteral("restaurantTablesScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new AppTitleBar(QStringLiteral("restaurantTables"),
                                 back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    if (back) connect(m_titleBar, &AppTitleBar::backRequested, this, [back] { back(); });
    m_leadingTile = new AppIconView(
        AppIconKind::table, 28, [](const AppThemeData& t) { return t.colors.primary; }, m_titleBar);
    m_titleBar->setLeading(m_leadingTile);
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_noBusiness = plainLabel(QString(), m_stack);
    m_noBusiness->setObjectName(QStringLiteral("restaurantTablesNoBusiness"));
    m_noBusiness->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_noBusiness);
    m_loading = busyPage(m_stack);
    m_stack->addWidget(m_loading);
    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);

    m_content = new QWidget(m_stack);
    m_contentRow = new QHBoxLayout(m_content);
    m_contentRow->setSpacing(16);
    m_side = new AppCard(m_content);
    m_side->setObjectName(QStringLiteral("restaurantTablesSidePanel"));
    auto* sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(20, 20, 20, 20);
    sideColumn->addWidget(new AppIconView(
        AppIconKind::table, 48, [](const AppThemeData& t) { return t.colors.primary; }, m_side));
    m_sideTitle = plainLabel(QString(), m_side);
    m_sideText = plainLabel(QString(), m_side);
    m_sideText->setWordWrap(true);
    m_sideCount = plainLabel(QString(), m_side);
    m_sideCount->setObjectName(QStringLiteral("restaurantTablesCount"));
    sideColumn->addWidget(m_sideTitle);
    sideColumn->addWidget(m_sideText);
    sideColumn->addWidget(m_sideCount, 0, Qt::AlignLeading);
    sideColumn->addStretch(1);
    m_contentRow->addWidget(m_side, 0, Qt::AlignTop);

    m_listStack = new QStackedWidget(m_content);
    m_empty = new QWidget(m_listStack);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new AppIconView(
            AppIconKind::table, 64, [](const AppThemeData& t) { return t.colors.outline; }, m_empty),
        0, Qt::AlignHCenter);
    m_emptyTitle = plainLabel(QString(), m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("restaurantTablesEmptyTitle"));
    m_emptyText = plainLabel(QString(), m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    // The order matters here: rebuildTiles and bodyName address this page as index 0 and the
    // scroll area as index 1.
    m_listStack->addWidget(m_empty);
    auto* scroll = new QScrollArea(m_listStack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_tiles = new QWidget(scroll);
    auto* tilesColumn = new QVBoxLayout(m_tiles);
    tilesColumn->setContentsMargins(0, 0, 0, kClearOfAddButton);
    m_tileGrid = new QGridLayout;
    tilesColumn->addLayout(m_tileGrid);
    tilesColumn->addStretch(1);
    scroll->setWidget(m_tiles);
    m_listStack->addWidget(scroll);
    m_contentRow->addWidget(m_listStack, 1);
    m_stack->addWidget(m_content);

    // A child of the screen and in no layout, so it floats over the pages and has to be placed by
    // placeAddButton.
    m_add = new AppButton(QString(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("restaurantTablesAdd"));
    connect(m_add, &QAbstractButton::clicked, this, &RestaurantTablesScreen::addTable);

    m_businessWatch = scope[effectiveBusinessIdProvider].watch([this](const auto& value) {
        followBusiness(value.usableValue() ? *value.usableValue() : std::nullopt);
    });
    // Comes after the widgets exist, as restyle and resizeEvent test isScreenReady before they
    // rebuild anything.
    screenReady();
    // The value the watch holds already is taken by hand; should the callback have delivered it
    // too, followBusiness ignores the repeat.
    const auto* first = m_businessWatch.value().usableValue();
    followBusiness(first ? *first : std::nullopt);
}

RestaurantTablesScreen::~RestaurantTablesScreen() = default;

// Switches the page to another business. A missing and an empty id count as the same, and an
// unchanged id returns early so that a repeated notification does not throw away the list on show.
void RestaurantTablesScreen::followBusiness(const std::optional<QString>& businessId) {
    const std::optional<QString> id = businessId && !businessId->isEmpty() ? businessId : std::nullopt;
    if (id == m_businessId) return;
    m_businessId = id;
    // Both go before anything new starts: the old subscription could otherwise deliver the former
    // business's tables, and a kept list would be shown under the new business.
    m_tablesWatch.reset();
    m_tables.reset();
    if (m_businessId) {
        // Defaults come once per opening, for the first business seen.
        if (m_seeding == Seeding::notStarted)
            startSeeding(*m_businessId);
        else if (m_seeding == Seeding::done)
            watchTables();
    }
    sync();
}

void RestaurantTablesScreen::startSeeding(const QString& businessId) {
    m_seeding = Seeding::running;
    // The coroutine lambda captures nothing: the closure is a temporary that is gone once the
    // coroutine suspends and this call returns, whereas parameters are copied into the coroutine's
    // own frame. The screen is passed as a QPointer because it may be closed during the wait.
    spawnGuarded([](QPointer<RestaurantTablesScreen> self, QFuture<void> seeding) -> QCoro::Task<void> {
        std::optional<QString> error;
        try {
            co_await seeding;
        } catch (...) {
            error = errorText(std::current_exception());
        }
        if (!self) co_return;
        if (error) {
            self->m_seeding = Seeding::failed;
            self->m_seedError = *error;
        } else {
            self->m_seeding = Seeding::done;
            // If the business was cleared during the wait, this returns without a watch, and
            // followBusiness starts one when the next business arrives.
            self->watchTables();
        }
        self->sync();
    }(this, m_repository->ensureDefaults(businessId)));
}

void RestaurantTablesScreen::watchTables() {
    if (!m_businessId) return;
    // Errors of the list leave the last list (or the progress) in place.
    m_tablesWatch =
        m_repository->watchActive(*m_businessId, this, [this](const QList<RestaurantTableEntity>& tables) {
            // An empty list is still a value: it leads to the empty page, while no value at all
            // keeps the progress page.
            m_tables = tables;
            sync();
        });
}

// Chooses the visible page from the state alone, so it can be called after any change and as often
// as needed. The tests run in order: no business hides everything else, then a seeding failure,
// then waiting for seeding or the first list; just the last case builds tiles.
void RestaurantTablesScreen::sync() {
    m_add->setVisible(bool(m_businessId));
    if (!m_businessId) {
        m_stack->setCurrentWidget(m_noBusiness);
        return;
    }
    if (m_seeding == Seeding::failed) {
        // sync may run again while the failure lasts, for instance on a language change, so the
        // previous panel is removed first.
        clearLayout(m_errorHolder->layout());
        m_errorHolder->layout()->addWidget(new AppErrorPanel(m_seedError, {}, m_errorHolder));
        m_stack->setCurrentWidget(m_errorHolder);
        return;
    }
    if (m_seeding != Seeding::done || !m_tables) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    rebuildTiles();
}

// Builds the tile grid anew from m_tables and applies the layout for the current width; tiles are
// not updated in place, so changed names, texts and colours reach the page through here.
void RestaurantTablesScreen::rebuildTiles() {
    if (!m_tables) return;
    const AppLocalizations texts = textsFor(this);
    const RestaurantTablesLayout layout = restaurantTablesLayoutFor(width());
    const QMargins padding = screenPadding(width());
    m_side->setVisible(layout.sidePanel);
    if (layout.sidePanel) {
        m_side->setFixedWidth(layout.sidePanelWidth);
        // Past 1440 the surplus is split between both sides: a width of 1600 gives (1600 - 1440) /
        // 2 = 80 more on each.
        const int extra = std::max(0, (width() - 1440) / 2);
        m_contentRow->setContentsMargins(padding.left() + extra, padding.top(), padding.right() + extra, 16);
    } else {
        m_contentRow->setContentsMargins(padding.left(), 8, padding.right(), 0);
    }
    m_columns = layout.columns;
    m_tileGrid->setHorizontalSpacing(12);
    m_tileGrid->setVerticalSpacing(m_columns == 2 ? 12 : 10);
    m_sideCount->setText(QStringLiteral("%1 %2").arg(m_tables->size()).arg(texts.restaurantTables()));
    clearLayout(m_tileGrid);
    for (int i = 0; i < m_tables->size(); ++i) {
        // A copy, because the tile's callbacks keep it after m_tables has been replaced.
        const RestaurantTableEntity table = m_tables->at(i);
        auto* tile = tableTile(
            table, texts, [this, table] { renameTable(table); },
            [this, table](QWidget* anchor) { showTableMenu(table, anchor); }, m_tiles);
        if (m_columns == 2) {
            // Tile height grows with the font, from 14 pixels up: 14 gives 78, 21 gives an excess
            // of 0.5 and 78 + 12 = 90, and from 28 on the clamp holds it at 102.
            const qreal excess = std::clamp(QFontInfo(font()).pixelSize() / 14.0 - 1.0, 0.0, 1.0);
            tile->setFixedHeight(78 + int(24 * excess));
        }
        m_tileGrid->addWidget(tile, i / m_columns, i % m_columns);
    }
    m_listStack->setCurrentIndex(m_tables->isEmpty() ? 0 : 1);
}

void RestaurantTablesScreen::showTableMenu(const RestaurantTableEntity& table, QWidget* anchor) {
    const AppLocalizations texts = textsFor(this);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("restaurantTableActions"));
    QAction* rename = menu.addAction(appIcon(AppIconKind::edit, appTheme().colors.onSurface), texts.rename());
    QAction* remove =
        menu.addAction(appIcon(AppIconKind::deleteOutline, appTheme().colors.error), texts.deleteAction());
    QPointer<RestaurantTablesScreen> self = this;
    QAction* chosen = menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    if (!self) return;
    // Closing the menu without a choice gives a null action, which matches neither.
    if (chosen == rename) renameTable(table);
    if (chosen == remove) removeTable(table);
}

// Opens the dialog without blocking; the answer comes through finished. onName runs just on
// acceptance and with a non-empty trimmed name, since the dialog refuses blanks. The name is read
// in the handler because the dialog deletes itself after closing.
void RestaurantTablesScreen::askName(std::optional<QString> initialName,
                                     std::function<void(QString)> onName) {
    auto* dialog = new TableNameDialog(std::move(initialName), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [dialog, onName = std::move(onName)](int result) {
        if (result == QDialog::Accepted) onName(dialog->name());
    });
    dialog->open();
}

void RestaurantTablesScreen::run(QFuture<void> change) {
    // The live list shows the outcome; only a failure needs a word.
    spawnGuarded([](QPointer<RestaurantTablesScreen> self, QFuture<void> change) -> QCoro::Task<void> {
        try {
            co_await change;
        } catch (...) {
            const QString error = errorText(std::current_exception());
            if (self) AppSnackBar::error(self, error);
        }
    }(this, std::move(change)));
}

void RestaurantTablesScreen::addTable() {
    if (!m_businessId) return;
    // Fixed when the dialog opens: if the business changes before the name is confirmed, the table
    // still goes to the business it was opened for.
    const QString businessId = *m_businessId;
    askName(std::nullopt, [this, businessId](const QString& name) {
        // The new id is not needed, so then turns the result into the void future run takes; a
        // failure passes through it and still reaches the error message.
        run(m_repository->create(businessId, name).then([](const QString&) {}));
    });
}

void RestaurantTablesScreen::renameTable(const RestaurantTableEntity& table) {
    askName(table.name, [this, table](const QString& name) {
        // An unchanged name causes no write.
        if (name == table.name) return;
        run(m_repository->rename(table.id, name));
    });
}

void RestaurantTablesScreen::removeTable(const RestaurantTableEntity& table) {
    const AppLocalizations texts = textsFor(this);
    auto* dialog = new AppDialog(texts.deleteAction(), this);
    dialog->setObjectName(QStringLiteral("removeTableDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = plainLabel(texts.removeTableConfirmation(table.name), dialog);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    dialog->setContent(text);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("removeTableCancel"));
    dialog->addAction(texts.deleteAction(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("removeTableConfirm"));
    connect(dialog, &QDialog::finished, this, [this, id = table.id](int result) {
        if (result == QDialog::Accepted) run(m_repository->remove(id));
    });
    dialog->open();
}

QString RestaurantTablesScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_noBusiness) return QStringLiteral("noBusiness");
    if (current == m_errorHolder) return QStringLiteral("seedFailed");
    // One page serves two waits, so the seeding state tells them apart.
    if (current == m_loading)
        return m_seeding == Seeding::done ? QStringLiteral("loading") : QStringLiteral("seeding");
    return m_listStack->currentIndex() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

QStringList RestaurantTablesScreen::tileTexts() const {
    QStringList texts;
    if (!m_tables) return texts;
    for (const RestaurantTableEntity& table : *m_tables)
        texts << QStringLiteral("%1 %2").arg(table.tableNumber).arg(table.name);
    return texts;
}

// isVisibleTo looks at the hidden flags up to the screen, so the answer holds even when the window
// itself is not shown; it is false while a page other than the content is current.
bool RestaurantTablesScreen::hasSidePanel() const {
    return m_side->isVisibleTo(this);
}

void RestaurantTablesScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setTitle(texts.restaurantTables());
    m_titleBar->setSubtitle(width() >= 600 ? texts.manageRestaurantTables() : QString());
    m_sideTitle->setText(texts.restaurantTables());
    m_sideText->setText(texts.manageRestaurantTables());
    m_noBusiness->setText(texts.noBusinessSelected());
    m_emptyTitle->setText(texts.noRestaurantTables());
    m_emptyText->setText(texts.manageRestaurantTables());
    m_add->setText(texts.addTable());
    // The tile menus and the count carry translated text, so they are rebuilt; the button is
    // placed again since its new label may change its width.
    sync();
    placeAddButton();
}

void RestaurantTablesScreen::restyle() {
    const AppThemeData& theme = appTheme();
    QFont heavy = theme.text(AppTextStyle::titleLarge).font();
    heavy.setWeight(QFont::Black);
    m_titleBar->titleLabel()->setFont(heavy);
    QFont bold = theme.text(AppTextStyle::titleLarge).font();
    bold.setBold(true);
    m_sideTitle->setFont(bold);
    styleLabel(m_sideText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_sideCount, theme.text(AppTextStyle::labelLarge), theme.colors.onSecondaryContainer);
    m_sideCount->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; "
                       "padding: 4px 12px; }")
            .arg(theme.colors.secondaryContainer.name(), theme.colors.onSecondaryContainer.name()));
    styleLabel(m_noBusiness, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_emptyTitle, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_emptyText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_add->setIcon(appIcon(AppIconKind::add, theme.filledButton.foreground));
    if (isScreenReady()) sync(); // tiles take their colours when built
}

void RestaurantTablesScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    if (!isScreenReady()) return;
    const bool wide = width() >= 600;
    m_leadingTile->setVisible(wide);
    m_titleBar->setSubtitle(wide ? textsFor(this).manageRestaurantTables() : QString());
    const RestaurantTablesLayout layout = restaurantTablesLayoutFor(width());
    // Dragging the window edge would otherwise rebuild the tiles at each step; here a change of
    // panel, columns or panel width is needed, as from 1199 to 1200, where the panel goes from 300
    // to 360.
    if (layout.sidePanel != m_side->isVisibleTo(this) || layout.columns != m_columns ||
        (layout.sidePanel && m_side->width() != layout.sidePanelWidth))
        rebuildTiles();
    placeAddButton();
}

void RestaurantTablesScreen::placeAddButton() {
    placeFloatingButton(m_add, this, 56);
}

} // namespace quorvane

#include "moc_restaurant_tables_screen.cpp"
