/*
 * Builds the manual stock adjustment page and keeps it in step with a controller that holds its
 * state. Input goes to the controller, whose changed signal leads back to redraw(), which picks
 * one body of the stack and refreshes the form. The products come from a watch that follow()
 * renews when the session's business changes and takeProducts() hands on. Signatures remember what
 * the picker and the selected rows were last built from, so that unchanged content is not rebuilt
 * while the user works in it. Actions that would rebuild the widget they come from are queued.
 */
#include "features/inventory/presentation/stock_adjustment_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_check_box.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_search_field.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/inventory/inventory_providers.h"
#include "features/inventory/presentation/stock_adjustment_controller.h"
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"
#include "features/inventory/presentation/stock_notice_panel.h"
#include "features/products/products_providers.h"
#include "features/shell/presentation/shell_session.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The page width, in Qt's device-independent pixels, from which the product list stands beside the
// form. Below it the list is hidden and products are chosen through the selector sheet.
constexpr int kWideLayout = 900;

QLabel* sectionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("sectionLabel"));
    return label;
}

using ProductRows = AppListModel<StockChoice>;

ProductRows* newProductRows(QObject* parent) {
    return new ProductRows([](const StockChoice& p) { return p.id; },
                           [](const StockChoice& p) { return p.name; }, parent);
}

// A check-box list over product rows: only the rows on screen get a widget.
// isChosen is asked whenever a row is built; toggled reports the user's ticks.
AppListView* newPickList(ProductRows* rows, std::function<bool(const QString&)> isChosen,
                         std::function<void(const QString&, bool)> toggled, QWidget* parent) {
    auto* list = new AppListView(parent);
    list->setSpacing(0);
    list->setModel(rows);
    // The factory runs when the view needs a row, not when the list is made, so it reads the
    // product, the texts and the tick as they are at that moment.
    list->setRowFactory([rows, isChosen, toggled, list](int row) -> QWidget* {
        const StockChoice& p = rows->at(row);
        auto* check =
            new AppCheckRow(p.name, textsFor(list).stockWithCount(p.stockQty), AppIconKind::inventory);
        check->setObjectName(QStringLiteral("productPickRow"));
        // syncTicks() finds the product of an existing row through this property.
        check->setProperty("productId", p.id);
        check->setDivider(true);
        // Set before the signal is connected below, so restoring a tick is never reported as one
        // made by the user.
        check->setCheckedQuietly(isChosen(p.id));
        // The handler keeps its own copy of the id, because p refers into the model and setRows()
        // can replace the rows while this widget still exists.
        const QString id = p.id;
        QObject::connect(check, &AppCheckRow::toggled, check, [toggled, id](bool on) { toggled(id, on); });
        return check;
    });
    return list;
}

// Ticks follow a selection changed elsewhere (a Clear, a removed row).
void syncTicks(AppListView* list, const QStringList& selected) {
    // Only rows that have a widget need this; the others ask isChosen when they are built.
    for (QWidget* w : list->rowWidgets())
        if (auto* row = qobject_cast<AppCheckRow*>(w))
            row->setCheckedQuietly(selected.contains(row->property("productId").toString()));
}

} // namespace

