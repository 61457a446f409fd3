/*
 * Builds the product form page and moves data between its widgets and the controller. The
 * constructor creates the widgets once, then a new product goes straight to fill(), while an
 * existing one is read by load() first, which ends in fill() or the not-found page. m_flags,
 * m_categoryId and m_imagePath hold what the widgets alone do not, and the sync methods write that
 * state back into them. save() checks the fields, gathers everything into a ProductFormInput and
 * awaits the controller; after a stored product the close action runs. Callbacks and coroutines
 * that can outlast the page hold it by QPointer.
 */
#include "features/products/presentation/product_form_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/local_image_store.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_flow_layout.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/categories/categories_providers.h"
#include "features/categories/presentation/new_category_dialog.h"
#include "features/products/presentation/product_form_controller.h"
#include "features/products/products_providers.h"
#include "features/shell/presentation/shell_session.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/product_image.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace quorvane {

namespace {

// From this page width on, arrange() uses two columns: 719 px still gives one, 720 px gives two.
constexpr int kWideFormWidth = 720;
constexpr int kMaxFormWidth = 1080;

QLabel* formLabel(QWidget* parent, const QString& objectName = {}) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Plain text keeps markup in a message, such as the category error, from being rendered by the
    // label.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A section: its title in small capitals with a rule to the end of the line.
QWidget* section(QWidget* parent, const QString& headerName, QLabel** header = nullptr) {
    // The caller adds its content below the head through block->layout(). That layout is a
    // QVBoxLayout, and buildForm() casts it back to one, so its type must not change.
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    auto* head = new QWidget(block);
    // showSectionHead() finds the head by this name, so title and rule hide together while the
    // block's content stays.
    head->setObjectName(QStringLiteral("sectionHead"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, AppSpacing::sm, 0, 0);
    row->setSpacing(AppSpacing::sm);
    QLabel* title = formLabel(head, headerName);
    // restyle() picks out the section titles by this property; their object names differ.
    title->setProperty("sectionHeader", true);
    auto* rule = new QFrame(head);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setObjectName(QStringLiteral("sectionRule"));
    row->addWidget(title);
    row->addWidget(rule, 1);
    column->addWidget(head);
    if (header) *header = title;
    return block;
}

void showSectionHead(QWidget* block, bool shown) {
    if (auto* head = block->findChild<QWidget*>(QStringLiteral("sectionHead"), Qt::FindDirectChildrenOnly))
        head->setVisible(shown);
}

// Keeps a field's text to what the rule lets through, as the user types or pastes.
void filterField(AppTextField* field, QString (*rule)(const QString&)) {
    QLineEdit* edit = field->lineEdit();
    // textEdited fires for the user's edits and not for setText(), so the correction below does
    // not call this again, and texts set by the code are not filtered. Pasting "12,5" into the
    // price field leaves "12".
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, rule](const QString& text) {
        const QString kept = rule(text);
        // setText() moves the cursor to the end, so it is called only when something was cut.
        if (kept != text) edit->setText(kept);
    });
}

void enterMovesOn(AppTextField* field) {
    QLineEdit* edit = field->lineEdit();
    // Enter moves the focus along instead of saving the form. The Tab reason makes a line edit
    // select its text, as the Tab key would.
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit] {
        if (QWidget* next = edit->nextInFocusChain()) next->setFocus(Qt::TabFocusReason);
    });
}

// A switch in a rounded card with its icon in a tinted square.
QWidget* toggleCard(QWidget* parent, AppIconKind icon, QColor accent, AppSwitchRow* row) {
    auto* card = new AppCard(parent);
    auto* line = new QHBoxLayout(card);
    // The card pads its content already; the row's own padding on top of it
    // left its texts one word a line in the 280 px side column.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(AppSpacing::md);
    auto* tile = new QLabel(card);
    tile->setFixedSize(40, 40);
    QColor tint = accent;
    tint.setAlphaF(0.15);
    // The hex form with alpha is needed to keep the tint see-through: #10B981 at 0.15 becomes
    // #2610b981, as 0.15 of 255 is 38, or 0x26.
    tile->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(tint.name(QColor::HexArgb)));
    auto* glyph = new QHBoxLayout(tile);
    glyph->setContentsMargins(0, 0, 0, 0);
    glyph->addWidget(new AppIconView(
                         icon, 22, [accent](const AppThemeData&) { return accent; }, tile),
                     0, Qt::AlignCenter);
    line->addWidget(tile, 0, Qt::AlignVCenter);
    // The card must stay the row's direct parent: syncFlags() shows and hides the whole card
    // through row->parentWidget().
    row->setParent(card);
    row->layout()->setContentsMargins(0, 0, 0, 0);
    row->layout()->setSpacing(AppSpacing::md);
    line->addWidget(row, 1);
    return card;
}

} // namespace

