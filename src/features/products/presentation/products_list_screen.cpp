/*
 * Builds the catalogue page of one business and keeps it in step with three sources: the effective
 * business, its products and its categories. A change in any of them ends in sync, which picks the
 * page to show and, once both lists are usable, hands them to m_list. Typing in the search field
 * or clicking a chip changes m_list directly. Either way refilter then resets the grid's rows from
 * m_list and updates chips, count and notice. The item model reads its rows through a pointer to
 * m_list, so a change to that list has to be followed by refilter.
 */
#include "features/products/presentation/products_list_screen.h"

#include "core/state/app_scope.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_chip_scroller.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/categories/categories_providers.h"
#include "features/categories/presentation/category_icon.h"
#include "features/products/presentation/catalogue_file_actions.h"
#include "features/products/presentation/product_availability_controller.h"
#include "features/products/presentation/products_grid.h"
#include "features/products/products_providers.h"
#include "features/shell/presentation/shell_session.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "features/staff/domain/staff_permissions.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/list_chip.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

QLabel* centredLabel(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Plain text stops QLabel from guessing at rich text, so a "<" in a message is shown as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// An arrow down into a tray (a file to the user) or up out of it (a file to the shop).
QIcon transferIcon(bool down, const QColor& color) {
    // The shape is drawn in a 24 by 24 box that is scaled to the shorter side and centred. With a
    // 48 by 60 rect the scale is 2, and the box's middle (12, 12) lands on the rect's centre.
    return paintedIcon(
        [down](QPainter& p, const QRectF& rect, const QColor& ink) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            const qreal side = std::min(rect.width(), rect.height());
            p.translate(rect.center());
            p.scale(side / 24.0, side / 24.0);
            p.translate(-12, -12);
            p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
            // The shaft is the same for both directions, from y 3.5 to y 15; only the head moves,
            // to the lower end for down and to the upper end for up.
            p.drawPolyline(down ? QPolygonF(QList<QPointF>{{7, 10}, {12, 15}, {17, 10}})
                                : QPolygonF(QList<QPointF>{{7, 8.5}, {12, 3.5}, {17, 8.5}}));
            p.drawPolyline(QPolygonF(QList<QPointF>{{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
            p.restore();
        },
        color);
}

// Adding the labels to the column makes them children of the block, whatever parent they were
// created with. The text may be null, as for the notice, which has a title only.
QWidget* iconBlock(QWidget* parent, AppIconKind icon, QLabel* title, QLabel* text) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch(1);
    column->addWidget(new AppIconView(
                          icon, 56, [](const AppThemeData& t) { return t.colors.primary; }, block),
                      0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(title);
    if (text) column->addWidget(text);
    column->addStretch(1);
    return block;
}

} // namespace

// All widgets are built and connected before the business is followed at the end, because
// followBusiness runs sync, which uses the title bar, the stack, the grid and the add button
// without null tests.
ProductsListScreen::ProductsListScreen(AppScope& scope, ShellSession& session, Actions actions,
                                       QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_actions(std::move(actions))
    , m_items(new ProductsListItemModel(this)) {
    setObjectName(QStringLiteral("productsListScreen"));
    // The permission is a callback rather than a stored answer, so each call asks about the staff
    // member and business of that moment. It holds the session by reference, so the session must
    // outlive its use here.
    m_availability = new ProductAvailabilityController(
        scope[productRepositoryProvider].read(), scope.clock(),
        [&session] {
            return staffMay(session.currentStaff(), session.effectiveBusinessId(),
                            StaffCapability::manageProducts);
        },
        textsFor(this), this);
    m_fileActions =
        new CatalogueFileActions({scope[productRepositoryProvider].read(), scope.clock(),
                                  [&session] {
                                      return staffMay(session.currentStaff(), session.effectiveBusinessId(),
                                                      StaffCapability::manageProducts);
                                  },
                                  m_actions.pickCsvFile, restaurant()},
                                 this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleBar = new AppTitleBar(QStringLiteral("products"),
                                 m_actions.back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] {
        if (m_actions.back) m_actions.back();
    });
    m_titleBar->setTitleWeight(700);
    m_fileMenu = new AppIconButton(AppIconKind::share, m_titleBar);
    m_fileMenu->setObjectName(QStringLiteral("productsFileMenu"));
    connect(m_fileMenu, &QAbstractButton::clicked, this, &ProductsListScreen::showFileMenu);
    m_titleBar->addAction(m_fileMenu);
    m_titleBar->addAction(new StaffAccountMenuButton(session, m_titleBar));
    m_restock = new AppButton(QString(), AppButton::Variant::tonal, m_titleBar);
    m_restock->setObjectName(QStringLiteral("productsRestock"));
    // The click handler below calls openRestock without testing it; hiding the button when there
    // is no such action is what makes that possible.
    m_restock->setVisible(bool(m_actions.openRestock));
    connect(m_restock, &QAbstractButton::clicked, this, [this] { m_actions.openRestock(); });
    m_titleBar->addAction(m_restock);
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_noBusinessTitle = centredLabel(this, QStringLiteral("productsNoBusinessTitle"));
    m_noBusinessText = centredLabel(this, QStringLiteral("productsNoBusinessText"));
    m_noBusiness = iconBlock(m_stack, AppIconKind::storefront, m_noBusinessTitle, m_noBusinessText);
    m_stack->addWidget(m_noBusiness);

    m_loading = new QWidget(m_stack);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    auto* busy = new QProgressBar(m_loading);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    loadingColumn->addWidget(busy, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    // Starts with an empty layout; sync puts a new error panel in it for each error it shows.
    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);

    m_emptyTitle = centredLabel(this, QStringLiteral("productsEmptyTitle"));
    m_emptyText = centredLabel(this, QStringLiteral("productsEmptyText"));
    m_empty = iconBlock(m_stack, AppIconKind::inventory, m_emptyTitle, m_emptyText);
    m_stack->addWidget(m_empty);

    m_catalogue = new QWidget(m_stack);
    auto* catalogueColumn = new QVBoxLayout(m_catalogue);
    catalogueColumn->setContentsMargins(0, 0, 0, 0);
    catalogueColumn->setSpacing(0);
    auto* toolbar = new QWidget(m_catalogue);
    m_toolbarRow = new QBoxLayout(QBoxLayout::LeftToRight, toolbar);
    m_toolbarRow->setContentsMargins(16, 12, 16, 4);
    m_search = new QLineEdit(toolbar);
    m_search->setObjectName(QStringLiteral("productsSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(44);
    m_search->addAction(appIcon(AppIconKind::search, appTheme().colors.onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    // The list filters first, then refilter resets the rows. In between, the item model already
    // reads the new shown products under its old rows, so nothing that uses the grid belongs
    // between the two calls.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_list.setSearchText(text);
        refilter();
    });
    // The search texts are lowered once the user turns to the field, not for
    // every visit.
    m_search->installEventFilter(this);
    // The widget context limits Escape to the time the field itself has the focus. Clearing the
    // field emits textChanged, so the full list comes back the same way as by typing.
    auto* clear = new QShortcut(QKeySequence(Qt::Key_Escape), m_search, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, m_search, &QLineEdit::clear);
    m_count = new QLabel(toolbar);
    m_count->setObjectName(QStringLiteral("productsCount"));
    m_toolbarRow->addWidget(m_search, 1);
    m_toolbarRow->addWidget(m_count);
    catalogueColumn->addWidget(toolbar);

    auto* chipScroll = new AppChipScroller(m_catalogue);
    chipScroll->setObjectName(QStringLiteral("productsChipScroll"));
    chipScroll->setRowHeight(48);
    // The chips take the focus themselves; the strip would be a stop with nothing to do.
    chipScroll->setFocusPolicy(Qt::NoFocus);
    m_chipStrip = new QWidget(chipScroll);
    m_chipRow = new QHBoxLayout(m_chipStrip);
    m_chipRow->setContentsMargins(16, 6, 16, 6);
    m_chipRow->setSpacing(8);
    chipScroll->setWidget(m_chipStrip);
    catalogueColumn->addWidget(chipScroll);

    m_results = new QStackedWidget(m_catalogue);
    m_grid = new ProductsGridView(m_results);
    // Must come before the connection below: setModel gives the view a new selection model, and a
    // connection made earlier would stay with the old one.
    m_grid->setModel(m_items);
    // Remembered by product, as every change of the lists rebuilds the rows.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                // An invalid index leaves the remembered id alone. A card that a search filters
                // away can thus become current again in restoreCurrentCard once it is back.
                if (index.isValid()) m_currentProductId = m_items->productAt(index.row()).id;
            });
    m_items->setInFlight([this](const QString& id) { return m_availability->isInFlight(id); });
    m_results->addWidget(m_grid);
    m_notice = centredLabel(m_results, QStringLiteral("productsNotice"));
    // The notice block must be the second page of m_results: refilter selects it, and noticeText
    // recognises it, by index 1.
    m_results->addWidget(iconBlock(m_results, AppIconKind::searchOff, m_notice, nullptr));
    catalogueColumn->addWidget(m_results, 1);
    m_stack->addWidget(m_catalogue);

    connect(m_grid, &ProductsGridView::openRequested, this, [this](int row) {
        if (m_actions.openProduct && m_business)
            m_actions.openProduct(m_business->id, m_items->productAt(row).id);
    });
    connect(m_grid, &ProductsGridView::toggleRequested, this, [this](int row) {
        const ProductEntity& product = m_items->productAt(row);
        m_availability->setAvailability(product, !product.isAvailable);
    });
    connect(m_grid, &ProductsGridView::menuRequested, this, &ProductsListScreen::showMenu);
    connect(m_availability, &ProductAvailabilityController::inFlightChanged, m_items,
            &ProductsListItemModel::refreshProduct);
    connect(m_availability, &ProductAvailabilityController::failed, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });

    // A child of the screen and in no layout, so it floats above the stack and placeAddButton has
    // to position it.
    m_add = new AppButton(QString(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("productsAdd"));
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // The same action opens a card's product with an id; without one it stands for a product
        // yet to be added.
        if (m_actions.openProduct && m_business) m_actions.openProduct(m_business->id, std::nullopt);
    });

    // Two levels of absence meet here: there may be no usable value at all, or a usable value that
    // says no business is chosen. Both reach followBusiness as nullopt.
    m_businessWatch = scope[effectiveBusinessProvider].watch([this](const auto& value) {
        followBusiness(value.usableValue() ? *value.usableValue() : std::nullopt);
    });
    connect(&session, &ShellSession::changed, this, &ProductsListScreen::sync);
    screenReady();
    // The value held right now is applied directly, so the page has its first state when the
    // constructor ends.
    const auto* first = m_businessWatch.value().usableValue();
    followBusiness(first ? *first : std::nullopt);
}

ProductsListScreen::~ProductsListScreen() = default;

bool ProductsListScreen::restaurant() const {
    return m_scope.appConfigProvider().flavor == AppFlavor::restaurant;
}

// An update to the business already followed, such as a new currency, keeps the two watches and so
// the loaded lists. Another id, or no business, drops both watches before new ones start, so the
// old business's lists no longer drive the page.
void ProductsListScreen::followBusiness(const std::optional<BusinessEntity>& business) {
    const bool same = business && m_business && business->id == m_business->id;
    m_business = business;
    if (!same) {
        m_products.reset();
        m_categories.reset();
        // An empty id counts as no business: the watches stay unset, and sync shows the page that
        // asks for one.
        if (m_business && !m_business->id.isEmpty()) {
            const auto changed = [this](const auto&) { sync(); };
            m_products = m_scope[productsForBusinessProvider].watch(m_business->id, changed);
            m_categories = m_scope[categoriesForBusinessProvider].watch(m_business->id, changed);
        }
    }
    // Runs for the same business too, since the currency on the cards is read from m_business in
    // refilter.
    sync();
}

// Works as a row of gates: business, products, categories, then the catalogue. The first one not
// passed chooses the page and returns, leaving m_list as it was, so a products error is shown
// before a categories error.
void ProductsListScreen::sync() {
    const AppLocalizations texts = textsFor(this);
    const bool hasBusiness = m_business && !m_business->id.isEmpty();
    m_titleBar->setVisible(hasBusiness);
    m_add->setVisible(hasBusiness && bool(m_actions.openProduct));
    if (!hasBusiness || !m_products || !m_categories) {
        m_stack->setCurrentWidget(m_noBusiness);
        return;
    }
    const auto showError = [this](const QString& message, std::function<void()> retry) {
        // takeAt gives up the layout item but not its widget, so the old panel is deleted
        // separately in the next line. At the first error the layout is empty, takeAt returns null
        // and both deletions do nothing.
        delete m_errorHolder->layout()->takeAt(0);
        qDeleteAll(m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_errorHolder->layout()->addWidget(new AppErrorPanel(message, std::move(retry), m_errorHolder));
        m_stack->setCurrentWidget(m_errorHolder);
    };
    const QString id = m_business->id;
    const auto& products = m_products.value();
    if (!products.usableValue()) {
        // Reached only without a usable value, so products that are still usable stay on screen
        // despite an error. An error during a new load shows the loading page instead, which is
        // what a retry leads to while it runs.
        if (products.hasError() && !products.isLoading())
            return showError(texts.couldNotLoadProducts(products.error()->message),
                             [this, id] { m_scope[productsForBusinessProvider].invalidate(id); });
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    const auto& categories = m_categories.value();
    if (!categories.usableValue()) {
        if (categories.hasError() && !categories.isLoading())
            return showError(texts.couldNotLoadCategories(categories.error()->message),
                             [this, id] { m_scope[categoriesForBusinessProvider].invalidate(id); });
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    // The search query and the chosen category live in m_list and survive the new lists. The rows
    // are stale from here until refilter at the end, so no return may be added in between.
    m_list.setCatalogue(*products.usableValue(), *categories.usableValue());
    // Chips are rebuilt only when an id, name, icon or the order differs, because a rebuild
    // deletes them and with them any keyboard focus on a chip. The sizes are compared first, as
    // this form of std::equal reads as many elements of the second list as the first one has.
    if (m_chipCategories.size() != m_list.categories().size() ||
        !std::equal(m_chipCategories.begin(), m_chipCategories.end(), m_list.categories().begin(),
                    [](const CategoryEntity& a, const CategoryEntity& b) {
                        return a.id == b.id && a.name == b.name && a.iconName == b.iconName;
                    })) {
        m_chipCategories = m_list.categories();
        rebuildChips();
    }
    refilter();
}

void ProductsListScreen::rebuildChips() {
    // The chips are deleted at once, not later: refilter finds them as children of the strip and
    // matches them by position, so a leftover chip would shift every one after it. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations texts = textsFor(this);
    const std::optional<QString> selected = m_list.effectiveSelection();
    auto add = [this](ListChip* chip, const std::optional<QString>& id) {
        chip->setObjectName(QStringLiteral("productsChip"));
        // The id is captured by value, since the category it came from can be replaced by the next
        // setCatalogue while the chip lives on.
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            m_list.setSelectedCategory(id);
            refilter();
        });
        m_chipRow->addWidget(chip);
    };
    // The All chip must come first, as refilter treats position 0 as "no category".
    add(new ListChip(texts.all(), std::nullopt, !selected, m_chipStrip), std::nullopt);
    for (const CategoryEntity& category : m_list.categories())
        add(new ListChip(category.name, categoryIcon(category.iconName), selected == category.id,
                         m_chipStrip),
            category.id);
    m_chipRow->addStretch(1);
    // The scroller keeps the strip inside its viewport, so the parent's parent is the scroller
    // itself. Hiding that removes the whole row; hiding the strip alone would leave an empty band.
    m_chipStrip->parentWidget()->parentWidget()->setVisible(!m_list.categories().isEmpty());
    chainFocus();
}

void ProductsListScreen::chainFocus() {
    // New chips would join the end of the window's chain, after the grid and
    // the navigation; Tab follows the page from top to bottom instead.
    QWidget* previous = m_search;
    for (ListChip* chip : m_chipStrip->findChildren<ListChip*>()) {
        setTabOrder(previous, chip);
        previous = chip;
    }
    // For one category the order is search, All, the category, grid, add button. Without chips,
    // previous is still the search field and the grid follows it directly.
    setTabOrder(previous, m_grid);
    setTabOrder(m_grid, m_add);
}

// Filters nothing itself: m_list has done so by now, and this brings the rows, the current card,
// the chips, the count and the visible page in line with it. Each caller changes m_list first.
void ProductsListScreen::refilter() {
    const AppLocalizations texts = textsFor(this);
    m_items->setSource(&m_list, {m_business ? m_business->currency : QString(), restaurant()});
    restoreCurrentCard();
    // Chips follow the effective selection, so a deleted category shows All.
    const std::optional<QString> selected = m_list.effectiveSelection();
    const QList<ListChip*> chips = m_chipStrip->findChildren<ListChip*>();
    // Chip i stands for category i - 1: with three categories there are four chips, and chip 2
    // belongs to the category at position 1. Without a selection only chip 0 is checked, since an
    // empty optional equals no id.
    for (int i = 0; i < chips.size(); ++i)
        chips[i]->setChecked(i == 0 ? !selected : selected == m_list.categories().value(i - 1).id);

    m_count->setText(texts.itemCountLabel(m_list.shownCount()));
    // An empty catalogue replaces the toolbar and chips as well. The other cases keep them on
    // screen, so the user can change the search or category that left nothing to show.
    switch (m_list.body()) {
    case ProductsListModel::Body::emptyCatalogue:
        m_stack->setCurrentWidget(m_empty);
        break;
    case ProductsListModel::Body::grid:
        m_stack->setCurrentWidget(m_catalogue);
        m_results->setCurrentWidget(m_grid);
        break;
    case ProductsListModel::Body::noMatch:
        m_notice->setText(texts.noProductsMatchSearch());
        m_stack->setCurrentWidget(m_catalogue);
        m_results->setCurrentIndex(1);
        break;
    // Reported only while the query is empty; a category with a search that finds nothing in it
    // counts as noMatch.
    case ProductsListModel::Body::emptyCategory:
        m_notice->setText(texts.noProductsInThisCategory());
        m_stack->setCurrentWidget(m_catalogue);
        m_results->setCurrentIndex(1);
        break;
    }
}

// The reset in setSource loses the current index, so the card is looked up again by product id,
// row by row. If it is not shown, the id is kept for a later call.
void ProductsListScreen::restoreCurrentCard() {
    if (m_currentProductId.isEmpty()) return;
    for (int row = 0; row < m_items->rowCount(); ++row) {
        if (m_items->productAt(row).id != m_currentProductId) continue;
        // The keyboard keeps its card; the view stays where the user left it.
        const bool autoScroll = m_grid->hasAutoScroll();
        m_grid->setAutoScroll(false);
        // NoUpdate moves the current index without touching the selection. The move may emit
        // currentChanged, which stores the same id again.
        m_grid->selectionModel()->setCurrentIndex(m_items->index(row), QItemSelectionModel::NoUpdate);
        m_grid->setAutoScroll(autoScroll);
        return;
    }
}

void ProductsListScreen::showMenu(int row, const QPoint& at) {
    // A copy, not a reference: the menu runs its own event loop, and a sync during it can replace
    // the products, after which the row may mean another product or none.
    const ProductEntity product = m_items->productAt(row);
    const AppLocalizations texts = textsFor(this);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("productCardMenu"));
    QAction* edit = menu.addAction(texts.edit());
    QAction* history = nullptr;
    if (product.tracksStock && !product.isService && m_actions.openHistory)
        history = menu.addAction(texts.stockHistory());
    QAction* chosen = menu.exec(at);
    if (chosen == edit && m_actions.openProduct) m_actions.openProduct(product.businessId, product.id);
    // Closing the menu without a choice gives null, and history is null too when that entry was
    // left out. Without the first test the two nulls would match and openHistory would be called.
    if (chosen && chosen == history) m_actions.openHistory(product);
}

void ProductsListScreen::showFileMenu() {
    const AppLocalizations texts = textsFor(this);
    const QColor ink = appTheme().colors.onSurface;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("productsFileMenuList"));
    QAction* pdf = menu.addAction(appIcon(AppIconKind::receiptLong, ink), texts.exportStockPdf());
    QAction* csv = menu.addAction(appIcon(AppIconKind::table, ink), texts.exportCsv());
    menu.addSeparator();
    QAction* sample = menu.addAction(transferIcon(true, ink), texts.downloadTemplate());
    QAction* upload = menu.addAction(transferIcon(false, ink), texts.importCsv());
    // The menu opens at the button's lower corner on the trailing side: x is the button's width
    // from left to right, 0 from right to left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QAction* chosen =
        menu.exec(m_fileMenu->mapToGlobal(QPoint(rtl ? 0 : m_fileMenu->width(), m_fileMenu->height())));
    if (!chosen) return;
    if (chosen == pdf) return runFileAction(FileAction::exportPdf);
    if (chosen == csv) return runFileAction(FileAction::exportCsv);
    if (chosen == sample) return runFileAction(FileAction::downloadTemplate);
    if (chosen == upload) return runFileAction(FileAction::importCsv);
}

void ProductsListScreen::runFileAction(FileAction action) {
    if (!m_business) return;
    // Whatever the lists of this business hold now (nothing before they
    // loaded); an import reads the store itself.
    const bool loaded =
        m_products && m_categories && m_products.value().usableValue() && m_categories.value().usableValue();
    // While a newly chosen business is still loading, m_list holds the lists of the one before, as
    // sync returns before setCatalogue. The loaded test keeps those names and products out of the
    // export.
    QHash<QString, QString> names;
    for (const CategoryEntity& category : m_list.categories())
        if (loaded) names.insert(category.id, category.name);
    // Follows the selected category but not the search text, so an export can hold more products
    // than the grid shows.
    const QList<ProductEntity> products = loaded ? m_list.exportProducts() : QList<ProductEntity>();
    switch (action) {
    case FileAction::exportPdf:
        return m_fileActions->exportPdf(products, names, m_business->currency);
    case FileAction::exportCsv:
        return m_fileActions->exportCsv(products, names);
    case FileAction::downloadTemplate:
        return m_fileActions->downloadTemplate();
    case FileAction::importCsv:
        m_fileActions->importCsv(m_business->id);
        return;
    }
}

// Fixed names that do not change with the language. A search without matches and an empty category
// also give "catalogue", because their notice is a page inside it; noticeText tells them apart.
QString ProductsListScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_noBusiness) return QStringLiteral("noBusiness");
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorHolder) return QStringLiteral("error");
    if (current == m_empty) return QStringLiteral("empty");
    return QStringLiteral("catalogue");
}