StockAdjustmentScreen::StockAdjustmentScreen(AppScope& scope, ShellSession& session, Actions actions,
                                             QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_session(session)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("stockAdjustmentScreen"));
    // The controller gets a function that reads the provider at each submission instead of a
    // repository fetched now. The function holds a reference into the scope, so the scope must
    // outlive this screen; the same holds for the session.
    auto& repository = scope[stockAdjustmentRepositoryProvider];
    m_controller = new StockAdjustmentController(
        {[&repository] { return repository.read(); }, [&session] { return session.currentStaff(); }},
        textsFor(this), this);
    // The controller can emit changed() while the page is still being built, for instance from
    // follow() below. redraw() returns at once until the screen is ready, so it does not touch an
    // unfinished page.
    connect(m_controller, &StockAdjustmentController::changed, this, &StockAdjustmentScreen::redraw);
    connect(
        m_controller, &StockAdjustmentController::notice, this,
        [this](AppSnackKind kind, const QString& message) { AppSnackBar::show(this, message, {}, kind); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new AppTitleBar(QStringLiteral("stockAdjustment"),
                            m_actions.back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    connect(m_bar, &AppTitleBar::backRequested, this, [this] {
        if (m_actions.back) m_actions.back();
    });
    m_bar->setTitleWeight(800);
    m_bar->setLeading(
        new AppIconTile(AppIconKind::inventory, 40, [](const AppThemeData& t) { return t.colors.primary; }));
    m_bar->addAction(new StaffAccountMenuButton(session, m_bar));
    column->addWidget(m_bar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_noBusiness = new StockNoticePanel(m_stack);
    m_restricted = new StockNoticePanel(m_stack);
    m_restricted->setObjectName(QStringLiteral("stockAdjustmentRestricted"));
    m_loading = new QWidget(m_stack);
    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_page = new QWidget(m_stack);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_noBusiness, m_restricted, m_loading, m_errorHolder, m_page})
        m_stack->addWidget(w);

    auto* pageRow = new QHBoxLayout(m_page);
    pageRow->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::xxl);
    pageRow->setSpacing(AppSpacing::lg);

    // The product list beside the form, on wide windows.
    m_pickerCard = new AppCard(m_page);
    auto* picker = new QVBoxLayout(m_pickerCard);
    picker->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    m_pickerTitle = new QLabel(m_pickerCard);
    m_pickerCount = new QLabel(m_pickerCard);
    m_search = new AppSearchField(m_pickerCard);
    m_search->setObjectName(QStringLiteral("stockAdjustmentSearch"));
    m_search->setClearButtonEnabled(true);
    // Each edit reaches redrawPicker() by way of setSearch() and changed(), so the list is
    // filtered as the user types.
    connect(m_search, &QLineEdit::textChanged, m_controller, &StockAdjustmentController::setSearch);
    m_pickRows = newProductRows(this);
    m_pickerList = newPickList(
        m_pickRows, [this](const QString& id) { return m_controller->selectedIds().contains(id); },
        [this](const QString& id, bool checked) {
            // After the tick has been drawn: the change redraws the list.
            QMetaObject::invokeMethod(
                this, [this, id, checked] { m_controller->setChecked(id, checked); }, Qt::QueuedConnection);
        },
        m_pickerCard);
    m_pickerList->setObjectName(QStringLiteral("stockAdjustmentPickList"));
    m_pickerEmpty = new QLabel(m_pickerCard);
    m_pickerEmpty->setAlignment(Qt::AlignCenter);
    picker->addWidget(m_pickerTitle);
    picker->addWidget(m_pickerCount);
    picker->addWidget(m_search);
    picker->addWidget(m_pickerList, 1);
    // The list and this label both stretch into the same space; redrawPicker() shows exactly one
    // of them, depending on whether the search leaves any rows.
    picker->addWidget(m_pickerEmpty, 1);
    // Stretch 11 here against 13 for the form divides a wide page into about 46 and 54 percent. A
    // hidden card takes no room in the layout, so the form then gets the full width.
    pageRow->addWidget(m_pickerCard, 11);

    auto* scroll = new QScrollArea(m_page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because QScrollArea::setWidget() takes ownership of it further down.
    auto* formCard = new AppCard;
    auto* form = new QVBoxLayout(formCard);
    form->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
    form->setSpacing(AppSpacing::md);
    auto* header = new QHBoxLayout;
    auto* headerText = new QVBoxLayout;
    m_formTitle = new QLabel(formCard);
    m_formText = new QLabel(formCard);
    m_formText->setWordWrap(true);
    headerText->addWidget(m_formTitle);
    headerText->addWidget(m_formText);
    header->addLayout(headerText, 1);
    m_history = new AppButton(QString(), AppButton::Variant::text, formCard);
    m_history->setObjectName(QStringLiteral("stockAdjustmentHistoryButton"));
    // The click handler calls openHistory without testing it, and calling an empty std::function
    // throws. Hiding the button when there is no such action keeps the user from getting there.
    m_history->setVisible(bool(m_actions.openHistory));
    connect(m_history, &QAbstractButton::clicked, this, [this] { m_actions.openHistory(); });
    header->addWidget(m_history, 0, Qt::AlignTop);
    form->addLayout(header);

    m_directionLabel = sectionLabel(formCard);
    // Segment 0 means stock in and segment 1 stock out. The handler below, redraw() and the labels
    // set in retranslate() all rely on this order. The texts are empty until retranslate() fills
    // them.
    m_direction = new AppSegmentedControl({QString(), QString()}, formCard);
    m_direction->setObjectName(QStringLiteral("stockAdjustmentDirection"));
    m_direction->setSegmentTone(0, AppSegmentedControl::Tone::primary);
    m_direction->setSegmentIcon(0, AppIconKind::add);
    m_direction->setSegmentTone(1, AppSegmentedControl::Tone::error);
    m_direction->setSegmentIcon(1, AppIconKind::remove);
    connect(m_direction, &AppSegmentedControl::currentIndexChanged, m_controller,
            [this](int index) { m_controller->setStockIn(index == 0); });
    form->addWidget(m_directionLabel);
    form->addWidget(m_direction);

    m_productsLabel = sectionLabel(formCard);
    form->addWidget(m_productsLabel);
    auto* selectRow = new QHBoxLayout;
    m_select = new AppButton(QString(), AppButton::Variant::tonal, formCard);
    m_select->setObjectName(QStringLiteral("stockAdjustmentSelect"));
    connect(m_select, &QAbstractButton::clicked, this, [this] { openSelector(); });
    m_clear = new AppButton(QString(), AppButton::Variant::outlined, formCard);
    m_clear->setObjectName(QStringLiteral("stockAdjustmentClear"));
    connect(m_clear, &QAbstractButton::clicked, m_controller, &StockAdjustmentController::clearSelection);
    selectRow->addWidget(m_select);
    selectRow->addWidget(m_clear);
    selectRow->addStretch(1);
    form->addLayout(selectRow);
    m_placeholder = new QLabel(formCard);
    m_placeholder->setObjectName(QStringLiteral("stockAdjustmentPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setMinimumHeight(56);
    form->addWidget(m_placeholder);
    // Stays empty here; redrawSelectedRows() puts one card in it for each selected product that is
    // offered.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(AppSpacing::sm);
    form->addLayout(m_rows);

    m_reasonLabel = sectionLabel(formCard);
    m_reason = new AppComboBox(formCard);
    m_reason->setObjectName(QStringLiteral("stockAdjustmentReason"));
    // QComboBox emits activated only for a choice made by the user, so the refill in
    // redrawReasons() does not come back as a new reason.
    connect(m_reason, &QComboBox::activated, this, [this](int index) {
        const QString code = m_reason->itemData(index).toString();
        // Queued because setReason() leads to redrawReasons(), which clears this combo box while
        // it would still be handling its own signal. The code is read beforehand, as the index may
        // mean another entry by then.
        QMetaObject::invokeMethod(
            this, [this, code] { m_controller->setReason(code); }, Qt::QueuedConnection);
    });
    form->addWidget(m_reasonLabel);
    form->addWidget(m_reason);

    m_noteLabel = sectionLabel(formCard);
    m_note = new AppTextField(QString(), formCard);
    m_note->setObjectName(QStringLiteral("stockAdjustmentNote"));
    // setNote() emits nothing, so typing a note does not redraw the page.
    connect(m_note, &AppTextField::textChanged, m_controller, &StockAdjustmentController::setNote);
    form->addWidget(m_noteLabel);
    form->addWidget(m_note);

    m_submit = new AppButton(QString(), AppButton::Variant::filled, formCard);
    m_submit->setObjectName(QStringLiteral("stockAdjustmentSubmit"));
    connect(m_submit, &QAbstractButton::clicked, this, &StockAdjustmentScreen::submit);
    form->addWidget(m_submit);
    form->addStretch(1);
    scroll->setWidget(formCard);
    pageRow->addWidget(scroll, 13);

    // The signal reports only later changes, so follow() is also called once by hand for the
    // present state. Both it and screenReady() come last because they work on the widgets made
    // above.
    connect(&m_session, &ShellSession::changed, this, &StockAdjustmentScreen::follow);
    follow();
    screenReady();
}

StockAdjustmentScreen::~StockAdjustmentScreen() = default;

// Tells which body is in front by comparing widgets, so it follows whatever redraw() chose last.
// Anything that is not one of the four special bodies counts as the page.
QString StockAdjustmentScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_noBusiness) return QStringLiteral("noBusiness");
    if (current == m_restricted) return QStringLiteral("restricted");
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_errorHolder) return QStringLiteral("error");
    return QStringLiteral("page");
}

