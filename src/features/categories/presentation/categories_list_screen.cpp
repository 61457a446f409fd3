/*
 * Shows the categories of the current business and lets the user add, rename and delete them. The
 * business watch calls followBusiness, which subscribes to that business's list; each change then
 * runs sync, which picks the page to show and has rebuildCards recreate the cards from m_sorted.
 * Edits go from a dialog to the controller, whose notices appear as snack bars, and the changed
 * list returns through the same subscription. The widgets must all exist before screenReady is
 * called, because retranslate, restyle and resizeEvent use them without checks, apart from the
 * optional back button.
 */
#include "features/categories/presentation/categories_list_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_row_card.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"
#include "features/business/business_providers.h"
#include "features/categories/categories_providers.h"
#include "features/categories/presentation/categories_controller.h"
#include "features/categories/presentation/category_icon.h"
#include "features/categories/presentation/category_icon_picker.h"
#include "features/categories/presentation/new_category_dialog.h"
#include "features/shell/presentation/shell_session.h"
#include "features/staff/domain/staff_permissions.h"
#include "l10n/widget_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Runs a flow whose outcome the page learns from the controller's notices.
QCoro::Task<void> runFlow(QCoro::Task<bool> flow) {
    // The bool is dropped here, which gives the Task<void> that the dialogs' handlers pass to
    // spawnGuarded.
    co_await std::move(flow);
}

QLabel* categoryLabel(QWidget* parent, const QString& objectName = {}) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText); // names come from users and sync
    return label;
}

// One category: icon, name, creation date, rename and delete; a tap renames.
AppRowCard* categoryCard(const CategoryEntity& category, const AppLocalizations& texts,
                         const std::function<void()>& onRename, const std::function<void()>& onDelete,
                         QWidget* parent) {
    auto* card = new AppRowCard(new AppIconView(categoryIcon(category.iconName), 46,
                                                [](const AppThemeData& t) { return t.colors.primary; }),
                                category.name, texts.createdOn(categoryCreatedDate(category.createdAt)),
                                onRename, parent);
    card->setObjectName(QStringLiteral("categoryCard"));
    card->setMinimumHeight(78);
    card->titleLabel()->setObjectName(QStringLiteral("categoryCardName"));
    auto* rename = new AppIconButton(AppIconKind::edit);
    rename->setObjectName(QStringLiteral("categoryRename"));
    rename->setLabel(texts.rename());
    // The lambda copies the std::function, since the reference parameter is gone once categoryCard
    // returns. With the card as context, the connection ends when the card is deleted.
    QObject::connect(rename, &QAbstractButton::clicked, card, [onRename] { onRename(); });
    auto* remove = new AppIconButton(AppIconKind::deleteOutline);
    remove->setObjectName(QStringLiteral("categoryDelete"));
    remove->setLabel(texts.deleteAction());
    remove->setColor([](const AppThemeData& t) { return t.colors.error; });
    QObject::connect(remove, &QAbstractButton::clicked, card, [onDelete] { onDelete(); });
    card->addTrailing(rename);
    card->addTrailing(remove);
    return card;
}

// Name and icon of an existing category; validates nothing itself.
class RenameCategoryDialog : public AppDialog {
public:
    // The texts come from the parent, as the title is needed before this dialog itself is
    // constructed. A blank name can still be accepted: the controller's rename then returns false
    // and writes nothing.
    RenameCategoryDialog(const CategoryEntity& category, QWidget* parent)
        : AppDialog(textsFor(parent).renameCategory(), parent)
        , m_icon(category.iconName) {
        setObjectName(QStringLiteral("renameCategoryDialog"));
        const AppLocalizations texts = textsFor(parent);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(20);
        m_name = new AppTextField(texts.name(), content);
        m_name->setObjectName(QStringLiteral("renameCategoryName"));
        m_name->setText(category.name);
        column->addWidget(m_name);
        m_picker = new CategoryIconPicker(
            m_icon,
            [this](const QString& key) {
                // Keeps the two copies of the choice in step: m_icon is what icon() returns after
                // the dialog closes, and the picker's selected key is what the user sees.
                m_icon = key;
                m_picker->setSelectedKey(key);
            },
            texts.categoryIcon(), content);
        column->addWidget(m_picker);
        fitCategoryDialogContent(content, parent);
        setContent(content);
        addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
            ->setObjectName(QStringLiteral("renameCategoryCancel"));
        AppButton* save = addAction(texts.save(), AppButton::Variant::filled, QDialog::Accepted);
        save->setObjectName(QStringLiteral("renameCategorySave"));
        // Enter in the name saves; it must not fall to Cancel as the first button.
        save->setDefault(true);
        connect(m_name->lineEdit(), &QLineEdit::returnPressed, this, [this] { done(QDialog::Accepted); });
        m_name->setFocus();
        screenReady();
    }
    QString name() const { return m_name->text().trimmed(); }
    QString icon() const { return m_icon; }

private:
    AppTextField* m_name;
    CategoryIconPicker* m_picker;
    QString m_icon;
};

} // namespace

