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

namespace quorvane {

CartLineStock cartLineStock(const CartLine& line, const ProductList* products) {
    CartLineStock stock;
    if (!products) return stock;
    for (const ProductEntity& product : *products) {
        if (product.id != line.productId) continue;
        stock.hasProduct = true;
        stock.available = product.stockQty;
        stock.stockFree = !product.tracksStock || product.isService;
        break;
    }
    return stock;
}

bool cartPlusEnabled(const CartLine& line, const CartLineStock& stock, bool blockSaleWhenOutOfStock) {
    return !(blockSaleWhenOutOfStock && !stock.stockFree && line.quantity >= stock.available);
}

bool cartMainActionEnabled(const CartState& cart, bool blockSaleWhenOutOfStock, const ProductList* products) {
    if (cart.lines.isEmpty()) return false;
    if (!blockSaleWhenOutOfStock) return true;
    if (!products) return false;
    for (const CartLine& line : cart.lines) {
        const CartLineStock stock = cartLineStock(line, products);
        if (!stock.hasProduct) return false;
        if (!stock.stockFree && stock.available < line.quantity) return false;
    }
    return true;
}

QString formatPctLabel(double percent) {
    if (percent == std::round(percent)) return QString::number(qint64(std::round(percent))) + u'%';
    return QString::number(percent, 'f', 1) + u'%';
}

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

QString initialAmountText(double amount) {
    if (!(amount > 0)) return {};
    QString text = QString::number(amount, 'g', 17);
    // The shortest form that reads back the same, then always with a point.
    for (int digits = 1; digits <= 17; ++digits) {
        const QString candidate = QString::number(amount, 'g', digits);
        if (candidate.toDouble() == amount) {
            text = candidate;
            break;
        }
    }
    if (text.contains(u'e')) text = QString::number(amount, 'f', 2);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

namespace {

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

void discard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Children made after their parent was shown stay hidden until told.
void showNewChildren(QWidget* parent) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
}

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

// One line of the cart with its quantity buttons.
class CartLineTile : public QWidget {
public:
    CartLineTile(const CartLine& line, const QString& currency, bool plusEnabled, bool compact,
                 std::function<void()> increment, std::function<void()> decrement,
                 std::function<void()> remove, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("cartLine"));
        setProperty("productId", line.productId);
        setAttribute(Qt::WA_StyledBackground);
        const AppThemeData& theme = appTheme();
        setStyleSheet(QStringLiteral("#cartLine { background: %1; border-radius: 12px; }")
                          .arg(cssColor(theme.colors.surfaceContainerLow)));
        const int gap = compact ? AppSpacing::xs : AppSpacing::sm;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(gap + 4, gap, gap + 4, gap);
        column->setSpacing(2);
        auto* top = new QHBoxLayout;
        auto* name = leadingLine(QStringLiteral("cartLineName"), this);
        name->setText(line.productName);
        styleLabel(name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* total = label(QStringLiteral("cartLineTotal"), this);
        total->setText(formatMoney(currency, fromMinorUnits(line.lineTotalMinor())));
        styleLabel(total, theme.text(AppTextStyle::titleSmall), theme.colors.primary);
        top->addWidget(name, 1);
        top->addWidget(total);
        column->addLayout(top);

        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(gap);
        auto* unit = leadingLine(QStringLiteral("cartLineUnit"), this);
        unit->setText(formatMoney(currency, line.unitPrice) + QStringLiteral(" x"));
        styleLabel(unit, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
        bottom->addWidget(unit, 1);
        auto* minus = new AppIconButton(AppIconKind::remove, this);
        minus->setObjectName(QStringLiteral("cartLineMinus"));
        minus->setFixedSize(36, 36);
        connect(minus, &QAbstractButton::clicked, this, [decrement] { decrement(); });
        auto* quantity = label(QStringLiteral("cartLineQuantity"), this);
        quantity->setText(QString::number(line.quantity));
        // Roboto's figures are tabular already.
        styleLabel(quantity, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        quantity->setMinimumWidth(24);
        quantity->setAlignment(Qt::AlignCenter);
        auto* plus = new AppIconButton(AppIconKind::add, this);
        plus->setObjectName(QStringLiteral("cartLinePlus"));
        plus->setFixedSize(36, 36);
        plus->setColor([](const AppThemeData& t) { return t.colors.primary; });
        plus->setEnabled(plusEnabled);
        if (!plusEnabled) {
            auto* faded = new QGraphicsOpacityEffect(plus);
            faded->setOpacity(0.45);
            plus->setGraphicsEffect(faded);
        }
        connect(plus, &QAbstractButton::clicked, this, [increment] { increment(); });
        auto* del = new AppIconButton(AppIconKind::deleteOutline, this);
        del->setObjectName(QStringLiteral("cartLineRemove"));
        del->setFixedSize(36, 36);
        del->setColor([](const AppThemeData& t) { return t.colors.error; });
        del->setLabel(textsFor(parent).removeLine());
        connect(del, &QAbstractButton::clicked, this, [remove] { remove(); });
        bottom->addWidget(minus);
        bottom->addWidget(quantity);
        bottom->addWidget(plus);
        bottom->addWidget(del);
        column->addLayout(bottom);
    }
};

} // namespace

void editCartAmountDialog(QWidget* context, std::function<void(double)> save, const QString& title,
                          double initialAmount) {
    QPointer<QWidget> caller = context;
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
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_cart->clear();
        emit edited();
    });
    header->addWidget(m_clear);
    column->addLayout(header);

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
    m_lines = new QWidget;
    m_lines->setObjectName(QStringLiteral("cartLinesBody"));
    m_linesBody = new QVBoxLayout(m_lines);
    m_linesBody->setContentsMargins(0, 0, 0, 0);
    m_linesBody->setSpacing(AppSpacing::md);
    m_linesLayout = new QVBoxLayout;
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(6);
    m_linesBody->addLayout(m_linesLayout, 1);
    m_scroll->setWidget(m_lines);
    column->addWidget(m_scroll, 1);
    m_column = column;

    auto* card = new AppCard(this);
    card->setObjectName(QStringLiteral("cartTotals"));
    m_totals = card;
    m_totalsLayout = new QVBoxLayout(card);
    m_totalsLayout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    m_totalsLayout->setSpacing(AppSpacing::xs);
    column->addWidget(card);

    m_main = new AppButton(QString(), AppButton::Variant::filled, this);
    m_main->setObjectName(QStringLiteral("cartMainButton"));
    m_main->setMinimumHeight(52);
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_mainAction) m_mainAction();
    });
    column->addWidget(m_main);

    connect(m_cart.get(), &NotifierBase::changed, this, &CartPanel::rebuild);
    // Stock only shows on the lines: an empty cart has nothing to redraw when
    // the catalogue changes (as it does after every sale).
    m_products = Watch<ProductList>(std::move(products), [this](const auto&) {
        if (!m_cart->state().lines.isEmpty()) rebuild();
    });
    screenReady();
}