void StockAdjustmentScreen::follow() {
    const QString id = m_session.effectiveBusinessId().value_or(QString());
    // The session also reports changes that leave the business alone, such as another staff
    // member; the watch is then kept and only the redraw below runs. That redraw is needed because
    // the permission may have changed.
    if (id != m_businessId || !m_products) {
        m_businessId = id;
        m_controller->setBusinessId(id);
        m_products.reset();
        if (!id.isEmpty())
            m_products =
                m_scope[productsForBusinessProvider].watch(id, [this](const auto&) { takeProducts(); });
        takeProducts();
    }
    redraw();
}

void StockAdjustmentScreen::takeProducts() {
    // A usable list goes to the controller, whose changed signal brings the redraw. Without one
    // the controller hears nothing, so the page is redrawn from here to show loading or the error.
    if (const ProductList* products = m_products ? m_products.value().usableValue() : nullptr)
        m_controller->setProducts(*products);
    else
        redraw();
}

void StockAdjustmentScreen::redraw() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    // The order of the checks decides what is shown: a missing business comes before a missing
    // permission, and both before loading or an error. A user who may not adjust stock therefore
    // never sees the product state.
    if (m_businessId.isEmpty()) {
        m_stack->setCurrentWidget(m_noBusiness);
        return;
    }
    // Nobody signed in is refused as a cashier is: the page stores who moved the stock.
    if (!m_controller->mayAdjust()) {
        m_stack->setCurrentWidget(m_restricted);
        return;
    }
    const AsyncValue<ProductList>& value = m_products.value();
    if (!value.usableValue()) {
        if (const AsyncError* error = value.error()) {
            // The panel is made anew on each redraw in this state, so the former one has to go
            // first or they would pile up.
            clearLayout(m_errorHolder->layout());
            // Retry is tied to the business whose products failed to load, even if m_businessId
            // has changed by the time it is pressed.
            const QString id = m_businessId;
            m_errorHolder->layout()->addWidget(new AppErrorPanel(
                texts.couldNotLoadProducts(error->message),
                [this, id] { m_scope[productsForBusinessProvider].invalidate(id); }, m_errorHolder));
            m_stack->setCurrentWidget(m_errorHolder);
        } else {
            m_stack->setCurrentWidget(m_loading);
        }
        return;
    }
    m_stack->setCurrentWidget(m_page);

    const int count = int(m_controller->selectedIds().size());
    const bool offered = !m_controller->offeredProducts().isEmpty();
    m_pickerCard->setVisible(width() >= kWideLayout);
    m_pickerCount->setText(count > 0 ? texts.itemsSelected(count) : texts.select().toLower());
    m_select->setText(count > 0 ? texts.productsSelected(count) : texts.selectProduct());
    m_select->setEnabled(offered);
    m_clear->setVisible(count > 0);
    {
        // Without the blocker, moving the control would call setStockIn(), which emits changed()
        // and would start another redraw inside this one.
        const QSignalBlocker block(m_direction);
        m_direction->setCurrentIndex(m_controller->stockIn() ? 0 : 1);
    }
    // While the user types, the controller already holds the same text and the field is left
    // alone, since setText() would move the cursor to the end. The texts differ after a stored
    // adjustment, when the controller has emptied its note.
    if (m_note->text() != m_controller->note()) m_note->setText(m_controller->note());
    m_submit->setEnabled(offered && !m_controller->isBusy());
    m_submit->setBusy(m_controller->isBusy());
    const bool stockIn = m_controller->stockIn();
    m_submit->setTone(stockIn ? AppButton::Tone::primary : AppButton::Tone::error);
    // The icon is drawn in a theme colour that depends on the direction, so it is made again here
    // along with the button's tone.
    m_submit->setIcon(appIcon(stockIn ? AppIconKind::add : AppIconKind::remove,
                              stockIn ? appTheme().colors.onPrimary : appTheme().colors.onError));
    // The first two compare signatures and may return without touching their rows; the reasons are
    // filled in again each time.
    redrawPicker();
    redrawSelectedRows();
    redrawReasons();
}