// Builds the widget tree once; later changes of state switch pages instead of rebuilding it. Under
// the title bar, m_stack holds four pages: no business, loading, error and content. The content
// page places the side panel next to a second stack with the empty message and the card list.
CategoriesListScreen::CategoriesListScreen(AppScope& scope, ShellSession& session, std::function<void()> back,
                                           QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("categoriesListScreen"));
    // The permission callback reads the session at the moment of each delete, so a change of staff
    // or business counts at once. It holds the session by reference, so the session must outlive
    // this page, which owns the controller.
    m_controller = new CategoriesController(
        scope[categoryRepositoryProvider].read(),
        [&session] {
            return staffMay(session.currentStaff(), session.effectiveBusinessId(),
                            StaffCapability::manageProducts);
        },
        textsFor(this), this);
    connect(m_controller, &CategoriesController::notice, this,
            [this](AppSnackKind kind, const QString& message) {
                AppSnackBar::show(this, message, std::nullopt, kind);
            });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new QWidget(this);
    m_titleBar->setFixedHeight(64);
    auto* bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(AppSpacing::sm, 0, AppSpacing::sm, 0);
    // Without a back function the bar gets no back button, which is why retranslate tests m_back
    // before labelling it.
    if (back) {
        m_back = new AppIconButton(AppIconKind::arrowBack, m_titleBar);
        m_back->setObjectName(QStringLiteral("categoriesBack"));
        connect(m_back, &QAbstractButton::clicked, this, [back] { back(); });
        bar->addWidget(m_back);
    }
    m_titleIcon = new AppIconView(
        AppIconKind::category, 28, [](const AppThemeData& t) { return t.colors.primary; }, m_titleBar);
    bar->addWidget(m_titleIcon);
    bar->addSpacing(AppSpacing::xs);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = categoryLabel(m_titleBar);
    m_subtitle = categoryLabel(m_titleBar);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    bar->addLayout(titles, 1);
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_noBusiness = categoryLabel(m_stack, QStringLiteral("categoriesNoBusiness"));
    m_noBusiness->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_noBusiness);
    m_loading = new QWidget(m_stack);
    auto* busy = new QProgressBar(m_loading);
    // A range of 0 to 0 makes Qt show a busy indicator with no percentage, as the loading time is
    // unknown.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    (new QVBoxLayout(m_loading))->addWidget(busy, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_errorHolder = new QWidget(m_stack);
    // The layout starts empty; sync puts an error panel in it when loading fails and replaces that
    // panel at the next failure.
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);

    m_content = new QWidget(m_stack);
    auto* contentRow = new QHBoxLayout(m_content);
    m_contentRow = contentRow;
    contentRow->setContentsMargins(16, 8, 16, 0);
    contentRow->setSpacing(16);
    m_side = new AppCard(m_content);
    m_side->setObjectName(QStringLiteral("categoriesSidePanel"));
    auto* sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(20, 20, 20, 20);
    sideColumn->addWidget(new AppIconView(
        AppIconKind::folder, 48, [](const AppThemeData& t) { return t.colors.primary; }, m_side));
    m_sideTitle = categoryLabel(m_side);
    m_sideText = categoryLabel(m_side);
    m_sideText->setWordWrap(true);
    m_sideCount = categoryLabel(m_side, QStringLiteral("categoriesCount"));
    m_sideCount->setWordWrap(false);
    sideColumn->addWidget(m_sideTitle);
    sideColumn->addWidget(m_sideText);
    sideColumn->addWidget(m_sideCount);
    sideColumn->addStretch(1);
    // Aligned to the top, the panel keeps its own height instead of stretching down beside the
    // list.
    contentRow->addWidget(m_side, 0, Qt::AlignTop);

    m_listStack = new QStackedWidget(m_content);
    m_empty = new QWidget(m_listStack);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new AppIconView(
            AppIconKind::category, 56, [](const AppThemeData& t) { return t.colors.primary; }, m_empty),
        0, Qt::AlignHCenter);
    m_emptyTitle = categoryLabel(m_empty, QStringLiteral("categoriesEmptyTitle"));
    m_emptyText = categoryLabel(m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    // The order of the two pages matters: rebuildCards and bodyName take index 0 as the empty
    // message and index 1 as the list.
    m_listStack->addWidget(m_empty);
    auto* scroll = new QScrollArea(m_listStack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The cards' buttons take the focus; the list would be a stop with nothing to do.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_cards = new QWidget(scroll);
    auto* cardsColumn = new QVBoxLayout(m_cards);
    cardsColumn->setContentsMargins(0, 0, 0, 72); // clear of the add button
    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(12);
    cardsColumn->addLayout(m_cardGrid);
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // page.
    cardsColumn->addStretch(1);
    scroll->setWidget(m_cards);
    m_listStack->addWidget(scroll);
    contentRow->addWidget(m_listStack, 1);
    m_stack->addWidget(m_content);

    // A child of the page but in no layout, so that it can float over the list; placeAddButton
    // sets its position.
    m_add = new AppButton(QString(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("categoriesAdd"));
    // The live list shows the new category; the dialog's answer is not needed.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_businessId) showNewCategoryDialog(m_scope, *m_businessId, this);
    });

    // There are two levels of absence here: usableValue() is null while the provider has nothing
    // to offer, and the value it points to may itself hold no business. Both become nullopt.
    m_businessWatch = scope[effectiveBusinessIdProvider].watch([this](const auto& value) {
        followBusiness(value.usableValue() ? *value.usableValue() : std::nullopt);
    });
    // Comes after the last widget and the business watch are in place. Until then restyle skips
    // its sync and resizeEvent returns early.
    screenReady();
    // Applies the value the watch already holds, so the first display does not depend on a later
    // change of business.
    const auto* first = m_businessWatch.value().usableValue();
    followBusiness(first ? *first : std::nullopt);
}