void CartPanel::setTotalsScrollWithLines(bool scroll) {
    m_totalsScroll = scroll;
    placeTotals();
}

void CartPanel::placeTotals() {
    // Inside the scrolling area under the lines while there are lines, so a
    // short sheet gives its height to the lines; pinned otherwise.
    const bool inside = m_totalsScroll && !m_cart->state().lines.isEmpty();
    if (inside == (m_totals->parentWidget() == m_lines)) return;
    if (inside) {
        m_column->removeWidget(m_totals);
        m_linesBody->addWidget(m_totals);
    } else {
        m_linesBody->removeWidget(m_totals);
        m_column->insertWidget(m_column->indexOf(m_scroll) + 1, m_totals);
    }
    m_totals->show();
}

void CartPanel::setBusiness(const BusinessEntity& business) {
    // The sale screen hands the business over on each of its redraws.
    if (business == m_business) return;
    m_business = business;
    rebuild();
}

void CartPanel::retranslate() {
    rebuild();
}

void CartPanel::restyle() {
    rebuild();
}

void CartPanel::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
}

void CartPanel::rebuild() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const CartState& cart = m_cart->state();
    const ProductList* products = m_products ? m_products.value().usableValue() : nullptr;

    styleLabel(m_title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    m_title->setText(texts.currentOrder());
    qint64 items = 0;
    for (const CartLine& line : cart.lines)
        items += line.quantity;
    m_subtitle->setText(cart.lines.isEmpty() ? texts.noItemsYet()
                                             : texts.orderLineAndItems(cart.lines.size(), items));
    m_clear->setVisible(!cart.lines.isEmpty());
    m_clear->setLabel(texts.clearCart());

    auto* emptyTitle = m_emptyHint->findChild<QLabel*>(QStringLiteral("cartEmptyTitle"));
    auto* emptyText = m_emptyHint->findChild<QLabel*>(QStringLiteral("cartEmptyText"));
    emptyTitle->setText(texts.tapProductToAdd());
    emptyText->setText(texts.adjustQuantityWithButtons());
    styleLabel(emptyTitle, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    styleLabel(emptyText, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    m_emptyHint->setVisible(cart.lines.isEmpty());
    m_scroll->setVisible(!cart.lines.isEmpty());

    rebuildLines(products);
    rebuildTotals();
    placeTotals();

    m_main->setText(m_restaurant ? texts.sendToKitchen() : texts.completeSale());
    m_main->setIcon(
        appIcon(m_restaurant ? AppIconKind::soupKitchen : AppIconKind::check, theme.filledButton.foreground));
    m_main->setEnabled(cartMainActionEnabled(cart, m_business.blockSaleWhenOutOfStock, products));

    // A panel that opens on a filled cart or gains a line shows the newest one.
    if (cart.lines.size() > m_seenLines) QTimer::singleShot(0, this, &CartPanel::scrollToEnd);
    m_seenLines = cart.lines.size();
}

void CartPanel::rebuildLines(const ProductList* products) {
    // Later: the pressed button may belong to a tile being replaced.
    while (QLayoutItem* item = m_linesLayout->takeAt(0)) {
        discard(item->widget());
        delete item;
    }
    const CartState& cart = m_cart->state();
    const bool block = m_business.blockSaleWhenOutOfStock;
    const bool compact = window()->width() < 600;
    for (const CartLine& line : cart.lines) {
        const CartLineStock stock = cartLineStock(line, products);
        const QString id = line.productId;
        auto increment = [this, id, stock, block] {
            const bool added = m_cart->increment(id, block, stock.stockFree, stock.available);
            emit edited();
            if (added || !block) return;
            const AppLocalizations texts = textsFor(this);
            AppSnackBar::warning(this, stock.stockFree
                                           ? texts.cannotAddThisProduct()
                                           : texts.maximumQuantityAvailableStock(stock.available));
        };
        auto decrement = [this, id] {
            m_cart->decrement(id);
            emit edited();
        };
        auto remove = [this, id] {
            m_cart->removeLine(id);
            emit edited();
        };
        m_linesLayout->addWidget(new CartLineTile(line, m_business.currency,
                                                  cartPlusEnabled(line, stock, block), compact, increment,
                                                  decrement, remove, m_lines));
    }
    m_linesLayout->addStretch();
    showNewChildren(m_lines);
}

void CartPanel::rebuildTotals() {
    while (QLayoutItem* item = m_totalsLayout->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* inner = row->takeAt(0)) {
                discard(inner->widget());
                delete inner;
            }
        }
        discard(item->widget());
        delete item;
    }
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const CartState& cart = m_cart->state();
    const QString& currency = m_business.currency;
    auto row = [&](const QString& name, const QString& caption, double amount, bool emphasised = false,
                   QWidget* trailing = nullptr) {
        auto* line = new QHBoxLayout;
        auto* left = label(name + QStringLiteral("Label"), m_totals);
        left->setText(caption);
        auto* right = label(name + QStringLiteral("Value"), m_totals);
        right->setText(formatMoney(currency, amount));
        const AppTextStyle style = emphasised ? AppTextStyle::titleMedium : AppTextStyle::bodyMedium;
        styleLabel(left, theme.text(style),
                   emphasised ? theme.colors.onSurface : theme.colors.onSurfaceVariant);
        styleLabel(right, theme.text(style), emphasised ? theme.colors.primary : theme.colors.onSurface);
        line->addWidget(left, 1);
        if (trailing) line->addWidget(trailing);
        line->addWidget(right);
        m_totalsLayout->addLayout(line);
    };
    row(QStringLiteral("subtotal"), texts.subtotal(), fromMinorUnits(cart.subtotalMinor()));
    if (m_business.discountEnabled) {
        AppButton* edit = nullptr;
        if (m_business.discountMode == QLatin1String("seller")) {
            edit = new AppButton(texts.edit(), AppButton::Variant::text, m_totals);
            edit->setObjectName(QStringLiteral("cartDiscountEdit"));
            connect(edit, &QAbstractButton::clicked, this, [this] {
                const std::shared_ptr<PosCart> held = m_cart;
                QPointer<CartPanel> self = this;
                editCartAmountDialog(
                    this, [held](double amount) { held->setDiscount(amount); }, textsFor(this).discount(),
                    held->state().discountAmount);
                if (self) emit self->edited();
            });
        }
        row(QStringLiteral("discount"), texts.discount(), cart.effectiveDiscount(m_business), false, edit);
    }
    if (m_business.serviceChargePercent > 0 && !cart.lines.isEmpty())
        row(QStringLiteral("service"),
            texts.serviceWithPercent(formatPctLabel(m_business.serviceChargePercent)),
            cart.computedServiceCharge(m_business));
    if (m_business.taxPercent > 0 && !cart.lines.isEmpty())
        row(QStringLiteral("tax"), texts.taxWithPercent(formatPctLabel(m_business.taxPercent)),
            cart.computedTax(m_business));
    auto* divider = new QFrame(m_totals);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.divider)));
    m_totalsLayout->addWidget(divider);
    row(QStringLiteral("total"), texts.total(), cart.finalTotal(m_business), true);
    showNewChildren(m_totals);
}

void CartPanel::scrollToEnd() {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // To the newest line: the totals may follow it in the same area.
    m_linesBody->activate();
    int end = bar->maximum();
    if (m_linesLayout->count() > 1) {
        if (QWidget* newest = m_linesLayout->itemAt(m_linesLayout->count() - 2)->widget())
            end = std::clamp(newest->geometry().bottom() + 1 - m_scroll->viewport()->height(), bar->value(),
                             bar->maximum());
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(end);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorvane

#include "moc_cart_panel.cpp"
