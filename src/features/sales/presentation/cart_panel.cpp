/*
 * Draws a shared cart as a column of line tiles with totals and a main button, and turns button
 * presses into edits of that cart. The cart's changed signal runs CartPanel::refresh, which
 * redraws lines, totals and button states from the cart's current state; a new product list runs
 * it too while the cart has lines. Stock figures from that list, together with the business
 * settings, decide whether plus and the main button can be pressed. Tiles are kept by product id
 * between redraws, and products are found through a cache of list rows. The free functions hold
 * the stock rules and the reading and writing of percent and amount text.
 */
#include "features/sales/presentation/cart_panel.h"

#include "core/utils/money_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"
#include "features/sales/domain/cart_bounds.h"
#include "features/sales/presentation/pos_cart.h"
#include "l10n/widget_texts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quorvane {

namespace {

// A null product returns the struct at its defaults, so callers tell a found product by
// hasProduct. When stockFree is set, available is still filled in, but the checks below pass over
// it.
CartLineStock stockOf(const ProductEntity* product) {
    CartLineStock stock;
    if (!product) return stock;
    stock.hasProduct = true;
    stock.available = product->stockQty;
    stock.stockFree = !product->tracksStock || product->isService;
    return stock;
}

// Shared by the panel and the public cartMainActionEnabled, which differ only in how they look a
// line's stock up: the panel passes its cached lookup, the public function a plain search. With
// blocking on, one failing line disables the whole sale: quantity 3 against 2 available fails, 3
// against 3 passes.
bool mainActionEnabled(const CartState& cart, bool blockSaleWhenOutOfStock, bool productsKnown,
                       const std::function<CartLineStock(const CartLine&)>& stockOfLine) {
    if (cart.lines.isEmpty()) return false;
    if (!blockSaleWhenOutOfStock) return true;
    // Without a product list no quantity can be checked, so a business that blocks sales waits for
    // one.
    if (!productsKnown) return false;
    for (const CartLine& line : cart.lines) {
        const CartLineStock stock = stockOfLine(line);
        // A product missing from a loaded list counts as a refusal too, even if it was stock free
        // when it was added.
        if (!stock.hasProduct) return false;
        if (!stock.stockFree && stock.available < line.quantity) return false;
    }
    return true;
}

} // namespace

// Searches the list from the start on every call and compares ids. A null list and an unknown
// product both give the default value, so a caller that must tell them apart has to test the list
// itself.
CartLineStock cartLineStock(const CartLine& line, const ProductList* products) {
    if (!products) return {};
    for (const ProductEntity& product : *products) {
        if (product.id == line.productId) return stockOf(&product);
    }
    return {};
}

// Asks whether one more unit would fit, hence >= here where the main button's check uses <. With 5
// available, a quantity of 4 leaves plus on and 5 turns it off, while the 5 units in the cart can
// still be sold.
bool cartPlusEnabled(const CartLine& line, const CartLineStock& stock, bool blockSaleWhenOutOfStock) {
    return !(blockSaleWhenOutOfStock && !stock.stockFree && line.quantity >= stock.available);
}

bool cartMainActionEnabled(const CartState& cart, bool blockSaleWhenOutOfStock, const ProductList* products) {
    return mainActionEnabled(cart, blockSaleWhenOutOfStock, products != nullptr,
                             [products](const CartLine& line) { return cartLineStock(line, products); });
}

// Whole percentages lose their decimals and others get exactly one: 10.0 gives "10%", 7.5 gives
// "7.5%". Rounding comes after the whole-number test, so 9.96 reads "10.0%".
QString formatPctLabel(double percent) {
    if (percent == std::round(percent)) return QString::number(qint64(std::round(percent))) + u'%';
    return QString::number(percent, 'f', 1) + u'%';
}

// Keeps the longest start of the text that reads as digits, at most one point, and digits.
// "12.5.3" becomes "12.5", "1,5" becomes "1" and "abc" becomes empty, since each part of the
// pattern may match nothing. Filtering a filtered text changes nothing, which the dialog's handler
// depends on.
QString filterAmountText(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^\\d*\\.?\\d*"));
    // ASCII digits only: \d would also let other scripts' digits through,
    // which the amount could not be read from.
    QString kept = leading.match(text).captured(0);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i] != u'.' && (kept[i] < u'0' || kept[i] > u'9')) return kept.left(i);
    }
    return kept;
}