std::optional<QString> pickProductImageFile(QWidget* parent, ProductImageSource source) {
    // A source that cannot be used throws, while a dismissed dialog returns nothing, so a caller
    // can report the one and stay silent on the other.
    if (source == ProductImageSource::camera)
        throw std::runtime_error("No camera image picker on this platform");
    const QString file = QFileDialog::getOpenFileName(
        parent, textsFor(parent).gallery(), QString(),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif);;All files (*)"));
    if (file.isEmpty()) return std::nullopt;
    return file;
}

ProductFormScreen::ProductFormScreen(AppScope& scope, ShellSession& session, const QString& businessId,
                                     const std::optional<QString>& productId, Actions actions,
                                     QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_businessId(businessId)
    , m_productId(productId)
    , m_actions(std::move(actions))
    , m_flags(ProductFormFlags::forNew(scope.appConfigProvider().flavor == AppFlavor::restaurant)) {
    setObjectName(QStringLiteral("productFormScreen"));
    // The session is captured by reference and asked again at each save, so it must outlive this
    // page. The controller is a child of the page and goes with it.
    m_controller = new ProductFormController({scope[productRepositoryProvider].read(),
                                              scope[categoryRepositoryProvider].read(), scope.clock(),
                                              [&session] { return session.currentStaff(); }, businessId},
                                             textsFor(this), this);
    connect(m_controller, &ProductFormController::notice, this,
            [this](AppSnackKind kind, const QString& message) {
                AppSnackBar::show(this, message, std::nullopt, kind);
            });
    connect(m_controller, &ProductFormController::savingChanged, this, [this](bool saving) {
        m_saveTop->setBusy(saving);
        m_saveBottom->setBusy(saving);
        m_saveBottom->setEnabled(!saving);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new AppTitleBar(QStringLiteral("productForm"), AppTitleBar::Back::shown, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] {
        if (m_actions.close) m_actions.close();
    });
    m_saveTop = new AppButton(QString(), AppButton::Variant::text, m_titleBar);
    m_saveTop->setObjectName(QStringLiteral("productFormSaveTop"));
    connect(m_saveTop, &QAbstractButton::clicked, this, &ProductFormScreen::save);
    m_titleBar->addAction(m_saveTop);
    column->addWidget(m_titleBar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_loading = new QWidget(m_stack);
    auto* busy = new QProgressBar(m_loading);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    (new QVBoxLayout(m_loading))->addWidget(busy, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_notFound = formLabel(m_stack, QStringLiteral("productNotFound"));
    m_notFound->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_notFound);

    m_footer = new QWidget(this);
    m_footerRow = new QHBoxLayout(m_footer);
    m_saveBottom = new AppButton(QString(), AppButton::Variant::filled, m_footer);
    m_saveBottom->setObjectName(QStringLiteral("productFormSave"));
    m_saveBottom->setFixedHeight(54);
    connect(m_saveBottom, &QAbstractButton::clicked, this, &ProductFormScreen::save);
    m_footerRow->addWidget(m_saveBottom);
    column->addWidget(m_footer);

    buildForm();
    // Comes after buildForm(), since the callback fills widgets made there. A call before this
    // assignment is done ends at the guard in syncCategories().
    m_categories =
        scope[categoriesForBusinessProvider].watch(businessId, [this](const auto&) { syncCategories(); });
    screenReady();
    if (!m_productId) {
        fill(std::nullopt);
    } else {
        // Until the product is read there is nothing to save, so the title bar and the footer with
        // their save buttons stay hidden. fill() brings both back.
        m_stack->setCurrentWidget(m_loading);
        m_titleBar->setVisible(false);
        m_footer->setVisible(false);
        spawnGuarded(load());
    }
}

ProductFormScreen::~ProductFormScreen() = default;

bool ProductFormScreen::restaurant() const {
    return m_scope.appConfigProvider().flavor == AppFlavor::restaurant;
}

QCoro::Task<void> ProductFormScreen::load() {
    // The page can be closed while the read is pending; after the await self is checked before a
    // member is used.
    QPointer<ProductFormScreen> self = this;
    std::optional<ProductEntity> product;
    try {
        const auto repository = m_scope[productRepositoryProvider].read();
        product = co_await repository->getById(*m_productId);
    } catch (...) {
        product.reset(); // a failed read shows the same page as a missing product
    }
    if (!self) co_return;
    if (!product) {
        // The back button is needed to leave, so the title bar returns, but without its save
        // button. The footer stays hidden from the constructor on.
        m_titleBar->setVisible(true);
        m_saveTop->setVisible(false);
        m_stack->setCurrentWidget(m_notFound);
        // The title depends on the page shown, so this follows setCurrentWidget().
        retranslate();
        co_return;
    }
    fill(product);
}

// Creates the widgets and their connections; most texts are left to retranslate(). The section
// blocks get m_form as parent but no place in a layout yet: arrange() puts them into the left or
// right column.
void ProductFormScreen::buildForm() {
    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("productFormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The fields take the focus; the area would be a stop with nothing to do.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll = scroll;
    auto* outer = new QWidget(scroll);
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    m_form = new QWidget(outer);
    m_form->setMaximumWidth(kMaxFormWidth);
    // The stretches weigh 0 against the form's 1, so they share only the width left over beyond
    // the form's maximum and keep it centred.
    centre->addStretch(0);
    centre->addWidget(m_form, 1);
    centre->addStretch(0);
    m_columns = new QHBoxLayout(m_form);
    m_columns->setContentsMargins(AppSpacing::xxl, AppSpacing::sm, AppSpacing::xxl, AppSpacing::xxl);
    m_columns->setSpacing(32);
    // A holder of its own lets arrange() hide the whole side column, with its fixed width, on a
    // narrow page.
    m_leftHolder = new QWidget(m_form);
    m_leftHolder->setFixedWidth(280);
    m_left = new QVBoxLayout(m_leftHolder);
    m_left->setContentsMargins(0, 0, 0, 0);
    m_left->setSpacing(AppSpacing::md);
    auto* rightHolder = new QWidget(m_form);
    m_right = new QVBoxLayout(rightHolder);
    m_right->setContentsMargins(0, 0, 0, 0);
    m_right->setSpacing(AppSpacing::md);
    m_columns->addWidget(m_leftHolder, 0, Qt::AlignTop);
    m_columns->addWidget(rightHolder, 1);

    const auto makeField = [](QWidget* parent, const QString& name) {
        auto* field = new AppTextField(QString(), parent);
        field->setObjectName(name);
        return field;
    };

    // The header names given to section() are the keys of the table in retranslate(); a name
    // changed in one place alone leaves that title empty.
    m_basic = section(m_form, QStringLiteral("sectionBasic"));
    m_name = makeField(m_basic, QStringLiteral("productName"));
    enterMovesOn(m_name);
    m_description = makeField(m_basic, QStringLiteral("productDescription"));
    enterMovesOn(m_description);
    m_basic->layout()->addWidget(m_name);
    m_basic->layout()->addWidget(m_description);

    m_switches = section(m_form, QStringLiteral("sectionSwitches"), &m_switchesHeader);
    m_service = new AppSwitchRow(QString(), QString(), m_switches);
    m_service->setObjectName(QStringLiteral("productService"));
    m_track = new AppSwitchRow(QString(), QString(), m_switches);
    m_track->setObjectName(QStringLiteral("productTracksStock"));
    const AppThemeData& theme = appTheme();
    const QColor tertiary = theme.colors.tertiary.isValid() ? theme.colors.tertiary : theme.colors.secondary;
    auto* serviceCard = toggleCard(m_switches, AppIconKind::settings, tertiary, m_service);
    serviceCard->setObjectName(QStringLiteral("productServiceCard"));
    auto* trackCard = toggleCard(m_switches, AppIconKind::inventory, QColor(0xF5, 0x9E, 0x0B), m_track);
    trackCard->setObjectName(QStringLiteral("productTracksStockCard"));
    m_switches->layout()->addWidget(serviceCard);
    m_switches->layout()->addWidget(trackCard);

    m_pricing = section(m_form, QStringLiteral("sectionPricing"));
    auto* pricingRow = new QHBoxLayout;
    pricingRow->setSpacing(AppSpacing::md);
    m_price = makeField(m_pricing, QStringLiteral("productPrice"));
    m_price->setHint(QStringLiteral("0.00"));
    m_price->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    filterField(m_price, &decimalPrefix);
    enterMovesOn(m_price);
    m_cost = makeField(m_pricing, QStringLiteral("productCost"));
    m_cost->setHint(QStringLiteral("0.00"));
    m_cost->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    filterField(m_cost, &decimalPrefix);
    pricingRow->addWidget(m_price, 1, Qt::AlignTop);
    pricingRow->addWidget(m_cost, 1, Qt::AlignTop);
    // QLayout offers no addLayout(), hence the cast to what section() created.
    static_cast<QVBoxLayout*>(m_pricing->layout())->addLayout(pricingRow);

    m_stockBlock = section(m_form, QStringLiteral("sectionInventory"));
    m_stock = makeField(m_stockBlock, QStringLiteral("productStock"));
    m_stock->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    filterField(m_stock, &digitsOnly);
    m_stockBlock->layout()->addWidget(m_stock);

    m_organization = section(m_form, QStringLiteral("sectionOrganization"));
    auto* categoryRow = new QHBoxLayout;
    categoryRow->setSpacing(AppSpacing::sm);
    m_category = new AppComboBox;
    m_category->setObjectName(QStringLiteral("productCategory"));
    m_category->setBare(true);
    m_categoryFrame = new AppFieldFrame(m_category, true, m_organization);
    m_categoryFrame->setObjectName(QStringLiteral("productCategoryField"));
    m_categoryFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    m_categoryLoading = new QProgressBar(m_organization);
    m_categoryLoading->setRange(0, 0);
    m_categoryLoading->setTextVisible(false);
    m_categoryLoading->setFixedHeight(4);
    m_categoryError = formLabel(m_organization, QStringLiteral("productCategoryError"));
    m_categoryError->setWordWrap(true);
    // Field, busy bar and error share one place in the row; syncCategories() shows one of the
    // three.
    categoryRow->addWidget(m_categoryFrame, 1);
    categoryRow->addWidget(m_categoryLoading, 1);
    categoryRow->addWidget(m_categoryError, 1);
    m_newCategory = new AppIconButton(AppIconKind::add, m_organization);
    m_newCategory->setObjectName(QStringLiteral("productNewCategory"));
    connect(m_newCategory, &QAbstractButton::clicked, this, [this] {
        QPointer<ProductFormScreen> self = this;
        showNewCategoryDialog(m_scope, m_businessId, this, [self](const std::optional<QString>& id) {
            if (!self || !id) return;
            // The id is kept before the list is refreshed. If the list does not hold the new
            // category yet, the next update of m_categories runs syncCategories() again and
            // selects it then.
            self->m_categoryId = id;
            self->syncCategories();
        });
    });
    categoryRow->addWidget(m_newCategory);
    // activated is emitted for the user's choice and not for setCurrentIndex(), so refilling the
    // list leaves m_categoryId alone.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        // The first entry, no category, is added without data, so its null id clears the choice.
        const QVariant id = m_category->itemData(index);
        m_categoryId = id.isNull() ? std::nullopt : std::optional<QString>(id.toString());
    });
    auto* codes = new QHBoxLayout;
    codes->setSpacing(AppSpacing::md);
    m_sku = makeField(m_organization, QStringLiteral("productSku"));
    m_sku->setHint(QStringLiteral("SKU-001"));
    enterMovesOn(m_sku);
    m_barcode = makeField(m_organization, QStringLiteral("productBarcode"));
    m_scan = new AppIconButton(AppIconKind::barcodeScanner, m_organization);
    m_scan->setObjectName(QStringLiteral("productScanBarcode"));
    m_scan->setEnabled(bool(m_actions.scanBarcode));
    connect(m_scan, &QAbstractButton::clicked, this, &ProductFormScreen::scanBarcode);
    auto* barcodeRow = new QHBoxLayout;
    barcodeRow->setSpacing(AppSpacing::xs);
    barcodeRow->addWidget(m_barcode, 1, Qt::AlignTop);
    barcodeRow->addWidget(m_scan, 0, Qt::AlignTop);
    codes->addWidget(m_sku, 1, Qt::AlignTop);
    codes->addLayout(barcodeRow, 1);
    auto* organizationColumn = static_cast<QVBoxLayout*>(m_organization->layout());
    organizationColumn->addLayout(categoryRow);
    organizationColumn->addLayout(codes);

    m_imageBlock = section(m_form, QStringLiteral("sectionImage"), &m_imageHeader);
    auto* card = new AppCard(m_imageBlock);
    card->setObjectName(QStringLiteral("productImageCard"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    // Page 0 is the placeholder for good; syncImage() adds a preview as page 1 and removes it
    // again.
    m_imageArea = new QStackedWidget(card);
    m_imageArea->setFixedHeight(180);
    auto* placeholder = new QWidget(m_imageArea);
    auto* placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(new AppIconView(
                                     AppIconKind::image, 56,
                                     [](const AppThemeData& t) { return t.colors.onSurfaceVariant; },
                                     placeholder),
                                 0, Qt::AlignHCenter);
    m_noImage = formLabel(placeholder, QStringLiteral("productNoImage"));
    m_noImage->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(m_noImage);
    placeholderColumn->addStretch(1);
    m_imageArea->addWidget(placeholder);
    cardColumn->addWidget(m_imageArea);
    m_imageBusy = new QProgressBar(card);
    m_imageBusy->setRange(0, 0);
    m_imageBusy->setTextVisible(false);
    m_imageBusy->setFixedSize(120, 4);
    cardColumn->addWidget(m_imageBusy, 0, Qt::AlignHCenter);
    m_imageButtons = new QWidget(card);
    // With Remove beside them the buttons need more than the side column's width.
    auto* buttons = new AppFlowLayout(m_imageButtons, AppSpacing::sm);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_gallery = new AppButton(QString(), AppButton::Variant::outlined, m_imageButtons);
    m_gallery->setObjectName(QStringLiteral("productPickGallery"));
    m_camera = new AppButton(QString(), AppButton::Variant::outlined, m_imageButtons);
    m_camera->setObjectName(QStringLiteral("productPickCamera"));
    m_removeImage = new AppButton(QString(), AppButton::Variant::text, m_imageButtons);
    m_removeImage->setObjectName(QStringLiteral("productRemoveImage"));
    for (AppButton* button : {m_gallery, m_camera})
        button->setEnabled(bool(m_actions.pickImage));
    connect(m_gallery, &QAbstractButton::clicked, this,
            [this] { spawnGuarded(pickImage(ProductImageSource::gallery)); });
    connect(m_camera, &QAbstractButton::clicked, this,
            [this] { spawnGuarded(pickImage(ProductImageSource::camera)); });
    // Clears the form's choice only. The stored product keeps its image until a save writes the
    // change.
    connect(m_removeImage, &QAbstractButton::clicked, this, [this] {
        m_imagePath.reset();
        syncImage();
    });
    buttons->addWidget(m_gallery);
    buttons->addWidget(m_camera);
    buttons->addWidget(m_removeImage);
    cardColumn->addWidget(m_imageButtons);
    m_imageBlock->layout()->addWidget(card);

    m_visibility = section(m_form, QStringLiteral("sectionVisibility"));
    m_available = new AppSwitchRow(QString(), QString(), m_visibility);
    m_available->setObjectName(QStringLiteral("productAvailable"));
    m_visibility->layout()->addWidget(
        toggleCard(m_visibility, AppIconKind::storefront, QColor(0x10, 0xB9, 0x81), m_available));

    scroll->setWidget(outer);
    m_stack->addWidget(scroll);
    // The foot button was made before the fields; Tab reaches it after them.
    setTabOrder(m_available->switchButton(), m_saveBottom);

    // The typed quantity goes into m_flags first, because syncFlags() writes m_flags.stockText
    // back over the field. With 7 typed, switching service on turns it into 0 and hides the stock
    // block; switching it off shows the tracking switch again, still off.
    connect(m_service, &AppSwitchRow::toggled, this, [this](bool on) {
        m_flags.stockText = m_stock->text();
        m_flags.setService(on);
        syncFlags();
    });
    connect(m_track, &AppSwitchRow::toggled, this, [this](bool on) {
        m_flags.stockText = m_stock->text();
        m_flags.setTracksStock(on);
        syncFlags();
    });
    connect(m_available, &AppSwitchRow::toggled, this, [this](bool on) { m_flags.isAvailable = on; });
}

void ProductFormScreen::fill(const std::optional<ProductEntity>& product) {
    m_product = product;
    m_flags =
        product ? ProductFormFlags::forEdit(*product, restaurant()) : ProductFormFlags::forNew(restaurant());
    if (product) {
        m_name->setText(product->name);
        m_description->setText(product->description.value_or(QString()));
        m_price->setText(productFormAmount(product->price));
        m_cost->setText(productFormAmount(product->costPrice));
        m_sku->setText(product->sku.value_or(QString()));
        m_barcode->setText(product->barcode.value_or(QString()));
        m_categoryId = product->categoryId;
        const QString image = product->image.value_or(QString()).trimmed();
        // A blank stored path counts as no image, so the placeholder is shown and Remove stays
        // hidden.
        m_imagePath = image.isEmpty() ? std::nullopt : std::optional<QString>(image);
        // The stored quantity moves only through stock adjustments.
        m_stock->lineEdit()->addAction(appIcon(AppIconKind::lock, appTheme().colors.onSurfaceVariant),
                                       QLineEdit::TrailingPosition);
    }
    // Lets save() go ahead and resizeEvent() rearrange; both hold back until the fields are
    // filled.
    m_filled = true;
    m_stack->setCurrentWidget(m_scroll);
    m_titleBar->setVisible(true);
    m_footer->setVisible(true);
    retranslate();
    syncFlags();
    syncImage();
    syncCategories();
    // resizeEvent() skipped the sizes that came earlier, so the first arrangement is made here.
    arrange();
}

// Places the section blocks anew for the current page width. Both columns are emptied first, then
// filled in the order for one or two columns; the widgets themselves, with what the user typed,
// are reused.
void ProductFormScreen::arrange() {
    if (!m_form) return;
    const bool wide = width() >= kWideFormWidth;
    const QList<QWidget*> blocks{m_basic,        m_switches,   m_pricing,   m_stockBlock,
                                 m_organization, m_imageBlock, m_visibility};
    // takeAt() hands over the layout item, which must be deleted here. The block inside is not
    // owned by the item, so it survives; the old end stretch goes with its item.
    for (QVBoxLayout* layout : {m_left, m_right})
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
    if (wide) {
        for (QWidget* block : {m_imageBlock, m_switches, m_visibility})
            m_left->addWidget(block);
        m_left->addStretch(1);
        for (QWidget* block : {m_basic, m_pricing, m_stockBlock, m_organization})
            m_right->addWidget(block);
    } else {
        for (QWidget* block : blocks)
            m_right->addWidget(block);
    }
    // The stretch takes the spare height, so the blocks stay at the top.
    m_right->addStretch(1);
    m_leftHolder->setVisible(wide);
    showSectionHead(m_imageBlock, !wide);
    showSectionHead(m_switches, wide);
    m_wide = wide;
    // The foot button sits at the end of the form's area when there is room.
    const int side =
        wide ? std::max(AppSpacing::xxl, (width() - kMaxFormWidth) / 2 + AppSpacing::xxl) : AppSpacing::lg;
    // On a 1200 px page the side is (1200 - 1080) / 2 = 60 plus xxl, the form's own offset and
    // inner margin. On a 900 px page the first term is -90, so the lower limit xxl applies.
    m_footerRow->setContentsMargins(side, AppSpacing::sm, side, AppSpacing::lg);
    if (wide) {
        m_saveBottom->setFixedWidth(260);
        m_saveBottom->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // setFixedWidth() sets both the minimum and the maximum width, so both are released before
        // the button may fill the row.
        m_saveBottom->setMinimumWidth(0);
        m_saveBottom->setMaximumWidth(QWIDGETSIZE_MAX);
        m_saveBottom->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Wide: at its own width at the trailing end; narrow: the whole row.
    m_footerRow->setAlignment(m_saveBottom, wide ? Qt::AlignTrailing | Qt::AlignVCenter : Qt::Alignment());
}

void ProductFormScreen::syncFlags() {
    // setChecked() would emit toggled and re-enter the handlers from buildForm(), two of which
    // call this method, so the switches are silent while they are set.
    const QSignalBlocker a(m_service);
    const QSignalBlocker b(m_track);
    const QSignalBlocker c(m_available);
    m_service->setChecked(m_flags.isService);
    m_track->setChecked(m_flags.tracksStock);
    m_available->setChecked(m_flags.isAvailable);
    // parentWidget() is the card from toggleCard(), so icon and frame vanish with the switch.
    m_service->parentWidget()->setVisible(!restaurant());
    m_track->parentWidget()->setVisible(!m_flags.isService);
    m_stock->setText(m_flags.stockText);
    m_stockBlock->setVisible(m_flags.tracksStock && !m_flags.isService);
    // For an existing product the field only displays the quantity; save() skips its check then.
    m_stock->lineEdit()->setReadOnly(editing());
    m_stock->setEnabled(!editing());
}

void ProductFormScreen::syncImage() {
    // removeWidget() takes the page out of the stack without deleting it, so the old preview is
    // deleted by hand, once control is back in the event loop.
    while (m_imageArea->count() > 1) {
        QWidget* old = m_imageArea->widget(1);
        m_imageArea->removeWidget(old);
        old->deleteLater();
    }
    if (m_imagePath && !m_imagePath->isEmpty()) {
        m_imageArea->addWidget(productImagePreview(m_imagePath, 180, m_imageArea));
        m_imageArea->setCurrentIndex(1);
    } else {
        m_imageArea->setCurrentIndex(0);
    }
    m_removeImage->setVisible(bool(m_imagePath));
    // While a pick runs the bar replaces the buttons, and a failed, dismissed or finished pick
    // brings them back through another call.
    m_imageBusy->setVisible(m_pickingImage);
    m_imageButtons->setVisible(!m_pickingImage);
}

void ProductFormScreen::syncCategories() {
    if (!m_category || !m_categories) return;
    const AppLocalizations texts = textsFor(this);
    const auto& value = m_categories.value();
    const auto* list = value.usableValue();
    // An error counts only without a usable list and with no load running, so a list at hand wins
    // over a failed refresh and a retry shows the busy bar.
    const bool failed = !list && value.hasError() && !value.isLoading();
    m_categoryFrame->setVisible(list != nullptr);
    m_categoryLoading->setVisible(!list && !failed);
    m_categoryError->setVisible(failed);
    if (failed) m_categoryError->setText(texts.categoriesError(value.error()->message));
    if (!list) return;
    const QSignalBlocker blocker(m_category);
    m_category->clear();
    m_category->addItem(texts.noCategory());
    int selected = 0;
    for (const CategoryEntity& category : *list) {
        m_category->addItem(category.name, category.id);
        // count() - 1 is the entry just added: with entry 0 for no category, the second category
        // is 2. A chosen id missing from the list shows entry 0 but stays in m_categoryId, so a
        // later list can still select it.
        if (m_categoryId == category.id) selected = m_category->count() - 1;
    }
    m_category->setCurrentIndex(selected);
}

void ProductFormScreen::scanBarcode() {
    if (!m_actions.scanBarcode) return;
    QPointer<ProductFormScreen> self = this;
    // The scanner may answer after the page is gone, hence the QPointer. No code means the field
    // keeps its text.
    m_actions.scanBarcode(this, [self](const std::optional<QString>& code) {
        if (!self || !code) return;
        self->m_barcode->setText(capScannedBarcode(*code));
    });
}

QCoro::Task<void> ProductFormScreen::pickImage(ProductImageSource source) {
    if (!m_actions.pickImage || m_pickingImage) co_return;
    QPointer<ProductFormScreen> self = this;
    // Set before the picker opens, because a file dialog runs its own event loop in which a second
    // click could arrive.
    m_pickingImage = true;
    syncImage();
    std::optional<QString> stored;
    try {
        const std::optional<QString> file = m_actions.pickImage(this, source);
        // The page can be destroyed inside that event loop, so even this plain call is followed by
        // a check.
        if (!self) co_return;
        // A dismissed picker is no failure: the current image stays and no message appears.
        if (!file) {
            m_pickingImage = false;
            syncImage();
            co_return;
        }
        // Decoding a photo takes long enough to freeze the page.
        QFuture<std::optional<QString>> storing =
            QtConcurrent::run([path = *file]() -> std::optional<QString> {
                // Runs on a worker thread and gets a copy of the path, so it touches neither the
                // page nor its members. An empty result means the file was not stored and becomes
                // nullopt.
                const QString stored = persistProductImage(path);
                if (stored.isEmpty()) return std::nullopt;
                return stored;
            });
        stored = co_await storing;
    } catch (...) {
        // A picker that fails (no camera here, an unreadable file) is told
        // on the page like a file that could not be stored.
        qWarning().noquote() << "Image pick failed:" << errorText(std::current_exception());
        stored.reset();
    }
    if (!self) co_return;
    m_pickingImage = false;
    if (!stored) {
        AppSnackBar::error(this, textsFor(this).couldNotSaveImage());
        syncImage();
        co_return;
    }
    // An earlier pick of this page that nothing stored is replaced for good.
    if (m_imagePath && m_pickedHere.contains(*m_imagePath)) {
        // Only paths in m_pickedHere are deleted. The image an existing product came with is not
        // put there, so it is still on disk if the user leaves without saving.
        if (const auto file = LocalAssetPaths::resolveToAbsolutePathNow(*m_imagePath)) QFile::remove(*file);
        m_pickedHere.removeAll(*m_imagePath);
    }
    m_imagePath = stored;
    m_pickedHere << *stored;
    syncImage();
}

void ProductFormScreen::save() {
    if (m_controller->isSaving() || !m_filled) return;
    const AppLocalizations texts = textsFor(this);
    m_flags.stockText = m_stock->text();
    // All four fields are checked before the return, so the user sees their errors at once; an
    // empty text clears an earlier one.
    m_name->setErrorText(m_name->text().trimmed().isEmpty() ? texts.required() : QString());
    m_price->setErrorText(priceError(m_price->text(), texts));
    m_cost->setErrorText(costError(m_cost->text(), texts));
    // A hidden stock field, or one that only displays the quantity, must not block the save with
    // an error nobody can correct.
    const bool stockShown = m_flags.storedTracksStock() && !editing();
    m_stock->setErrorText(stockShown ? stockError(m_stock->text(), m_flags.isService, texts) : QString());
    if (m_name->hasError() || m_price->hasError() || m_cost->hasError() || m_stock->hasError()) return;

    // The values are matched by position, and the first six are all QString, so their order must
    // follow ProductFormInput; a swap would still compile.
    ProductFormInput input{m_name->text(), m_description->text(), m_price->text(),
                           m_cost->text(), m_sku->text(),         m_barcode->text(),
                           m_categoryId,   m_imagePath,           m_flags};
    QPointer<ProductFormScreen> self = this;
    // The lambda must capture nothing: captures would die with the lambda object at the end of
    // this statement, while parameters are moved or copied into the coroutine and live as long as
    // it does.
    spawnGuarded([](QPointer<ProductFormScreen> self, ProductFormController* controller,
                    ProductFormInput input, std::optional<ProductEntity> existing) -> QCoro::Task<void> {
        const bool stored = co_await controller->save(std::move(input), std::move(existing));
        if (!self || !stored) co_return;
        // The product now refers to this file, so a later pick must not delete it.
        if (self->m_imagePath) self->m_pickedHere.removeAll(*self->m_imagePath);
        // Last, because closing may destroy the page.
        if (self->m_actions.close) self->m_actions.close();
    }(self, m_controller, std::move(input), m_product));
}

// The page name also steers the title in retranslate(), so "notFound" must stay the same in both.
QString ProductFormScreen::bodyName() const {
    QWidget* current = m_stack->currentWidget();
    if (current == m_loading) return QStringLiteral("loading");
    if (current == m_notFound) return QStringLiteral("notFound");
    return QStringLiteral("form");
}

QString ProductFormScreen::title() const {
    return m_titleBar->title();
}

AppTextField* ProductFormScreen::field(const QString& objectName) const {
    return findChild<AppTextField*>(objectName);
}

void ProductFormScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    const bool menu = restaurant();
    const bool edit = editing();
    // The controller writes its own notices and needs the same language as the page.
    m_controller->setTexts(texts);
    // A product that was not found gets the neutral title, since there is nothing to edit.
    if (bodyName() == QStringLiteral("notFound"))
        m_titleBar->setTitle(menu ? texts.restaurantItem() : texts.product());
    else
        m_titleBar->setTitle(edit ? (menu ? texts.editRestaurantItem() : texts.editProduct())
                                  : (menu ? texts.addRestaurantItem() : texts.addProduct()));
    m_notFound->setText(texts.productNotFound());
    m_saveTop->setText(edit ? texts.save() : texts.add());
    m_saveBottom->setText(edit ? texts.saveChanges()
                               : (menu ? texts.addRestaurantItem() : texts.addProduct()));
    // For a restaurant the service switch is hidden and tracking is the one left, so that section
    // is headed inventory instead of type.
    const std::pair<const char*, QString> headers[] = {
        {"sectionBasic", texts.basicInformation()},
        {"sectionSwitches", menu ? texts.inventory() : texts.type()},
        {"sectionPricing", texts.pricing()},
        {"sectionInventory", texts.inventory()},
        {"sectionOrganization", texts.organization()},
        {"sectionImage", texts.productImage()},
        {"sectionVisibility", texts.visibility()},
    };
    for (const auto& [name, text] : headers)
        if (auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(name)))
            label->setText(text.toUpper());
    m_name->setLabel(texts.name());
    m_name->setHint(texts.eGEspressoTShirt());
    m_description->setLabel(texts.description());
    m_description->setHint(texts.optionalShortDescription());
    m_price->setLabel(texts.productPriceLabel());
    m_cost->setLabel(texts.costPrice());
    m_cost->setHelperText(texts.forProfitTracking());
    m_stock->setLabel(texts.stockQuantity());
    m_stock->setHelperText(edit ? texts.useStockAdjustmentToChangeInventory()
                                : texts.savedAsOpeningStockAdjustment());
    m_sku->setLabel(texts.sku());
    m_barcode->setLabel(texts.barcode());
    m_scan->setLabel(texts.scanWithCamera());
    m_categoryFrame->setLabel(texts.productCategoryLabel());
    m_newCategory->setLabel(texts.newCategory());
    m_gallery->setText(texts.gallery());
    m_camera->setText(texts.camera());
    m_removeImage->setText(texts.remove());
    m_noImage->setText(texts.noImage());
    m_service->setTexts(texts.serviceProduct(), texts.servicesDoNotTrackStockQuantity());
    m_track->setTexts(texts.trackStockQuantity(), menu ? texts.restaurantTrackStockQuantityDescription()
                                                       : texts.trackStockQuantityDescription());
    m_available->setTexts(texts.availableOnPos(), texts.whenOffThisProductIsHiddenFromTheRegister());
    // The no-category entry and the error text are translated only when the list is rebuilt.
    syncCategories();
}

void ProductFormScreen::restyle() {
    const AppThemeData& theme = appTheme();
    for (QLabel* header : m_form->findChildren<QLabel*>()) {
        // Skips the other labels in the form, among them icon tiles and the category error, which
        // are QLabel too.
        if (!header->property("sectionHeader").toBool()) continue;
        QFont font = theme.text(AppTextStyle::labelMedium).font();
        font.setBold(true);
        styleLabel(header, theme.text(AppTextStyle::labelMedium), theme.colors.primary);
        header->setFont(font);
    }
    // QLabel is a QFrame as well, so the search needs the name to find just the rules.
    for (QFrame* rule : m_form->findChildren<QFrame*>(QStringLiteral("sectionRule")))
        rule->setStyleSheet(QStringLiteral("color:%1;").arg(theme.colors.outlineVariant.name()));
    styleLabel(m_categoryError, theme.text(AppTextStyle::bodySmall), theme.colors.error);
    styleLabel(m_noImage, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_notFound, theme.text(AppTextStyle::bodyLarge), theme.colors.onSurface);
    m_removeImage->setStyleSheet(QStringLiteral("color:%1;").arg(theme.colors.error.name()));
    m_saveBottom->setIcon(
        appIcon(editing() ? AppIconKind::check : AppIconKind::add, theme.filledButton.foreground));
    QFont bold = m_saveTop->font();
    bold.setBold(true);
    m_saveTop->setFont(bold);
}

void ProductFormScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // Rearranging is done only when the width crosses the limit: 700 to 710 px leaves the layout,
    // 710 to 730 px rebuilds it with two columns.
    if (m_filled && (width() >= kWideFormWidth) != m_wide) arrange();
}

} // namespace quorvane

#include "moc_product_form_screen.cpp"