CategoriesListScreen::~CategoriesListScreen() = default;

bool CategoriesListScreen::restaurant() const {
    return m_scope.appConfigProvider().flavor == AppFlavor::restaurant;
}

// Also used for the side panel's heading and as the noun after the count, so all three follow the
// app's flavor.
QString CategoriesListScreen::screenTitle() const {
    const AppLocalizations texts = textsFor(this);
    return restaurant() ? texts.restaurantMenuCategories() : texts.categories();
}

// Switches the page to another business. An empty id is treated as none, so going from "b1" to ""
// drops the subscription and leads to the no-business page.
void CategoriesListScreen::followBusiness(const std::optional<QString>& businessId) {
    const std::optional<QString> id = businessId && !businessId->isEmpty() ? businessId : std::nullopt;
    // When the same id arrives again, the running subscription is kept and just the display is
    // refreshed.
    if (id != m_businessId || !m_categories) {
        m_businessId = id;
        // The old subscription goes before the new one is made, so sync cannot read the former
        // business's list under the new id.
        m_categories.reset();
        if (m_businessId)
            m_categories =
                m_scope[categoriesForBusinessProvider].watch(*m_businessId, [this](const auto&) { sync(); });
    }
    sync();
}

// Chooses the visible page from the current state and can be called at any time after construction
// of the widgets. The order of the tests decides: no business first, then a usable list, which
// wins even if the state also carries an error, then a settled error, and otherwise loading.
void CategoriesListScreen::sync() {
    const AppLocalizations texts = textsFor(this);
    m_titleBar->setVisible(bool(m_businessId));
    m_add->setVisible(bool(m_businessId));
    if (!m_businessId || !m_categories) {
        m_stack->setCurrentWidget(m_noBusiness);
        return;
    }
    const auto& value = m_categories.value();
    if (!value.usableValue()) {
        // An error that is already being retried counts as loading, so the progress bar shows
        // instead of the old message.
        if (value.hasError() && !value.isLoading()) {
            // The layout item and its widget are deleted separately, as deleting the item leaves
            // the widget alive. At the first error takeAt returns null, and deleting null does
            // nothing.
            delete m_errorHolder->layout()->takeAt(0);
            // Direct children only: deleting the panel also deletes the widgets inside it, so a
            // recursive list would go on to delete them a second time.
            qDeleteAll(m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
            // The retry captures a copy of the id, so it reloads the business whose list failed,
            // whatever m_businessId holds by then.
            const QString id = *m_businessId;
            m_errorHolder->layout()->addWidget(new AppErrorPanel(
                texts.couldNotLoadCategories(value.error()->message),
                [this, id] { m_scope[categoriesForBusinessProvider].invalidate(id); }, m_errorHolder));
            m_stack->setCurrentWidget(m_errorHolder);
        } else {
            m_stack->setCurrentWidget(m_loading);
        }
        return;
    }
    // Kept as a member so that resizeEvent can rebuild the cards without going back to the
    // provider.
    m_sorted = sortedByName(*value.usableValue());
    m_stack->setCurrentWidget(m_content);
    rebuildCards();
}

// Applies the layout for the present width and recreates the cards from m_sorted. The cards hold
// no state of their own, so replacing them loses nothing but the focus or hover on them.
void CategoriesListScreen::rebuildCards() {
    const AppLocalizations texts = textsFor(this);
    const CategoriesLayout layout = categoriesLayoutFor(width());
    m_side->setVisible(layout.sidePanel);
    if (layout.sidePanel) {
        m_side->setFixedWidth(layout.sidePanelWidth);
        // Centres the content in a wide window: at 1800 each side gets 180 + 16 = 196, which
        // leaves 1408, the same 1440 - 32 that categoriesLayoutFor reckons with. At 1200 the sum
        // is negative, so the minimum of 16 applies.
        const int side = std::max(16, (width() - 1440) / 2 + 16);
        m_contentRow->setContentsMargins(side, 8, side, 0);
    } else {
        const QMargins padding = screenPadding(width());
        m_contentRow->setContentsMargins(padding.left(), 8, padding.right(), 0);
    }
    m_columns = layout.columns;
    m_cardGrid->setVerticalSpacing(layout.columns == 2 ? 12 : 10);
    m_sideCount->setText(QStringLiteral("%1 %2").arg(m_sorted.size()).arg(screenTitle()));
    // takeAt hands over the layout item, while the card still belongs to m_cards, so both have to
    // be deleted.
    while (QLayoutItem* item = m_cardGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_sorted.size(); ++i) {
        // A copy for each card, because the callbacks outlast this loop and m_sorted is replaced
        // whenever the list changes.
        const CategoryEntity category = m_sorted[i];
        auto* card = categoryCard(
            category, texts, [this, category] { editCategory(category); },
            [this, category] { confirmDelete(category); }, m_cards);
        // Cards side by side get one fixed height so that rows stay even; in a single column a
        // card may grow beyond its minimum.
        if (m_columns == 2) card->setFixedHeight(78);
        // Fills row by row: with two columns card 3 lands in row 1, column 1; with one column it
        // is in row 3, column 0.
        m_cardGrid->addWidget(card, i / m_columns, i % m_columns);
    }
    m_listStack->setCurrentIndex(m_sorted.isEmpty() ? 0 : 1);
}

// Opens the rename dialog and returns at once; the write starts from the finished handler. An
// unchanged name and icon end in the controller without a write or a notice.
void CategoriesListScreen::editCategory(const CategoryEntity& category) {
    auto* dialog = new RenameCategoryDialog(category, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog, category](int result) {
        if (result != QDialog::Accepted) return;
        // The dialog can still be read here, because Qt defers the deletion asked for by
        // WA_DeleteOnClose until control returns to the event loop. The coroutine takes its
        // arguments by value, so it no longer needs the dialog afterwards.
        spawnGuarded(runFlow(m_controller->rename(category, dialog->name(), dialog->icon())));
    });
    dialog->open();
}

