/*
 * Lays out the camera sale page and redraws it from the controller's state. Detections go from the
 * scanner straight to the controller; its signals come back to switch between spinner, error and
 * content, to rebuild the cart and to show messages. Cart lines and totals are thrown away and
 * built anew on each change, so they hold no state of their own. The window's width chooses
 * between two columns and one. The checkout button runs the action given at construction, one run
 * at a time.
 */
#include "features/sales/presentation/barcode_scan_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/preference_providers.h"
#include "core/state/app_scope.h"
#include "core/utils/money_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/products/products_providers.h"
#include "features/sales/presentation/cart_panel.h"
#include "features/sales/presentation/sale_completion.h"
#include "features/sales/sales_providers.h"
#include "l10n/widget_texts.h"
#include "platform/platform_registry.h"
#include "shared/widgets/camera_scanner_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

namespace quorvane {

namespace {

// Plain text is forced so that a product name containing angle brackets is shown as typed instead
// of being read as rich text.
QLabel* scanLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Deletion is deferred because a rebuild can start from a click on a button inside the very widget
// being discarded, which must survive until its signal returns. Hiding and detaching it at once
// keeps it off the page and out of later child searches.
void discardWidget(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// takeAt hands over ownership of each item. Nested rows are emptied first, since deleting a layout
// or a widget item does not delete the widgets it placed. For a nested layout the item is the
// layout itself, so the one delete covers it; spacers have no widget, which discardWidget accepts.
void discardLayoutItems(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout()) discardLayoutItems(inner);
        discardWidget(item->widget());
        delete item;
    }
}

// The cart's card on wide windows; on narrow ones its content stands on the page.
class CartCard : public AppCard {
public:
    using AppCard::AppCard;
    void setFramed(bool framed) {
        m_framed = framed;
        update();
    }

protected:
    // Without the frame only the card's own painting is skipped; its child widgets still draw
    // themselves.
    void paintEvent(QPaintEvent* event) override {
        if (m_framed) AppCard::paintEvent(event);
    }

private:
    bool m_framed = true;
};

// The round badge behind the empty cart's scanner icon.
class ScannerBadge : public QWidget {
public:
    explicit ScannerBadge(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.primaryContainer);
        p.drawEllipse(rect());
        // An inset of 20 on each side of the 72 pixel circle leaves a 32 pixel icon.
        paintAppIcon(p, QRectF(rect()).adjusted(20, 20, -20, -20), AppIconKind::barcodeScanner,
                     theme.colors.onPrimaryContainer);
    }
};

AppIconButton* smallQtyButton(AppIconKind kind, bool filled, const QString& name, QWidget* parent) {
    auto* button = new AppIconButton(kind, parent);
    button->setObjectName(name);
    button->setFixedSize(34, 34);
    // The button gets a function of the theme, not a fixed colour. The flag is captured by value
    // because the function outlives this call.
    button->setColor([filled](const AppThemeData& t) {
        return filled ? t.colors.primary : t.colors.onSecondaryContainer;
    });
    return button;
}

} // namespace