QString ProductsListScreen::noticeText() const {
    // The label keeps its last text while the grid is shown, so the page index decides, not the
    // text.
    return m_results->currentIndex() == 1 ? m_notice->text() : QString();
}

QString ProductsListScreen::countText() const {
    return m_count->text();
}

QList<QAbstractButton*> ProductsListScreen::chips() const {
    QList<QAbstractButton*> list;
    // Visibility is asked relative to the strip, so the chips are listed even while the catalogue
    // page or the window is not on screen.
    for (ListChip* chip : m_chipStrip->findChildren<ListChip*>())
        if (chip->isVisibleTo(m_chipStrip)) list << chip;
    return list;
}

void ProductsListScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    const bool menu = restaurant();
    m_titleBar->setTitle(menu ? texts.restaurantItems() : texts.products());
    m_titleBar->setSubtitle(texts.catalogAvailability());
    m_restock->setText(texts.restock());
    m_search->setPlaceholderText(menu ? texts.search() + u' ' + texts.restaurantItems().toLower()
                                      : texts.searchNameSkuBarcode());
    m_noBusinessTitle->setText(texts.noBusinessSelected());
    m_noBusinessText->setText(texts.selectABusinessFromTheDashboardToManageProducts());
    m_emptyTitle->setText(texts.noProductsYet());
    m_emptyText->setText(texts.addYourFirstProductToStartSellingOnThe());
    m_add->setText(menu ? texts.addRestaurantItem() : texts.addProduct());
    m_fileMenu->setLabel(texts.importExport());
    m_items->setTexts(texts);
    // Emptying the remembered categories makes the comparison in sync fail as soon as the list has
    // one, so the chips are built again in the new language.
    m_chipCategories.clear(); // the All chip's text
    sync();
    // The button's label has just changed and with it the width it needs, so its place is worked
    // out again.
    placeAddButton();
}

void ProductsListScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_count, theme.text(AppTextStyle::labelLarge), theme.colors.onSurfaceVariant);
    styleLabel(m_noBusinessTitle, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_noBusinessText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_emptyTitle, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_emptyText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_notice, theme.text(AppTextStyle::bodyLarge), theme.colors.onSurfaceVariant);
    m_add->setIcon(appIcon(AppIconKind::add, theme.filledButton.foreground));
    syncRestockIcon();
    // The cards are painted on the viewport, which an update of the view alone would not repaint.
    m_grid->viewport()->update();
}

bool ProductsListScreen::eventFilter(QObject* watched, QEvent* event) {
    // Coming back to the field costs nothing extra: prepareSearch returns early when the texts are
    // ready or already being lowered. The event itself is passed on, so the field still takes the
    // focus as usual.
    if (watched == m_search && event->type() == QEvent::FocusIn) m_list.prepareSearch();
    return AppScreen::eventFilter(watched, event);
}

void ProductsListScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // A narrow toolbar puts the count under the search field, at its start.
    const bool narrow = width() < 600;
    // At a width of 599 the count sits below the field with side margins of 12; at 600 both share
    // one row with margins of 16.
    m_toolbarRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_toolbarRow->setContentsMargins(narrow ? 12 : 16, 12, narrow ? 12 : 16, 4);
    m_toolbarRow->setAlignment(m_count, narrow ? Qt::AlignLeading : Qt::Alignment());
    // The bottom leaves the last row room to scroll clear of the add button.
    const QMargins padding = screenPadding(this);
    m_grid->setPadding(QMargins(padding.left(), 12, padding.right(), 96));
    if (isScreenReady()) syncRestockIcon();
    placeAddButton();
}

// Called on a resize for the width and from restyle for the colour, which is part of the icon and
// does not follow a theme change by itself. The limit of 600 matches the toolbar's in resizeEvent.
void ProductsListScreen::syncRestockIcon() {
    // The restock button drops its icon on narrow windows.
    m_restock->setIcon(width() >= 600 ? appIcon(AppIconKind::inventory, appTheme().tonalButton.foreground)
                                      : QIcon());
}

// No layout moves the add button, so each change of the screen's size or the button's text has to
// end here.
void ProductsListScreen::placeAddButton() {
    placeFloatingButton(m_add, this, 56);
}

} // namespace quorvane

#include "moc_products_list_screen.cpp"