// Asks before deleting. The permission is not tested here but in the controller's remove, after
// the user confirms, so a refusal arrives as an error notice.
void CategoriesListScreen::confirmDelete(const CategoryEntity& category) {
    const AppLocalizations texts = textsFor(this);
    auto* dialog = new AppDialog(texts.deleteCategory(), this);
    dialog->setObjectName(QStringLiteral("deleteCategoryDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = categoryLabel(dialog);
    text->setWordWrap(true);
    text->setText(texts.deleteCategoryDescription(category.name));
    dialog->setContent(text);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("deleteCategoryCancel"));
    dialog->addAction(texts.deleteAction(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("deleteCategoryConfirm"));
    // With the page as context, the handler is disconnected when the page is destroyed, so
    // m_controller is never used after it.
    connect(dialog, &QDialog::finished, this, [this, category](int result) {
        if (result == QDialog::Accepted) spawnGuarded(runFlow(m_controller->remove(category)));
    });
    dialog->open();
}

// Returns the names in the order shown, finding each label by the object name that categoryCard
// gives it.
QStringList CategoriesListScreen::cardNames() const {
    QStringList names;
    for (int i = 0; i < m_cardGrid->count(); ++i) {
        if (auto* name =
                m_cardGrid->itemAt(i)->widget()->findChild<QLabel*>(QStringLiteral("categoryCardName")))
            names << name->text();
    }
    return names;
}

// Names the visible page. The inner stack is consulted only once the three other pages are ruled
// out, as its index means nothing while they show.
QString CategoriesListScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_noBusiness) return QStringLiteral("noBusiness");
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorHolder) return QStringLiteral("error");
    return m_listStack->currentIndex() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