void StockAdjustmentScreen::redrawPicker() {
    const AppLocalizations texts = textsFor(this);
    // The shown rows follow from the offered products and the search alone.
    const QString signature =
        QStringList{texts.localeName(), QString::number(m_controller->offeredRevision()),
                    m_controller->search(), m_controller->selectedIds().join(QLatin1Char(','))}
            .join(QChar(0x1f));
    if (signature == m_pickerSignature) return;
    m_pickerSignature = signature;
    const QList<StockChoice> shown = m_controller->shownProducts();
    m_pickerList->setVisible(!shown.isEmpty());
    m_pickerEmpty->setVisible(shown.isEmpty());
    m_pickRows->setRows(shown);
    // Comes after setRows(), so that row widgets still in place get their ticks from the present
    // selection too.
    syncTicks(m_pickerList, m_controller->selectedIds());
}

void StockAdjustmentScreen::redrawSelectedRows() {
    const AppLocalizations texts = textsFor(this);
    const QList<StockChoice> selected = m_controller->selectedOfferedProducts();
    // Quantities are left out on purpose: if they counted, each typed digit would rebuild the rows
    // and take the focus from the field. The direction is included because it sets the colour of
    // the bar, and name and stock because the row shows them.
    QStringList parts{texts.localeName(),
                      m_controller->stockIn() ? QStringLiteral("in") : QStringLiteral("out")};
    for (const StockChoice& p : selected)
        parts << p.id << p.name << QString::number(p.stockQty);
    // U+001F, a control character not found in ordinary names, keeps neighbouring parts apart;
    // without it "ab" and "c" would read the same as "a" and "bc".
    const QString signature = parts.join(QChar(0x1f));
    // Stands before the early return, so the placeholder is right even when the rows need no
    // rebuilding.
    m_placeholder->setVisible(selected.isEmpty());
    if (signature == m_rowsSignature) return;
    m_rowsSignature = signature;
    clearLayout(m_rows);
    const AppThemeData& theme = appTheme();
    const QColor accent = m_controller->stockIn() ? theme.colors.primary : theme.colors.error;
    for (const StockChoice& p : selected) {
        auto* row = new AppCard;
        row->setObjectName(QStringLiteral("stockAdjustmentRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
        auto* bar = new QWidget(row);
        bar->setFixedWidth(4);
        bar->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(cssColor(accent)));
        line->addWidget(bar);
        auto* text = new QVBoxLayout;
        auto* name = plainLabel(p.name, row);
        styleLabel(name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        auto* current = plainLabel(texts.currentStock(p.stockQty), row);
        styleLabel(current, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
        text->addWidget(name);
        text->addWidget(current);
        line->addLayout(text, 1);
        auto* field = new AppTextField(texts.quantityUnitsLabel(), row);
        field->setObjectName(QStringLiteral("stockAdjustmentQuantityField"));
        field->setFixedWidth(120);
        QLineEdit* quantity = field->lineEdit();
        quantity->setObjectName(QStringLiteral("stockAdjustmentQuantity"));
        quantity->setProperty("productId", p.id);
        quantity->setAlignment(Qt::AlignCenter);
        // Letters, signs and separators cannot be typed. An empty field is allowed, and so are 0
        // and numbers that are too large; those are refused by parseStockQuantity() on submission.
        quantity->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), quantity));
        // A rebuild makes new fields, so what was typed comes back from the controller. It is set
        // before textChanged is connected and is therefore not reported as an edit.
        quantity->setText(m_controller->quantityText(p.id));
        const QString id = p.id;
        connect(quantity, &QLineEdit::textChanged, this,
                [this, id](const QString& t) { m_controller->setQuantityText(id, t); });
        // Enter in any quantity field submits the whole adjustment, not just this row.
        connect(quantity, &QLineEdit::returnPressed, this, &StockAdjustmentScreen::submit);
        line->addWidget(field, 0, Qt::AlignVCenter);
        auto* remove = new AppIconButton(AppIconKind::close, row);
        remove->setObjectName(QStringLiteral("stockAdjustmentRemoveRow"));
        remove->setLabel(texts.remove());
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            // Removing the product rebuilds the rows and with them this button, so it must wait
            // until the click has been handled.
            QMetaObject::invokeMethod(
                this, [this, id] { m_controller->removeSelected(id); }, Qt::QueuedConnection);
        });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
}