double parseAmountText(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Zero and negative amounts open an empty field; writing the test as !(amount > 0) catches NaN as
// well, which amount <= 0 would let through. For 12.5, one and two digits do not read back equal
// but three do, giving "12.5"; 12 becomes "12" and then "12.0".
QString initialAmountText(double amount) {
    if (!(amount > 0)) return {};
    // Seventeen significant digits are enough to read any finite double back exactly, so the loop
    // below finds a match by its last step at the latest.
    QString text = QString::number(amount, 'g', 17);
    // The shortest form that reads back the same, then always with a point.
    for (int digits = 1; digits <= 17; ++digits) {
        const QString candidate = QString::number(amount, 'g', digits);
        if (candidate.toDouble() == amount) {
            text = candidate;
            break;
        }
    }
    // Few digits can produce an exponent: 100 already reads back from "1e+02", which
    // filterAmountText would cut to "1" on the next edit. Fixed notation turns it into "100.00".
    if (text.contains(u'e')) text = QString::number(amount, 'f', 2);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

namespace {

// Modal dialog with one amount field. Text is filtered on each change, so amount() parses what the
// filter has let through. Enter in the field accepts just as OK does.
class CartAmountDialog : public AppDialog {
public:
    CartAmountDialog(const QString& title, double initialAmount, QWidget* parent)
        : AppDialog(title, parent) {
        setObjectName(QStringLiteral("cartAmountDialog"));
        const AppLocalizations texts = textsFor(parent);
        m_field = new AppTextField(texts.amount());
        m_field->setObjectName(QStringLiteral("cartAmountField"));
        m_field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_field->setText(initialAmountText(initialAmount));
        // Writing the filtered text back may fire this signal again; the second pass finds nothing
        // to cut and stops there. The comparison is what prevents an endless loop.
        connect(m_field, &AppTextField::textChanged, this, [this](const QString& text) {
            const QString kept = filterAmountText(text);
            if (kept != text) m_field->setText(kept);
        });
        connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, &QDialog::accept);
        setContent(m_field);
        addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
            ->setObjectName(QStringLiteral("cartAmountCancel"));
        addAction(texts.ok(), AppButton::Variant::filled, QDialog::Accepted)
            ->setObjectName(QStringLiteral("cartAmountOk"));
        m_field->lineEdit()->setFocus();
        screenReady();
    }
    double amount() const { return parseAmountText(m_field->text()); }

private:
    AppTextField* m_field;
};

// Takes the widget off the page at once but leaves its deletion to the event loop, so a signal
// handler still running in one of its children can finish. Once detached, it is no longer found by
// findChild from the old parent. Null is ignored.
void discard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Plain text is set because QLabel otherwise guesses the format and could read markup in a shown
// string as rich text.
QLabel* label(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A line that starts where the page reads from, even for a Latin product name
// on a right-to-left page, where a plain label would sit on the left.
QLabel* leadingLine(const QString& name, QWidget* parent) {
    auto* l = new ElidedLabel(parent);
    l->setObjectName(name);
    return l;
}

AppIconButton* lineButton(AppIconKind kind, const QString& name, QWidget* parent) {
    auto* button = new AppIconButton(kind, parent);
    button->setObjectName(name);
    button->setFixedSize(36, 36);
    return button;
}

} // namespace

// One line of the cart with its quantity buttons. It stays while its product
// is in the cart and follows the line's changes in place.
class CartLineTile : public QWidget {
public:
    // Builds two rows: name and line total above, unit price and the buttons below. The tile
    // connects nothing itself; CartPanel::makeTile wires the buttons and setLine fills in the
    // values.
    CartLineTile(const QString& productId, QWidget* parent)
        : QWidget(parent)
        , m_productId(productId) {
        setObjectName(QStringLiteral("cartLine"));
        // All tiles share one object name, so this property is what tells them apart from outside.
        setProperty("productId", productId);
        // Lets the tile itself paint the background that restyle sets through the style sheet.
        setAttribute(Qt::WA_StyledBackground);
        m_column = new QVBoxLayout(this);
        m_column->setSpacing(2);
        auto* top = new QHBoxLayout;
        m_name = leadingLine(QStringLiteral("cartLineName"), this);
        // Ignoring the name's own width keeps a long product name from widening the tile, which
        // matters as the list has no horizontal scroll bar. The name takes whatever the total
        // leaves over.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_total = label(QStringLiteral("cartLineTotal"), this);
        top->addWidget(m_name, 1);
        top->addWidget(m_total);
        m_column->addLayout(top);

        m_bottom = new QHBoxLayout;
        m_unit = leadingLine(QStringLiteral("cartLineUnit"), this);
        m_bottom->addWidget(m_unit, 1);
        m_minus = lineButton(AppIconKind::remove, QStringLiteral("cartLineMinus"), this);
        m_quantity = label(QStringLiteral("cartLineQuantity"), this);
        // A minimum width keeps the buttons on both sides from shifting with small changes in the
        // number's width.
        m_quantity->setMinimumWidth(24);
        m_quantity->setAlignment(Qt::AlignCenter);
        m_plus = lineButton(AppIconKind::add, QStringLiteral("cartLinePlus"), this);
        m_plus->setColor([](const AppThemeData& t) { return t.colors.primary; });
        m_remove = lineButton(AppIconKind::deleteOutline, QStringLiteral("cartLineRemove"), this);
        m_remove->setColor([](const AppThemeData& t) { return t.colors.error; });
        m_bottom->addWidget(m_minus);
        m_bottom->addWidget(m_quantity);
        m_bottom->addWidget(m_plus);
        m_bottom->addWidget(m_remove);
        m_column->addLayout(m_bottom);
        // The tile is a plain widget, so it styles and labels itself on creation. Later theme and
        // language changes reach it through the loops in CartPanel::restyle and
        // CartPanel::retranslate.
        restyle();
        retranslate();
    }

    const QString& productId() const { return m_productId; }
    // What the stock allowed the line when it was last shown.
    CartLineStock stock() const { return m_stock; }
    AppIconButton* minus() const { return m_minus; }
    AppIconButton* plus() const { return m_plus; }
    AppIconButton* remove() const { return m_remove; }

    // Called for every line on each refresh, so the costlier parts, the fade effect and the
    // margins, are touched only when their value differs from the last one shown. The stock is
    // kept because a later press on plus is judged by what the tile showed.
    void setLine(const CartLine& line, const QString& currency, const CartLineStock& stock, bool plusEnabled,
                 bool compact) {
        m_stock = stock;
        m_name->setText(line.productName);
        m_total->setText(formatMoney(currency, fromMinorUnits(line.lineTotalMinor())));
        m_unit->setText(formatMoney(currency, line.unitPrice) + QStringLiteral(" x"));
        m_quantity->setText(QString::number(line.quantity));
        if (plusEnabled != m_plusEnabled) {
            m_plusEnabled = plusEnabled;
            m_plus->setEnabled(plusEnabled);
            // Left null when plus is enabled, which takes the fade away.
            QGraphicsOpacityEffect* faded = nullptr;
            if (!plusEnabled) {
                faded = new QGraphicsOpacityEffect(m_plus);
                faded->setOpacity(0.45);
            }
            m_plus->setGraphicsEffect(faded); // deletes the previous one
        }
        const int gap = compact ? AppSpacing::xs : AppSpacing::sm;
        if (gap != m_gap) {
            m_gap = gap;
            m_column->setContentsMargins(gap + 4, gap, gap + 4, gap);
            m_bottom->setSpacing(gap);
        }
    }

    void restyle() {
        const AppThemeData& theme = appTheme();
        // The id selector limits the background to the tile; a bare rule would be inherited by the
        // labels and buttons inside it.
        setStyleSheet(QStringLiteral("#cartLine { background: %1; border-radius: 12px; }")
                          .arg(cssColor(theme.colors.surfaceContainerLow)));
        styleLabel(m_name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        styleLabel(m_total, theme.text(AppTextStyle::titleSmall), theme.colors.primary);
        styleLabel(m_unit, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
        // Roboto's figures are tabular already.
        styleLabel(m_quantity, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    }

    void retranslate() { m_remove->setLabel(textsFor(this).removeLine()); }

private:
    QString m_productId;
    CartLineStock m_stock;
    // Starts as a new button does, enabled and without a fade, so the first setLine does work only
    // for a disabled plus.
    bool m_plusEnabled = true;
    // Matches no real gap, so the first setLine sets the margins and spacing.
    int m_gap = -1;
    QVBoxLayout* m_column;
    QHBoxLayout* m_bottom;
    QLabel* m_name;
    QLabel* m_total;
    QLabel* m_unit;
    QLabel* m_quantity;
    AppIconButton* m_minus;
    AppIconButton* m_plus;
    AppIconButton* m_remove;
};

// Blocks in a nested event loop until the dialog closes. save runs only after acceptance and only
// if context still exists by then, so it may rely on context being alive; with a null context it
// is never called.
void editCartAmountDialog(QWidget* context, std::function<void(double)> save, const QString& title,
                          double initialAmount) {
    QPointer<QWidget> caller = context;
    // The parent is the window rather than context, so that removing a context inside that window
    // while the dialog is open does not delete this stack object.
    CartAmountDialog dialog(title, initialAmount, context ? context->window() : nullptr);
    const int result = dialog.exec();
    if (result == QDialog::Accepted && caller && save) save(dialog.amount());
}

CartPanel::CartPanel(BusinessEntity business, std::shared_ptr<PosCart> cart,
                     std::shared_ptr<LiveSource<ProductList>> products, bool restaurant,
                     std::function<void()> mainAction, QWidget* parent)
    : AppScreen(parent)
    , m_business(std::move(business))
    , m_cart(std::move(cart))
    , m_restaurant(restaurant)
    , m_mainAction(std::move(mainAction)) {
    setObjectName(QStringLiteral("cartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);

    auto* header = new QHBoxLayout;
    header->setSpacing(AppSpacing::md);
    header->addWidget(new AppIconView(
        AppIconKind::shoppingBag, 24, [](const AppThemeData& t) { return t.colors.primary; }, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = label(QStringLiteral("cartTitle"), this);
    m_subtitle = leadingLine(QStringLiteral("cartSubtitle"), this);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_clear = new AppIconButton(AppIconKind::deleteOutline, this);
    m_clear->setObjectName(QStringLiteral("cartClear"));
    m_clear->setColor([](const AppThemeData& t) { return t.colors.error; });
    // The cart is changed first, so whoever handles edited already reads the new state. The panel
    // emits edited for its own buttons, while the cart's changed signal drives the redraw.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_cart->clear();
        emit edited();
    });
    header->addWidget(m_clear);
    column->addLayout(header);

    // The hint and the scroll area below have the same stretch, and refresh shows exactly one of
    // them, so each fills the same space in its turn.
    m_emptyHint = new QWidget(this);
    m_emptyHint->setObjectName(QStringLiteral("cartEmptyHint"));
    auto* hint = new QVBoxLayout(m_emptyHint);
    hint->addStretch();
    hint->addWidget(new AppIconView(
                        AppIconKind::touch, 40,
                        [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }, m_emptyHint),
                    0, Qt::AlignHCenter);
    hint->addWidget(label(QStringLiteral("cartEmptyTitle"), m_emptyHint), 0, Qt::AlignHCenter);
    hint->addWidget(label(QStringLiteral("cartEmptyText"), m_emptyHint), 0, Qt::AlignHCenter);
    hint->addStretch();
    column->addWidget(m_emptyHint, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cartLines"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two nested layouts: the inner one holds the tiles, the outer one leaves room beneath them
    // for the totals card when placeTotals moves it in.
    m_lines = new QWidget;
    m_lines->setObjectName(QStringLiteral("cartLinesBody"));
    m_linesBody = new QVBoxLayout(m_lines);
    m_linesBody->setContentsMargins(0, 0, 0, 0);
    m_linesBody->setSpacing(AppSpacing::md);
    m_linesLayout = new QVBoxLayout;
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(6);
    // This stretch must remain the last item: it keeps a few tiles at the top, refreshLines
    // inserts tiles before it, and scrollToEnd finds the newest tile as the item just ahead of it.
    m_linesLayout->addStretch();
    m_linesBody->addLayout(m_linesLayout, 1);
    m_scroll->setWidget(m_lines);
    column->addWidget(m_scroll, 1);
    m_column = column;

    auto* card = new AppCard(this);
    card->setObjectName(QStringLiteral("cartTotals"));
    // Set before the first addTotalsRow, which parents its labels to m_totals and appends to
    // m_totalsLayout. The order of the calls below is the order of the rows on screen.
    m_totals = card;
    m_totalsLayout = new QVBoxLayout(card);
    m_totalsLayout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    m_totalsLayout->setSpacing(AppSpacing::xs);
    m_subtotal = addTotalsRow(QStringLiteral("subtotal"));
    m_discountEdit = new AppButton(QString(), AppButton::Variant::text, m_totals);
    m_discountEdit->setObjectName(QStringLiteral("cartDiscountEdit"));
    connect(m_discountEdit, &QAbstractButton::clicked, this, [this] {
        // The dialog's event loop can outlive this panel. The copied pointer keeps the cart alive
        // without going through the panel, and self is tested before the signal is sent.
        const std::shared_ptr<PosCart> held = m_cart;
        QPointer<CartPanel> self = this;
        // The field opens on the stored discountAmount, while the row shows effectiveDiscount
        // worked out for the business, so the two figures can differ.
        editCartAmountDialog(
            this, [held](double amount) { held->setDiscount(amount); }, textsFor(this).discount(),
            held->state().discountAmount);
        // Sent once the dialog has closed, after Cancel as well as after OK.
        if (self) emit self->edited();
    });
    m_discount = addTotalsRow(QStringLiteral("discount"), m_discountEdit);
    m_service = addTotalsRow(QStringLiteral("service"));
    m_tax = addTotalsRow(QStringLiteral("tax"));
    m_divider = new QFrame(m_totals);
    m_divider->setFrameShape(QFrame::HLine);
    m_totalsLayout->addWidget(m_divider);
    m_total = addTotalsRow(QStringLiteral("total"));
    column->addWidget(card);

    m_main = new AppButton(QString(), AppButton::Variant::filled, this);
    m_main->setObjectName(QStringLiteral("cartMainButton"));
    m_main->setMinimumHeight(52);
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_mainAction) m_mainAction();
    });
    column->addWidget(m_main);

    connect(m_cart.get(), &NotifierBase::changed, this, &CartPanel::refresh);
    // Stock only shows on the lines: an empty cart has nothing to redraw when
    // the catalogue changes (as it does after every sale).
    m_products = Watch<ProductList>(std::move(products), [this](const auto&) {
        if (!m_cart->state().lines.isEmpty()) refresh();
    });
    // Comes last because refresh returns early until the screen is ready, and it needs the widgets
    // and the product watch set up above.
    screenReady();
}

// Names the labels after the row, so "tax" gives "taxLabel" and "taxValue". The caption's stretch
// pushes the optional trailing widget and the value to the far side.
CartPanel::TotalsRow CartPanel::addTotalsRow(const QString& name, QWidget* trailing) {
    auto* line = new QHBoxLayout;
    const TotalsRow row{label(name + QStringLiteral("Label"), m_totals),
                        label(name + QStringLiteral("Value"), m_totals)};
    line->addWidget(row.caption, 1);
    if (trailing) line->addWidget(trailing);
    line->addWidget(row.value);
    m_totalsLayout->addLayout(line);
    return row;
}

void CartPanel::setTotalsScrollWithLines(bool scroll) {
    m_totalsScroll = scroll;
    placeTotals();
}

void CartPanel::placeTotals() {
    // Inside the scrolling area under the lines while there are lines, so a
    // short sheet gives its height to the lines; pinned otherwise.
    const bool inside = m_totalsScroll && !m_cart->state().lines.isEmpty();
    // The card's parent serves as the record of where it is, so there is no separate flag to keep
    // in step. When the first line arrives in scrolling mode, inside turns true while the parent
    // is still the panel, and the card moves; later refreshes return here.
    if (inside == (m_totals->parentWidget() == m_lines)) return;
    if (inside) {
        m_column->removeWidget(m_totals);
        // Adding to this layout also makes m_lines the card's parent, which the test above reads
        // next time.
        m_linesBody->addWidget(m_totals);
    } else {
        m_linesBody->removeWidget(m_totals);
        // Back directly below the scroll area, ahead of the main button.
        m_column->insertWidget(m_column->indexOf(m_scroll) + 1, m_totals);
    }
    // Qt hides a widget when its parent changes, so it has to be shown again.
    m_totals->show();
}

void CartPanel::setBusiness(const BusinessEntity& business) {
    // The sale screen hands the business over on each of its redraws.
    if (business == m_business) return;
    // Currency, percentages, discount settings and stock blocking all come from the business, so a
    // change to it needs the full redraw.
    m_business = business;
    refresh();
}

void CartPanel::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(texts.currentOrder());
    m_clear->setLabel(texts.clearCart());
    // Both hint labels are looked up by the names given in the constructor and used without a null
    // test, so those names must stay the same here, there and in restyle.
    m_emptyHint->findChild<QLabel*>(QStringLiteral("cartEmptyTitle"))->setText(texts.tapProductToAdd());
    m_emptyHint->findChild<QLabel*>(QStringLiteral("cartEmptyText"))
        ->setText(texts.adjustQuantityWithButtons());
    m_subtotal.caption->setText(texts.subtotal());
    m_discount.caption->setText(texts.discount());
    m_discountEdit->setText(texts.edit());
    m_total.caption->setText(texts.total());
    m_main->setText(m_restaurant ? texts.sendToKitchen() : texts.completeSale());
    for (CartLineTile* tile : std::as_const(m_tiles))
        tile->retranslate();
    // The subtitle and the service and tax captions contain numbers, so refresh writes them; this
    // call brings them into the new language.
    refresh();
}

void CartPanel::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    styleLabel(m_emptyHint->findChild<QLabel*>(QStringLiteral("cartEmptyTitle")),
               theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    styleLabel(m_emptyHint->findChild<QLabel*>(QStringLiteral("cartEmptyText")),
               theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    for (const TotalsRow& row : {m_subtotal, m_discount, m_service, m_tax}) {
        styleLabel(row.caption, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
        styleLabel(row.value, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurface);
    }
    styleLabel(m_total.caption, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_total.value, theme.text(AppTextStyle::titleMedium), theme.colors.primary);
    m_divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.divider)));
    // The icon is drawn in a theme colour, so it is made anew on each theme change.
    m_main->setIcon(
        appIcon(m_restaurant ? AppIconKind::soupKitchen : AppIconKind::check, theme.filledButton.foreground));
    for (CartLineTile* tile : std::as_const(m_tiles))
        tile->restyle();
}

// Redraws everything from the cart's current state, so it can be called at any time and any number
// of times. Lines go before the main button because refreshLines fills the row cache that
// lineStock then reuses for the button's check.
void CartPanel::refresh() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    const CartState& cart = m_cart->state();
    // Null while there is no usable list, which the stock checks treat as stock not yet known.
    const ProductList* products = m_products ? m_products.value().usableValue() : nullptr;

    // Counts units, not lines: two lines with quantities 3 and 1 are reported as 2 lines and 4
    // items.
    qint64 items = 0;
    for (const CartLine& line : cart.lines)
        items += line.quantity;
    m_subtitle->setText(cart.lines.isEmpty() ? texts.noItemsYet()
                                             : texts.orderLineAndItems(cart.lines.size(), items));
    m_clear->setVisible(!cart.lines.isEmpty());
    m_emptyHint->setVisible(cart.lines.isEmpty());
    m_scroll->setVisible(!cart.lines.isEmpty());

    refreshLines(products);
    refreshTotals();
    placeTotals();

    m_main->setEnabled(mainActionEnabled(cart, m_business.blockSaleWhenOutOfStock, products != nullptr,
                                         [&](const CartLine& line) { return lineStock(line, products); }));

    // A panel that opens on a filled cart or gains a line shows the newest one.
    if (cart.lines.size() > m_seenLines) QTimer::singleShot(0, this, &CartPanel::scrollToEnd);
    // Follows the count down as well as up. Going from 3 lines to 2 and back to 3 therefore counts
    // as a gain and scrolls to the end again.
    m_seenLines = cart.lines.size();
}

// Minus and remove hold their own copy of the id, which stays valid when the cart drops the line
// it came from. Plus asks the tile at the time of the press, so it gets the stock from the latest
// setLine rather than from when the tile was made.
CartLineTile* CartPanel::makeTile(const QString& productId) {
    auto* tile = new CartLineTile(productId, m_lines);
    // The buttons live in the tile, so the tile is there whenever they click.
    connect(tile->plus(), &QAbstractButton::clicked, this,
            [this, tile] { increment(tile->productId(), tile->stock()); });
    connect(tile->minus(), &QAbstractButton::clicked, this, [this, productId] {
        m_cart->decrement(productId);
        emit edited();
    });
    connect(tile->remove(), &QAbstractButton::clicked, this, [this, productId] {
        m_cart->removeLine(productId);
        emit edited();
    });
    return tile;
}

// Lets the cart decide and then explains a refusal. The stock passed in is what the tile last
// showed, not a fresh lookup.
void CartPanel::increment(const QString& productId, const CartLineStock& stock) {
    const bool block = m_business.blockSaleWhenOutOfStock;
    const bool added = m_cart->increment(productId, block, stock.stockFree, stock.available);
    // Sent whether or not a unit was added.
    emit edited();
    if (added) return;
    const AppLocalizations texts = textsFor(this);
    // Tells a refusal by the cart's own bounds apart from one by stock. It is asked first, since
    // naming the available stock would mislead when one more unit does not fit for another reason.
    if (!fitsMoreUnits(m_cart->state().lines, productId, 0, 1)) {
        AppSnackBar::warning(this, texts.cannotAddThisProduct());
        return;
    }
    // Without stock blocking, the stock message below would give a limit that does not apply.
    if (!block) return;
    AppSnackBar::warning(this, stock.stockFree ? texts.cannotAddThisProduct()
                                               : texts.maximumQuantityAvailableStock(stock.available));
}

// Remembers the list row of each product, so that a refresh normally costs one comparison per line
// instead of a search through the catalogue. If row 4 was remembered and now holds another id, the
// search runs, finds the product at row 7, say, and stores 7. A product no longer listed loses its
// entry.
CartLineStock CartPanel::lineStock(const CartLine& line, const ProductList* products) {
    if (!products) return {};
    // A row is the product's while the list keeps its order; a new list that
    // moved it is searched again.
    const auto known = m_productRows.constFind(line.productId);
    // The range test must come before at(), since a new list may be shorter than the remembered
    // row.
    if (known != m_productRows.cend() && *known < products->size() &&
        products->at(*known).id == line.productId)
        return stockOf(&products->at(*known));
    qsizetype row = 0;
    for (const ProductEntity& product : *products) {
        if (product.id == line.productId) {
            m_productRows.insert(line.productId, row);
            return stockOf(&product);
        }
        ++row;
    }
    m_productRows.remove(line.productId);
    return {};
}

// Matches tiles to lines by product id, which must be unique within the cart. First it sorts out
// the tiles to keep, then drops the rest, and last it creates, fills and orders one tile per line.
// Reusing tiles keeps a button in place while it is being pressed.
void CartPanel::refreshLines(const ProductList* products) {
    const CartState& cart = m_cart->state();
    QHash<QString, CartLineTile*> kept;
    kept.reserve(cart.lines.size());
    QHash<QString, qsizetype> rows;
    for (const CartLine& line : cart.lines) {
        // take removes the tile from m_tiles, so what is left there after the loop belongs to
        // products that have gone from the cart.
        if (CartLineTile* tile = m_tiles.take(line.productId)) kept.insert(line.productId, tile);
        if (const auto row = m_productRows.constFind(line.productId); row != m_productRows.cend())
            rows.insert(line.productId, *row);
    }
    // Only rows of products still in the cart are carried over, which keeps the cache from growing
    // over many sales.
    m_productRows = std::move(rows);
    // Later: the pressed button may belong to a tile that goes.
    for (CartLineTile* gone : std::as_const(m_tiles)) {
        m_linesLayout->removeWidget(gone);
        discard(gone);
    }
    m_tiles = std::move(kept);

    const bool block = m_business.blockSaleWhenOutOfStock;
    // Measured on the whole window, not on the panel: 599 wide is compact, 600 is not.
    const bool compact = window()->width() < 600;
    for (qsizetype i = 0; i < cart.lines.size(); ++i) {
        const CartLine& line = cart.lines[i];
        // For a new line the lookup inserts a null entry, and the reference lets makeTile's result
        // be stored in it directly.
        CartLineTile*& tile = m_tiles[line.productId];
        const bool made = !tile;
        if (made) tile = makeTile(line.productId);
        const CartLineStock stock = lineStock(line, products);
        tile->setLine(line, m_business.currency, stock, cartPlusEnabled(line, stock, block), compact);
        // In the cart's order, ahead of the closing stretch.
        if (m_linesLayout->indexOf(tile) != i) {
            // A new tile has index -1 and so is always inserted. After a removal the rest close up
            // by themselves: when A, B, C lose B, C already sits at 1 and is not touched.
            m_linesLayout->removeWidget(tile);
            m_linesLayout->insertWidget(int(i), tile);
        }
        if (made) tile->show();
    }
}

// The cart works out each amount from the business settings; this method only formats them and
// picks the rows. The discount row shows even for an empty cart if discounts are enabled, while
// service and tax also need a line and a percentage above zero.
void CartPanel::refreshTotals() {
    const AppLocalizations texts = textsFor(this);
    const CartState& cart = m_cart->state();
    const QString& currency = m_business.currency;
    const bool lines = !cart.lines.isEmpty();
    // Hands its flag back so that the caller can skip computing the value of a hidden row.
    auto showRow = [](const TotalsRow& row, bool shown) {
        row.caption->setVisible(shown);
        row.value->setVisible(shown);
        return shown;
    };
    m_subtotal.value->setText(formatMoney(currency, fromMinorUnits(cart.subtotalMinor())));
    if (showRow(m_discount, m_business.discountEnabled))
        m_discount.value->setText(formatMoney(currency, cart.effectiveDiscount(m_business)));
    // In any other discount mode the amount is still shown but cannot be edited here.
    m_discountEdit->setVisible(m_business.discountEnabled &&
                               m_business.discountMode == QLatin1String("seller"));
    if (showRow(m_service, m_business.serviceChargePercent > 0 && lines)) {
        m_service.caption->setText(texts.serviceWithPercent(formatPctLabel(m_business.serviceChargePercent)));
        m_service.value->setText(formatMoney(currency, cart.computedServiceCharge(m_business)));
    }
    if (showRow(m_tax, m_business.taxPercent > 0 && lines)) {
        m_tax.caption->setText(texts.taxWithPercent(formatPctLabel(m_business.taxPercent)));
        m_tax.value->setText(formatMoney(currency, cart.computedTax(m_business)));
    }
    m_total.value->setText(formatMoney(currency, cart.finalTotal(m_business)));
}

// Runs from a zero timer set in refresh, after the refresh that added the tile has finished. It
// reads the list as it is by then, not as it was when the timer was set.
void CartPanel::scrollToEnd() {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // To the newest line: the totals may follow it in the same area.
    m_linesBody->activate();
    // Used as it stands when there is no tile to aim at.
    int end = bar->maximum();
    // The closing stretch counts as an item: three tiles make a count of 4, and the newest is at
    // index 2. A count of 1 means no tiles.
    if (m_linesLayout->count() > 1) {
        // Brings the tile's lower edge to the bottom of the view. A tile whose bottom() is 499
        // ends at 500, so a view 300 high gives 200. The lower limit is the current position, so
        // the list never moves up for a tile that is already in view.
        if (QWidget* newest = m_linesLayout->itemAt(m_linesLayout->count() - 2)->widget())
            end = std::clamp(newest->geometry().bottom() + 1 - m_scroll->viewport()->height(), bar->value(),
                             bar->maximum());
    }
    // No start value is set, so it runs from the bar's current position. The panel owns it in case
    // the panel goes first; otherwise it deletes itself when it stops.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(end);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorvane

#include "moc_cart_panel.cpp"