bool CategoriesListScreen::hasSidePanel() const {
    // isVisibleTo asks whether the panel would show if the page did, so the answer also holds
    // while the page itself is hidden.
    return m_side->isVisibleTo(this);
}

// Sets the fixed texts again after a language change. The cards and the count get theirs through
// sync, and the controller needs the new texts for its later notices. The add button is placed
// last, as its new label may change its size.
void CategoriesListScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(screenTitle());
    m_subtitle->setText(texts.createCategoriesToOrganizeProducts());
    m_sideTitle->setText(screenTitle());
    m_sideText->setText(texts.createCategoriesToOrganizeProducts());
    m_noBusiness->setText(texts.noBusinessSelected());
    m_emptyTitle->setText(texts.noCategoriesYet());
    m_emptyText->setText(texts.createCategoriesToOrganizeProducts());
    m_add->setText(texts.addCategory());
    m_add->setToolTip(texts.addCategory());
    if (m_back) m_back->setLabel(texts.back());
    m_controller->setTexts(texts);
    sync();
    placeAddButton();
}

void CategoriesListScreen::restyle() {
    const AppThemeData& theme = appTheme();
    // A copy of the theme's font, so making it bold leaves the theme's own style as it was.
    QFont bold = theme.text(AppTextStyle::titleLarge).font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_sideTitle->setFont(bold);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    styleLabel(m_sideText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_sideCount, theme.text(AppTextStyle::labelLarge), theme.colors.onSurface);
    styleLabel(m_noBusiness, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_emptyTitle, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_emptyText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_add->setIcon(appIcon(AppIconKind::add, theme.filledButton.foreground));
    // The side is worked out from the layout direction here, and AlignAbsolute tells Qt to take it
    // literally; without it, a right-to-left layout could mirror the alignment back to the left.
    const Qt::Alignment start = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignAbsolute | Qt::AlignVCenter;
    m_title->setAlignment(start);
    m_subtitle->setAlignment(start);
    if (isScreenReady()) sync(); // cards take their colours when built
}

void CategoriesListScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    if (!isScreenReady()) return;
    m_subtitle->setVisible(width() >= 600);
    m_titleIcon->setVisible(width() >= 600);
    const CategoriesLayout layout = categoriesLayoutFor(width());
    // Compares the wanted layout with the one on screen, so that dragging the window edge does not
    // recreate the cards at every step. The panel width is tested by itself: from 1199 to 1200 the
    // panel and both columns stay, but the panel grows from 300 to 360.
    if (layout.sidePanel != m_side->isVisibleTo(this) || layout.columns != m_columns ||
        (layout.sidePanel && m_side->width() != layout.sidePanelWidth))
        rebuildCards();
    placeAddButton();
}

// Called after a resize and after a change of texts, since no layout moves the button when the
// page or its label changes.
void CategoriesListScreen::placeAddButton() {
    placeFloatingButton(m_add, this, 56);
}

} // namespace quorvane

#include "moc_categories_list_screen.cpp"