void StockAdjustmentScreen::redrawReasons() {
    const AppLocalizations texts = textsFor(this);
    const QSignalBlocker block(m_reason);
    // The options depend on the direction and the labels on the language, so the entries are
    // replaced as a whole. Each keeps its code as item data, which is what the controller gets
    // when the user picks one.
    m_reason->clear();
    for (const QString& code : m_controller->reasonOptions())
        m_reason->addItem(localizedStockAdjustmentReason(texts, code), code);
    m_reason->setPlaceholderText(texts.select());
    // Set last, because adding entries to an empty combo box can make the first one current. With
    // no reason, or one that findData() does not find, the index is -1 and the placeholder shows.
    m_reason->setCurrentIndex(m_controller->reason() ? m_reason->findData(*m_controller->reason()) : -1);
}

AppListView* StockAdjustmentScreen::openSelector() {
    // With nothing offered no sheet opens, and the caller gets a null pointer; otherwise the
    // return value is the list inside the sheet.
    if (m_controller->offeredProducts().isEmpty()) return nullptr;
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("stockAdjustmentSelector"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, AppSpacing::lg);
    auto* header = new QHBoxLayout;
    header->setSpacing(AppSpacing::sm);
    header->addWidget(new AppIconView(
        AppIconKind::inventory, 22, [](const AppThemeData& t) { return t.colors.primary; }, content));
    auto* title = new QLabel(texts.selectProduct(), content);
    styleLabel(title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    header->addWidget(title, 1);
    auto* clear = new AppButton(texts.clear(), AppButton::Variant::text, content);
    clear->setObjectName(QStringLiteral("selectorClear"));
    auto* ok = new AppButton(texts.ok(), AppButton::Variant::filled, content);
    ok->setObjectName(QStringLiteral("selectorOk"));
    header->addWidget(clear);
    header->addWidget(ok);
    column->addLayout(header);
    auto* search = new AppSearchField(content);
    search->setObjectName(QStringLiteral("selectorSearch"));
    search->setPlaceholderText(texts.product() + QStringLiteral("..."));
    column->addWidget(search);
    auto* count = new QLabel(content);
    count->setObjectName(QStringLiteral("selectorCount"));
    count->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    // A label does not paint its palette's Window colour unless this is on, so the tint set below
    // would not be seen.
    count->setAutoFillBackground(true);
    QPalette tint = count->palette();
    tint.setColor(QPalette::Window, theme.colors.primaryContainer);
    count->setPalette(tint);
    styleLabel(count, theme.text(AppTextStyle::labelLarge), theme.colors.onPrimaryContainer);
    column->addWidget(count);

    // The sheet works on its own copy; closing it, whichever way, hands it over.
    auto chosen = std::make_shared<QStringList>(m_controller->selectedIds());
    // A copy as well: the sheet keeps listing the products offered when it opened, even if the
    // controller receives new ones meanwhile.
    const QList<StockChoice> products = m_controller->offeredProducts();
    ProductRows* rows = newProductRows(content);
    auto* list = newPickList(
        rows, [chosen](const QString& id) { return chosen->contains(id); },
        [chosen, clear, count, texts](const QString& id, bool checked) {
            if (checked) {
                if (!chosen->contains(id)) chosen->append(id);
            } else {
                chosen->removeAll(id);
            }
            clear->setVisible(!chosen->isEmpty());
            count->setVisible(!chosen->isEmpty());
            count->setText(texts.productsSelected(int(chosen->size())));
        },
        content);
    list->setObjectName(QStringLiteral("selectorList"));
    column->addWidget(list, 1);
    auto* none = new QLabel(texts.noProductsFound(), content);
    none->setAlignment(Qt::AlignCenter);
    styleLabel(none, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    none->hide();
    column->addWidget(none, 1);

    // Brings everything in the sheet in line with the search text and the chosen ids. It captures
    // by value, because it runs long after openSelector() has returned; the copied pointers still
    // lead to the same widgets and the same chosen list.
    auto fill = [=] {
        const QList<StockChoice> shown = StockAdjustmentController::matching(products, search->text());
        rows->setRows(shown);
        syncTicks(list, *chosen);
        list->setVisible(!shown.isEmpty());
        none->setVisible(shown.isEmpty());
        clear->setVisible(!chosen->isEmpty());
        count->setVisible(!chosen->isEmpty());
        count->setText(texts.productsSelected(int(chosen->size())));
    };
    connect(search, &QLineEdit::textChanged, content, fill);
    connect(clear, &QAbstractButton::clicked, content, [=] {
        // Empties only the sheet's copy, products hidden by the search included. The page keeps
        // its selection until the sheet closes.
        chosen->clear();
        fill();
    });
    fill();
    // The sheet may take the window's height less 48, but never less than 360: a window of 800
    // gives 752, while one of 400 would give 352 and gets 360.
    AppBottomSheet* sheet = AppBottomSheet::open(this, content, std::max(360, window()->height() - 48));
    if (!sheet) return nullptr;
    // OK only dismisses the sheet; the selection is handed over by the closed handler below.
    // replaceSelection() then keeps the quantities of the products that are still chosen.
    connect(ok, &QAbstractButton::clicked, sheet, &AppBottomSheet::dismiss);
    QPointer<StockAdjustmentScreen> self(this);
    connect(sheet, &AppBottomSheet::closed, this, [self, chosen] {
        if (self) self->m_controller->replaceSelection(*chosen);
    });
    search->setFocus();
    return list;
}

void StockAdjustmentScreen::submit() {
    // The button is disabled during a submission, but Enter in a quantity field still arrives
    // here.
    if (m_controller->isBusy()) return;
    // The controller is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, whereas captures live in the lambda object, which is gone after this statement. The
    // QPointer covers a controller destroyed before the coroutine gets to run.
    spawnGuarded([](QPointer<StockAdjustmentController> controller) -> QCoro::Task<void> {
        if (controller) co_await controller->submit();
    }(m_controller));
}

void StockAdjustmentScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // Resizing changes nothing in the controller, so no changed signal would lead to redraw(); the
    // width is therefore tested here as well, against the same limit.
    m_pickerCard->setVisible(width() >= kWideLayout);
}

void StockAdjustmentScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // The controller keeps its own copy of the texts for its notices, which would otherwise stay
    // in the former language.
    m_controller->setTexts(texts);
    m_bar->setTitle(texts.stockAdjustment());
    m_bar->setSubtitle(texts.adjustProductInventory());
    m_noBusiness->set(AppIconKind::storefront, StockNoticePanel::Tone::plain, texts.noBusinessSelected(),
                      texts.selectABusinessToAdjustStock());
    m_restricted->set(AppIconKind::lock, StockNoticePanel::Tone::error, texts.accessRestricted(),
                      texts.noPermissionAdjustStock());
    m_pickerTitle->setText(texts.product());
    m_search->setPlaceholderText(texts.product() + QStringLiteral("..."));
    m_pickerEmpty->setText(texts.noProductsMatchSearch());
    m_formTitle->setText(texts.adjustInventory());
    m_formText->setText(texts.adjustInventoryDescription());
    m_history->setText(texts.viewAdjustmentHistory());
    m_directionLabel->setText(texts.direction());
    // The order must match the segment indexes: adding first, removing second.
    m_direction->setSegments({texts.addStock(), texts.removeStock()});
    m_productsLabel->setText(texts.selectProduct());
    m_clear->setText(texts.clear());
    m_placeholder->setText(texts.selectProduct());
    m_reasonLabel->setText(texts.reason());
    m_noteLabel->setText(texts.noteOptional());
    m_note->setHint(texts.optionalNoteAboutThisAdjustment());
    m_submit->setText(texts.submitAdjustment());
    // A cleared signature matches no built one, as those contain separators, so both parts are
    // built again with the new texts. redraw() then sets the texts that depend on the state, such
    // as the number of selected products and the reasons.
    m_pickerSignature.clear();
    m_rowsSignature.clear();
    redraw();
}

void StockAdjustmentScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_pickerTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_pickerCount, theme.text(AppTextStyle::labelMedium), theme.colors.primary);
    styleLabel(m_pickerEmpty, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_formTitle, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_formText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    for (QLabel* label : {m_directionLabel, m_productsLabel, m_reasonLabel, m_noteLabel})
        styleLabel(label, theme.text(AppTextStyle::labelLarge), theme.colors.primary);
    styleLabel(m_placeholder, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_history->setIcon(appIcon(AppIconKind::history, theme.colors.primary));
    // The selected rows get their colours and fonts when they are built, so a theme change has to
    // force new ones; typed quantities survive this in the controller. redraw() also renews the
    // icon on the submit button.
    m_rowsSignature.clear();
    redraw();
}

} // namespace quorvane

#include "moc_stock_adjustment_screen.cpp"