// The business is copied into m_business and then moved into the controller, so m_business must be
// declared before m_controller. The rest builds the widgets once; their texts, colours and
// arrangement are set by retranslate, restyle and syncLayout.
BarcodeScanScreen::BarcodeScanScreen(BarcodeScanController::Sources sources, BusinessEntity business,
                                     Actions actions, QWidget* parent)
    : AppScreen(parent)
    , m_business(business)
    , m_actions(std::move(actions))
    , m_scanner(PlatformRegistry::instance().cameraScanner().createController())
    , m_controller(new BarcodeScanController(sources, std::move(business), textsFor(parent), this)) {
    setObjectName(QStringLiteral("barcodeScanScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleBar = new AppTitleBar(QStringLiteral("barcodeScan"),
                                 m_actions.back ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, [this] {
        if (m_actions.back) m_actions.back();
    });
    m_torch = new AppIconButton(AppIconKind::flashOff);
    m_torch->setObjectName(QStringLiteral("barcodeScanTorch"));
    connect(m_torch, &QAbstractButton::clicked, this, [this] { m_scanner->toggleTorch(); });
    m_titleBar->addAction(m_torch);
    column->addWidget(m_titleBar);

    auto* stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    column->addWidget(stackHost, 1);

    m_loading = new QWidget(stackHost);
    m_loading->setObjectName(QStringLiteral("barcodeScanLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* progress = new QProgressBar(m_loading);
    // Equal bounds of 0 turn the bar into a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_errorHost = new QWidget(stackHost);
    // Left empty here: syncBody puts a fresh error panel into this layout when it is needed.
    new QVBoxLayout(m_errorHost);
    m_stack->addWidget(m_errorHost);

    m_content = new QWidget(stackHost);
    m_content->setObjectName(QStringLiteral("barcodeScanContent"));
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, m_content);
    m_columns->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
    m_columns->setSpacing(AppSpacing::lg);

    auto* left = new QWidget(m_content);
    left->setObjectName(QStringLiteral("barcodeScanCameraColumn"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(AppSpacing::md);
    m_camera = new CameraScannerView(m_scanner.get(), left);
    m_camera->setCornerRadius(16);
    leftLayout->addWidget(m_camera);
    auto* hintCard = new AppCard(left);
    m_hintCard = hintCard;
    m_hintCard->setObjectName(QStringLiteral("barcodeScanHint"));
    auto* hintRow = new QHBoxLayout(m_hintCard);
    hintRow->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    hintRow->addWidget(new AppIconView(
        AppIconKind::barcodeScanner, 24, [](const AppThemeData& t) { return t.colors.primary; }, m_hintCard));
    m_hintText = scanLabel(QStringLiteral("barcodeScanHintText"), m_hintCard);
    hintRow->addWidget(m_hintText, 1);
    leftLayout->addWidget(m_hintCard);
    leftLayout->addStretch(1);
    // The camera column must be added first and the cart second, because syncLayout sets their
    // stretch by index 0 and 1.
    m_columns->addWidget(left, 11);

    auto* card = new CartCard(m_content);
    m_cartCard = card;
    m_cartCard->setObjectName(QStringLiteral("barcodeCart"));
    auto* cartLayout = new QVBoxLayout(m_cartCard);
    cartLayout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
    cartLayout->setSpacing(AppSpacing::md);
    m_cartHeader = new QWidget(m_cartCard);
    auto* header = new QHBoxLayout(m_cartHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new AppIconView(
        AppIconKind::shoppingBag, 22, [](const AppThemeData& t) { return t.colors.primary; }, m_cartHeader));
    m_cartCaption = scanLabel(QStringLiteral("barcodeCartCaption"), m_cartHeader);
    header->addWidget(m_cartCaption, 1);
    m_cartBadge = scanLabel(QStringLiteral("barcodeCartCount"), m_cartHeader);
    header->addWidget(m_cartBadge);
    cartLayout->addWidget(m_cartHeader);

    m_scroll = new QScrollArea(m_cartCard);
    m_scroll->setObjectName(QStringLiteral("barcodeCartLines"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lines = new QWidget;
    m_linesLayout = new QVBoxLayout(lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(AppSpacing::sm);
    m_scroll->setWidget(lines);
    // The filter lets eventFilter see when the list becomes visible, so that a postponed scroll
    // can run then.
    m_scroll->installEventFilter(this);
    cartLayout->addWidget(m_scroll, 1);

    m_empty = new QWidget(m_cartCard);
    m_empty->setObjectName(QStringLiteral("barcodeCartEmpty"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new ScannerBadge(m_empty), 0, Qt::AlignHCenter);
    m_emptyTitle = scanLabel(QStringLiteral("barcodeCartEmptyTitle"), m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyTitle);
    m_emptyText = scanLabel(QStringLiteral("barcodeCartEmptyText"), m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyLayout->addWidget(m_emptyText);
    emptyLayout->addStretch();
    // The list and this empty view both stretch to fill the card; rebuildCart shows only one of
    // them at a time.
    cartLayout->addWidget(m_empty, 1);

    m_totals = new QWidget(m_cartCard);
    m_totals->setObjectName(QStringLiteral("barcodeCartTotals"));
    m_totalsLayout = new QVBoxLayout(m_totals);
    m_totalsLayout->setContentsMargins(0, 0, 0, 0);
    m_totalsLayout->setSpacing(AppSpacing::xs);
    cartLayout->addWidget(m_totals);

    m_checkout = new AppButton(QString(), AppButton::Variant::filled, m_cartCard);
    m_checkout->setObjectName(QStringLiteral("barcodeScanCheckout"));
    m_checkout->setMinimumHeight(52);
    connect(m_checkout, &QAbstractButton::clicked, this, [this] { spawnGuarded(openCheckout()); });
    cartLayout->addWidget(m_checkout);
    m_columns->addWidget(m_cartCard, 12);
    m_stack->addWidget(m_content);

    connect(m_scanner.get(), &CameraScannerController::detected, m_controller,
            &BarcodeScanController::onDetect);
    connect(m_scanner.get(), &CameraScannerController::stateChanged, this, &BarcodeScanScreen::syncTorch);
    // New products can change the stock behind the plus buttons, so the cart is rebuilt along with
    // the body.
    connect(m_controller, &BarcodeScanController::changed, this, [this] {
        syncBody();
        rebuildCart();
    });
    connect(m_controller, &BarcodeScanController::cartChanged, this, &BarcodeScanScreen::rebuildCart);
    connect(m_controller, &BarcodeScanController::errorMessage, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });
    connect(m_controller, &BarcodeScanController::warningMessage, this,
            [this](const QString& message) { AppSnackBar::warning(this, message); });
    // Comes last, when all widgets and connections exist; rebuildCart does nothing while the
    // screen is not ready.
    screenReady();
}

// Wires the page to the app's providers. The completion object is created first because the
// checkout action captures its pointer, and it is then made a child of the screen so that it lives
// as long as the action can be called from there.
BarcodeScanScreen* BarcodeScanScreen::create(AppScope& scope, BusinessEntity business,
                                             std::function<void()> back) {
    const PlatformRegistry& registry = PlatformRegistry::instance();
    auto* completion = new SaleCompletion(SaleCompletion::dependenciesOf(scope));
    auto* screen = new BarcodeScanScreen(
        {scope[productsForBusinessProvider], scope[posCartProvider], scope[posFeedbackPreferencesProvider],
         scope.clock(), scope.scheduler(), registry.audio(), registry.haptics()},
        std::move(business), {std::move(back), [completion](QWidget* context, BusinessEntity business) {
                                  return completion->completePosSale(context, std::move(business));
                              }});
    completion->setParent(screen);
    return screen;
}

// Child objects would otherwise be deleted by the base destructor, after this class's members are
// gone. Deleting the controller by hand also ends its connection to the scanner, so no detection
// reaches it while the camera is shut down.
BarcodeScanScreen::~BarcodeScanScreen() {
    // The feedback player goes first, then the camera stops.
    delete m_controller;
    m_scanner.reset();
}

QCoro::Task<void> BarcodeScanScreen::openCheckout() {
    // A second click during a running checkout is ignored. The flag is set only after the early
    // returns, so an empty cart does not block the next attempt.
    if (m_checkoutRunning) co_return;
    if (m_controller->cart().state().lines.isEmpty()) {
        AppSnackBar::warning(this, textsFor(this).cartIsEmpty());
        co_return;
    }
    if (!m_actions.checkout) co_return;
    QPointer<BarcodeScanScreen> self(this);
    m_checkoutRunning = true;
    co_await m_actions.checkout(this, m_business);
    // The page may have been closed and deleted while the checkout was awaited, so the member is
    // touched only if the screen still exists.
    if (self) m_checkoutRunning = false;
}

void BarcodeScanScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // The controller words its own warnings, so it needs the new texts as well. The error panel,
    // cart lines and totals take their texts when they are built, which is why this ends with
    // syncBody and rebuildCart.
    m_controller->setTexts(texts);
    m_titleBar->setTitle(texts.scanBarcode());
    m_torch->setLabel(texts.torch());
    m_hintText->setText(texts.scanABarcode());
    m_cartCaption->setText(texts.cart());
    m_emptyTitle->setText(texts.scanABarcode());
    m_emptyText->setText(texts.barcodeCartEmptyDescription());
    m_checkout->setText(texts.checkout());
    syncBody();
    rebuildCart();
}

void BarcodeScanScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_hintText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_cartCaption, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_cartBadge, theme.text(AppTextStyle::labelMedium), theme.colors.onPrimaryContainer);
    m_cartBadge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 2px 10px; }")
            .arg(cssColor(theme.colors.primaryContainer)));
    styleLabel(m_emptyTitle, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_emptyText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_checkout->setIcon(appIcon(AppIconKind::pointOfSale, theme.filledButton.foreground));
    syncTorch();
    syncLayout();
    // Lines and totals pick their colours while being built, so a theme change needs a full
    // rebuild.
    rebuildCart();
}

void BarcodeScanScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    syncLayout();
}

void BarcodeScanScreen::syncBody() {
    switch (m_controller->body()) {
    case BarcodeScanController::Body::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case BarcodeScanController::Body::error: {
        // The old panel is removed first, as a repeated error or a language change would otherwise
        // stack a second one below it. The new panel carries the current message.
        discardLayoutItems(m_errorHost->layout());
        auto* panel = new AppErrorPanel(
            textsFor(this).couldNotLoadProducts(m_controller->errorText()), [this] { m_controller->retry(); },
            m_errorHost);
        panel->setObjectName(QStringLiteral("barcodeScanError"));
        m_errorHost->layout()->addWidget(panel);
        m_stack->setCurrentWidget(m_errorHost);
        break;
    }
    case BarcodeScanController::Body::data:
        m_stack->setCurrentWidget(m_content);
        break;
    }
}

void BarcodeScanScreen::syncLayout() {
    // The width is that of the whole window, not of this page, and a width of exactly kWideFrom
    // already counts as wide.
    const QWidget* host = window() ? window() : this;
    const bool wide = host->width() >= kWideFrom;
    const bool changed = wide != m_wide;
    m_wide = wide;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, the columns share the width 11 to 12: of 1150 pixels the camera gets 550 and
    // the cart 600. Stacked, the camera column has no stretch and the cart takes the height that
    // is left.
    m_columns->setStretch(0, wide ? 11 : 0);
    m_columns->setStretch(1, wide ? 12 : 1);
    m_camera->setAspectRatio(wide ? 32.0 / 17.0 : 16.0 / 7.0);
    m_hintCard->setVisible(wide);
    // The cast holds because the constructor stores a CartCard in m_cartCard; replacing that type
    // means changing this line.
    static_cast<CartCard*>(m_cartCard)->setFramed(wide);
    m_cartCard->layout()->setContentsMargins(wide ? AppSpacing::lg : 0, wide ? AppSpacing::md : 0,
                                             wide ? AppSpacing::lg : 0, wide ? AppSpacing::lg : 0);
    // Ordinary resizing keeps the existing lines. Crossing the threshold needs a rebuild because
    // the header and totals of an empty cart are shown only when wide, so m_wide must be stored
    // before this call.
    if (changed) rebuildCart();
}

void BarcodeScanScreen::syncTorch() {
    // Reads the scanner's state instead of remembering clicks, so the icon follows what the camera
    // reports. This runs on each state change and after a theme change.
    const TorchState state = m_scanner->torchState();
    m_torch->setKind(torchShowsOn(state) ? AppIconKind::flashOn : AppIconKind::flashOff);
    m_torch->setEnabled(state != TorchState::unavailable);
}

void BarcodeScanScreen::rebuildCart() {
    // Signals, texts or styles may arrive during construction, before the screen is ready to be
    // filled.
    if (!isScreenReady()) return;
    const CartState& cart = m_controller->cart().state();
    const bool empty = cart.lines.isEmpty();
    qint64 items = 0;
    for (const CartLine& line : cart.lines)
        items += line.quantity;
    m_cartBadge->setText(textsFor(this).itemCountLabel(int(items)));
    // Narrow: the empty cart shows its hint alone.
    m_cartHeader->setVisible(m_wide || !empty);
    m_totals->setVisible(m_wide || !empty);
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    rebuildLines();
    rebuildTotals();
    // Only a new line scrolls the list; a further unit on an existing line leaves it where it is.
    // The count is stored after removals too, so going from 4 lines to 3 and back to 4 scrolls
    // again.
    if (cart.lines.size() > m_seenLines) {
        m_scrollPending = true;
        // Runs from the event loop, after this rebuild has finished, instead of in the middle of
        // it.
        QTimer::singleShot(0, this, &BarcodeScanScreen::scrollCartToBottom);
    }
    m_seenLines = cart.lines.size();
}

void BarcodeScanScreen::rebuildLines() {
    discardLayoutItems(m_linesLayout);
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const QString& currency = m_business.currency;
    QWidget* host = m_scroll->widget();
    for (const CartLine& line : m_controller->cart().state().lines) {
        // The handlers below capture this copy of the id, since the line itself may be gone from
        // the cart by the time a button is clicked.
        const QString id = line.productId;
        auto* tile = new QWidget(host);
        tile->setObjectName(QStringLiteral("barcodeCartLine"));
        tile->setProperty("productId", id);
        tile->setAttribute(Qt::WA_StyledBackground);
        // The selector names the tile's object name, so the background and rounded corners do not
        // spread to the labels and buttons inside it.
        tile->setStyleSheet(QStringLiteral("#barcodeCartLine { background: %1; border-radius: 12px; }")
                                .arg(cssColor(theme.colors.surfaceContainerLow)));
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
        column->setSpacing(2);
        auto* top = new QHBoxLayout;
        auto* name = scanLabel(QStringLiteral("barcodeCartLineName"), tile);
        // The name's own width is ignored, so a long name cannot push the total out of the row. It
        // gets the space that is left, and the tooltip holds the full text.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        styleLabel(name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        name->setText(line.productName);
        name->setToolTip(line.productName);
        auto* total = scanLabel(QStringLiteral("barcodeCartLineTotal"), tile);
        total->setText(formatMoney(currency, fromMinorUnits(line.lineTotalMinor())));
        styleLabel(total, theme.text(AppTextStyle::titleSmall), theme.colors.primary);
        top->addWidget(name, 1);
        top->addWidget(total);
        column->addLayout(top);

        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(AppSpacing::xs);
        auto* minus = smallQtyButton(AppIconKind::remove, false, QStringLiteral("barcodeCartMinus"), tile);
        connect(minus, &QAbstractButton::clicked, this, [this, id] { m_controller->decrement(id); });
        auto* quantity = scanLabel(QStringLiteral("barcodeCartQuantity"), tile);
        quantity->setText(QString::number(line.quantity));
        quantity->setMinimumWidth(24);
        quantity->setAlignment(Qt::AlignCenter);
        styleLabel(quantity, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        auto* plus = smallQtyButton(AppIconKind::add, true, QStringLiteral("barcodeCartPlus"), tile);
        // Decided once per build, so it stays right only because cart and product changes both
        // lead to a rebuild.
        plus->setEnabled(m_controller->plusEnabled(line));
        connect(plus, &QAbstractButton::clicked, this, [this, id] { m_controller->increment(id); });
        auto* each = scanLabel(QStringLiteral("barcodeCartEach"), tile);
        each->setText(texts.priceEach(formatMoney(currency, line.unitPrice)));
        styleLabel(each, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
        auto* remove = new AppIconButton(AppIconKind::deleteOutline, tile);
        remove->setObjectName(QStringLiteral("barcodeCartRemove"));
        remove->setFixedSize(34, 34);
        remove->setColor([](const AppThemeData& t) { return t.colors.error; });
        remove->setLabel(texts.removeLine());
        connect(remove, &QAbstractButton::clicked, this, [this, id] { m_controller->removeLine(id); });
        bottom->addWidget(minus);
        bottom->addWidget(quantity);
        bottom->addWidget(plus);
        bottom->addWidget(each, 1);
        bottom->addWidget(remove);
        column->addLayout(bottom);
        m_linesLayout->addWidget(tile);
    }
    // Keeps a few tiles at the top instead of spread over the height. The next rebuild removes
    // this stretch together with the tiles.
    m_linesLayout->addStretch();
    // Widgets added to a parent that is already visible start out hidden. Discarded tiles were
    // detached before, so this search finds only the new ones.
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
}

void BarcodeScanScreen::rebuildTotals() {
    discardLayoutItems(m_totalsLayout);
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const CartState& cart = m_controller->cart().state();
    const QString& currency = m_business.currency;
    // Adds one row of caption, optional extra widget and value. The labels belong to m_totals, but
    // it is through the row's layout that discardLayoutItems finds them at the next rebuild, so an
    // extra widget must go into the row as well.
    auto line = [&](const QString& name, const QString& caption, const QString& value,
                    std::optional<QColor> valueColour = std::nullopt, QWidget* trailing = nullptr,
                    bool emphasised = false) {
        auto* row = new QHBoxLayout;
        auto* left = scanLabel(name + QStringLiteral("Label"), m_totals);
        left->setText(caption);
        auto* right = scanLabel(name + QStringLiteral("Value"), m_totals);
        right->setText(value);
        const AppTextStyle style = emphasised ? AppTextStyle::titleMedium : AppTextStyle::bodyMedium;
        styleLabel(left, theme.text(style),
                   emphasised ? theme.colors.onSurface : theme.colors.onSurfaceVariant);
        styleLabel(right, theme.text(style),
                   valueColour.value_or(emphasised ? theme.colors.primary : theme.colors.onSurface));
        row->addWidget(left, 1);
        if (trailing) row->addWidget(trailing);
        row->addWidget(right);
        m_totalsLayout->addLayout(row);
    };
    line(QStringLiteral("subtotal"), texts.subtotal(),
         formatMoney(currency, fromMinorUnits(cart.subtotalMinor())));
    if (m_business.discountEnabled) {
        QWidget* trailing = nullptr;
        const QString& mode = m_business.discountMode;
        // In this mode the discount is typed in by hand, so the row gets an edit button. Other
        // modes get a caption, which stays blank for a mode that is neither "fixed" nor "percent".
        if (mode == QLatin1String("seller")) {
            auto* edit = new AppButton(texts.edit(), AppButton::Variant::text, m_totals);
            edit->setObjectName(QStringLiteral("barcodeCartDiscountEdit"));
            connect(edit, &QAbstractButton::clicked, this, [this] {
                PosCart* cartHandle = &m_controller->cart();
                // The dialog's callback may run after the page has closed. The controller shares
                // ownership of the cart, so the plain cart pointer is used only while the
                // controller is alive.
                QPointer<BarcodeScanController> controller = m_controller;
                editCartAmountDialog(
                    this,
                    [controller, cartHandle](double amount) {
                        if (controller) cartHandle->setDiscount(amount);
                    },
                    textsFor(this).discount(), cartHandle->state().discountAmount);
            });
            trailing = edit;
        } else {
            auto* caption = scanLabel(QStringLiteral("barcodeCartDiscountMode"), m_totals);
            if (mode == QLatin1String("fixed")) caption->setText(texts.fixed());
            if (mode == QLatin1String("percent")) caption->setText(formatPctLabel(m_business.discountValue));
            styleLabel(caption, theme.text(AppTextStyle::labelMedium), theme.colors.onSurfaceVariant);
            trailing = caption;
        }
        // Shown whenever discounts are enabled, even with an empty cart, unlike the service and
        // tax rows below, which need at least one line and a rate above 0.
        line(QStringLiteral("discount"), texts.discount(),
             QStringLiteral("- ") + formatMoney(currency, cart.effectiveDiscount(m_business)),
             theme.colors.error, trailing);
    }
    if (m_business.serviceChargePercent > 0 && !cart.lines.isEmpty())
        line(QStringLiteral("service"),
             texts.serviceWithPercent(formatPctLabel(m_business.serviceChargePercent)),
             formatMoney(currency, cart.computedServiceCharge(m_business)));
    if (m_business.taxPercent > 0 && !cart.lines.isEmpty())
        line(QStringLiteral("tax"), texts.taxWithPercent(formatPctLabel(m_business.taxPercent)),
             formatMoney(currency, cart.computedTax(m_business)));
    auto* divider = new QFrame(m_totals);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.divider)));
    m_totalsLayout->addWidget(divider);
    line(QStringLiteral("total"), texts.total(), formatMoney(currency, cart.finalTotal(m_business)),
         std::nullopt, nullptr, true);
    // As with the cart lines, the new row widgets must be shown explicitly when the totals are
    // already on screen.
    for (QWidget* child : m_totals->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
}

bool BarcodeScanScreen::eventFilter(QObject* watched, QEvent* event) {
    // The list shows with the page or when the products finish loading.
    if (watched == m_scroll && event->type() == QEvent::Show && m_scrollPending)
        QTimer::singleShot(0, this, &BarcodeScanScreen::scrollCartToBottom);
    return AppScreen::eventFilter(watched, event);
}

void BarcodeScanScreen::scrollCartToBottom() {
    // Kept for the list's Show event while it cannot be seen.
    if (!m_scrollPending || !m_scroll->isVisible()) return;
    // Cleared before the animation starts, so if both a rebuild and a Show event queued a call,
    // the second returns without starting another animation.
    m_scrollPending = false;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The end is read at every step: the new line's layout may still be
    // growing the list while the animation runs.
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const int start = bar->value();
    QPointer<QScrollBar> guard = bar;
    connect(animation, &QVariantAnimation::valueChanged, this, [guard, start](const QVariant& progress) {
        // From 100 with the end at 300, half progress gives 200; if the end has grown to 340 by
        // then, it gives 220. The guard covers a scroll bar deleted during the animation.
        if (guard) guard->setValue(start + int((guard->maximum() - start) * progress.toDouble()));
    });
    connect(animation, &QVariantAnimation::finished, this, [guard] {
        // Lands on the end as it is now, should the list have grown after the last step.
        if (guard) guard->setValue(guard->maximum());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorvane

#include "moc_barcode_scan_screen.cpp"
