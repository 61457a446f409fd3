/*
 * Runs the payment step of a sale: the choices live in plain members, and the widgets are a
 * picture of them that is thrown away and drawn again. A click goes to a public setter, which
 * changes the members and calls rebuild(); that makes a new body for the current mode, updates the
 * confirm button and fits the height. Credit, split and single method are tried in that order by
 * both canConfirm() and submit(), so a new mode has to be added to both. submit() stores the
 * result before it accepts. For a reused dialog startSale() puts the members back and redraws the
 * header too.
 */
#include "features/sales/presentation/checkout_payment_dialog.h"

#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/widget_style.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/sales/presentation/cart_panel.h"
#include "features/sales/presentation/customer_picker.h"
#include "l10n/widget_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// A payment method tile: its icon and name; the chosen one has a 2-pixel
// border in the primary colour and a small check mark at its end.
class MethodTile : public AppButton {
public:
    // The checked state is what paintEvent() reads. A click on a checkable button flips that
    // state, but the click also ends in rebuild(), which replaces the tile with one drawn from
    // m_selectedMethod.
    MethodTile(const QString& text, bool selected)
        : AppButton(text, selected ? Variant::tonal : Variant::outlined) {
        setCheckable(true);
        setChecked(selected);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        AppButton::paintEvent(event);
        if (!isChecked()) return;
        const AppThemeData& theme = appTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        const int radius = theme.tonalButton.radius;
        // A 2-pixel pen lies half on each side of its path, so the path is moved in by 1 pixel; on
        // the bare rectangle the outer half of the border would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
        const qreal size = 16;
        // The mark sits 8 pixels from the trailing edge: a tile 200 wide gets x = 200 - 8 - 16 =
        // 176, and a right-to-left one gets x = 8.
        const qreal x = layoutDirection() == Qt::RightToLeft ? 8 : width() - 8 - size;
        paintAppIcon(painter, QRectF(x, (height() - size) / 2, size, size), AppIconKind::checkCircle,
                     theme.colors.primary, layoutDirection());
    }
};

QLabel* styled(const QString& text, AppTextStyle style, const QColor& color, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    styleLabel(label, appTheme().text(style), color);
    return label;
}

// Label, optional button, amount: one row of the credit section.
QWidget* amountRow(const QString& label, double amount, const QString& currency, const QColor& color,
                   QWidget* button = nullptr) {
    // The stretch of 1 on the label takes the spare width, so the button and the amount end up at
    // the trailing edge. The row has no parent yet; the layout it is added to gives it one.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styled(label, AppTextStyle::bodyLarge, appTheme().colors.onSurface), 1);
    if (button) layout->addWidget(button);
    auto* value = styled(formatMoney(currency, amount), AppTextStyle::titleMedium, color);
    value->setObjectName(QStringLiteral("checkoutAmountValue"));
    layout->addWidget(value);
    return row;
}

// The dialog's scrolling body asks for all of its content's height, so the
// dialog grows with it; it scrolls only once the window is too short.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // QScrollArea limits its own hint to a moderate size, so the height is replaced by what the
    // content needs. Wrapped labels need more height in less width, hence the question for the
    // viewport's real width; before the first layout that may be 0, and the content's preferred
    // width stands in.
    QSize sizeHint() const override {
        QSize hint = QScrollArea::sizeHint();
        if (QWidget* content = widget()) {
            const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
            const int height =
                content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
            hint.setHeight(height + 2 * frameWidth());
        }
        return hint;
    }
    // The low floor of 96 is what lets the dialog become shorter than its content in a small
    // window; the rest is then reached by scrolling.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 96}; }
};

// Room the dialog keeps from the window's edges.
constexpr int kSideInset = 20;
// Used for the height limit in fitToContent() and again when the dialog is resized there, so both
// keep the same distance.
constexpr int kTopBottomInset = 28;
constexpr int kMaxWidth = 480;

} // namespace

// The tests match parts of words in lower case and the first hit wins, so their order matters:
// "Bank card" gets the card icon, because "card" is tried before "bank", and "Mobile transfer"
// gets the bank. A name with none of the words, or an empty one, gets the wallet.
AppIconKind paymentMethodTileIcon(const QString& name) {
    const QString n = name.toLower();
    auto has = [&n](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&n](const char* w) { return n.contains(QLatin1String(w)); });
    };
    if (has({"cash"})) return AppIconKind::money;
    if (has({"card", "credit", "debit"})) return AppIconKind::payments;
    if (has({"transfer", "bank"})) return AppIconKind::bank;
    if (has({"mobile", "momo", "phone"})) return AppIconKind::phone;
    if (has({"pos", "terminal"})) return AppIconKind::pointOfSale;
    if (has({"cheque", "check"})) return AppIconKind::notes;
    return AppIconKind::wallet;
}

CheckoutPaymentDialog::CheckoutPaymentDialog(BusinessEntity business, QStringList methodNames,
                                             const CartState& cart, Sources sources, QWidget* parent)
    : AppDialog(textsFor(parent).choosePayment(), parent)
    , m_business(std::move(business))
    , m_methodNames(std::move(methodNames))
    , m_sources(std::move(sources)) {
    setObjectName(QStringLiteral("checkoutPaymentDialog"));
    // The header band names the dialog; the title stays for assistive tools.
    setWindowTitle(textsFor(parent).choosePayment());
    hideTitle();
    // Comes after the member initialisers, since the total is worked out from m_business and the
    // first method from m_methodNames, and before the widgets, which it does not need.
    resetSale(cart);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("checkoutHeader"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::sm, AppSpacing::md);
    auto* total = new QLabel;
    total->setObjectName(QStringLiteral("checkoutTotal"));
    // Kept as a plain QWidget pointer; retranslate() and restyle() cast it back to QLabel without
    // a check, so it must stay a QLabel.
    m_totalLabel = total;
    headerRow->addWidget(total, 1);
    auto* close = new AppIconButton(AppIconKind::close);
    close->setObjectName(QStringLiteral("checkoutClose"));
    // Off the Tab chain, as every dialog's cross: a Return meant for the
    // sale must never close it. Escape closes.
    close->setFocusPolicy(Qt::ClickFocus);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(m_header);

    // A customer chosen in this row arrives in setCustomer(), which also completes a credit sale
    // that was waiting for one.
    m_customerRow = new CustomerSelectorRow(
        m_sources.customers, m_sources.customerRepository, m_sources.clock, m_business.id, std::nullopt,
        [this](const std::optional<CustomerEntity>& customer) { setCustomer(customer); });
    m_customerRow->setObjectName(QStringLiteral("checkoutCustomerRow"));
    column->addWidget(m_customerRow);

    m_scroll = new FittingScrollArea;
    m_scroll->setObjectName(QStringLiteral("checkoutBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The dialog's surface shows through, not the window colour.
    m_scroll->viewport()->setAutoFillBackground(false);
    // The holder stays for the dialog's whole life while rebuild() swaps m_body inside it. That is
    // why the event filter can be installed once, here.
    auto* holder = new QWidget;
    m_bodyLayout = new QVBoxLayout(holder);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(holder);
    // After setWidget, which turns the filling on.
    holder->setAutoFillBackground(false);
    // Parts settle their sizes a moment after they are built (fonts, a new
    // split line): the dialog follows.
    holder->installEventFilter(this);
    // The body takes the stretch, so header, customer row and confirm button keep their own
    // heights and stay in view while the body scrolls.
    column->addWidget(m_scroll, 1);

    m_confirm = new AppButton(QString(), AppButton::Variant::filled);
    m_confirm->setObjectName(QStringLiteral("checkoutConfirm"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { submit(); });
    column->addWidget(m_confirm);
    setMainAction(m_confirm, m_sources.scheduler);
    setContent(content);
    // Has to stay last: rebuild() does nothing before the screen is ready, and from then on it
    // uses the header, scroll area, body layout and confirm button made above.
    screenReady();
}

// Resets the members and the width but touches none of the child widgets, so the constructor can
// call it before they exist. startSale() therefore has to clear the customer row and redraw by
// itself.
void CheckoutPaymentDialog::resetSale(const CartState& cart) {
    m_total = cart.finalTotal(m_business);
    // Set before the splits, which are built from the total and this method.
    m_selectedMethod = initialCheckoutMethod(m_methodNames);
    m_splits = initialSplits(m_total, m_selectedMethod, m_methodNames);
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    m_creditPayMethod = m_methodNames.value(0);
    m_splitEnabled = false;
    m_credit = false;
    m_paidNow = 0;
    m_customer.reset();
    m_awaitingCreditCustomer = false;
    m_result.reset();
    // One width per sale: the parts shown below never widen it.
    const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    const int room = host ? host->width() - 2 * kSideInset : kMaxWidth;
    // A window 400 wide gives 400 - 40 = 360; one of 1000 gives the maximum of 480. Below 320 the
    // floor of 280 wins and the side insets shrink. Without a parent the width is 480.
    setFixedWidth(std::clamp(room, 280, kMaxWidth));
}

void CheckoutPaymentDialog::startSale(BusinessEntity business, QStringList methodNames,
                                      const CartState& cart) {
    m_business = std::move(business);
    m_methodNames = std::move(methodNames);
    // A customer sheet left open over the last sale goes with it.
    disconnect(m_creditPickerGone);
    // Direct children are enough for sheets opened over this dialog. findChildren() returns a list
    // of its own, so closing sheets does not disturb the loop.
    for (AppBottomSheet* sheet : findChildren<AppBottomSheet*>(Qt::FindDirectChildrenOnly))
        sheet->close();
    // Needs the new business and method names, so it follows the two assignments above.
    resetSale(cart);
    m_customerRow->setSelected(std::nullopt);
    // A full retranslate rather than a rebuild, because the amount in the header is part of its
    // text; it ends in rebuild() and so redraws the rest as well.
    retranslate();
}

CheckoutPaymentDialog::~CheckoutPaymentDialog() {
    // The sheet may outlive us by a moment; it must not call back into a
    // half-destroyed dialog.
    disconnect(m_creditPickerGone);
}

void CheckoutPaymentDialog::selectMethod(const QString& name) {
    m_selectedMethod = name;
    rebuild();
}

// With fewer than two methods the call is ignored, in step with the disabled switch. Switching off
// leaves m_splits as it is, so the same lines and amounts come back when split is switched on
// again.
void CheckoutPaymentDialog::setSplitEnabled(bool enabled) {
    if (!canSplit()) return;
    m_splitEnabled = enabled;
    rebuild();
}

void CheckoutPaymentDialog::setSplitMethod(qsizetype index, const QString& name) {
    if (index < 0 || index >= m_splits.size()) return;
    m_splits[index].methodName = name;
    rebuild();
}

// The amount is stored as given, without a clamp. Lines that do not add up are allowed while
// editing; canConfirm() holds the sale back until splitValid() agrees. The index check matters
// because the amount may arrive later, when the lines have changed.
void CheckoutPaymentDialog::setSplitAmount(qsizetype index, double amount) {
    if (index < 0 || index >= m_splits.size()) return;
    m_splits[index].amount = amount;
    rebuild();
}

// The new line starts with the first method and 0, so the sum of the split does not change, even
// if that method already has a line.
void CheckoutPaymentDialog::addSplitLine() {
    m_splits.append({m_methodNames.value(0), 0});
    rebuild();
}

// A split keeps at least two lines: from three, one can go, and the next call is refused.
// buildSplitBlock() shows the remove buttons by the same limit.
void CheckoutPaymentDialog::removeSplitLine(qsizetype index) {
    if (m_splits.size() <= 2 || index < 0 || index >= m_splits.size()) return;
    m_splits.removeAt(index);
    rebuild();
}

void CheckoutPaymentDialog::balanceLastLine() {
    m_splits = balanceLastToTotal(m_splits, m_total);
    rebuild();
}

// Switching off takes effect at once. Switching on does so too if a named customer is selected;
// otherwise m_credit stays false, the customer sheet opens, and setCustomer() finishes the switch
// or the end of the sheet undoes it.
void CheckoutPaymentDialog::setCreditSale(bool on) {
    // A later toggle outdates a sheet opened by an earlier one: a customer
    // picked there is still selected, but no longer turns credit on.
    m_awaitingCreditCustomer = false;
    if (!on) {
        m_credit = false;
        rebuild();
        return;
    }
    if (m_customer && !m_customer->isWalkIn) {
        m_credit = true;
        // Credit and split exclude each other. setCustomer() clears the split in the same way when
        // it turns credit on.
        m_splitEnabled = false;
        rebuild();
        return;
    }
    // A credit sale needs someone to owe it: pick one first, in the sheet
    // already asking if there is one.
    m_awaitingCreditCustomer = true;
    if (m_creditPicker && m_creditPicker->isVisible()) return;
    // An earlier sheet may be hidden but not destroyed yet. Its connection is dropped before the
    // handle is overwritten, because afterwards neither startSale() nor the destructor could reach
    // it.
    disconnect(m_creditPickerGone);
    m_creditPicker = m_customerRow->openPicker();
    // Queued: the sheet goes in a deferred delete, and a rebuild from inside
    // its teardown moves the keys, and Qt then walks our children into the
    // half-destroyed sheet.
    m_creditPickerGone = connect(
        m_creditPicker, &QObject::destroyed, this,
        [this] {
            // The QPointer goes null with its sheet, so by the time this queued call runs, a
            // non-null value can belong only to a sheet opened since.
            if (m_creditPicker) return; // a newer sheet asks now
            m_awaitingCreditCustomer = false;
            rebuild(); // the switch shows off again
        },
        Qt::QueuedConnection);
}

// With a total of 50, an entry of 70 becomes 50 and -5 becomes 0; NaN and infinity count as 0. The
// inner max keeps the upper bound from falling below the lower one with a negative total, which
// std::clamp does not allow.
void CheckoutPaymentDialog::setPaidNow(double amount) {
    m_paidNow = std::clamp(std::isfinite(amount) ? amount : 0.0, 0.0, std::max(0.0, m_total));
    rebuild();
}

void CheckoutPaymentDialog::setCreditPayMethod(const QString& name) {
    m_creditPayMethod = name;
    rebuild();
}

// A walk-in counts as no customer and is stored as nullopt. While a credit sale waits, a named
// customer turns it on and a walk-in or none ends the wait with credit off. If credit is already
// on, losing the named customer turns it off.
void CheckoutPaymentDialog::setCustomer(const std::optional<CustomerEntity>& customer) {
    const bool named = customer && !customer->isWalkIn;
    m_customer = named ? customer : std::nullopt;
    // Gives the row the stored value rather than the one passed in, so a walk-in is handed back as
    // no selection.
    if (m_customerRow) m_customerRow->setSelected(m_customer);
    if (m_awaitingCreditCustomer) {
        m_awaitingCreditCustomer = false;
        if (named) {
            m_credit = true;
            m_splitEnabled = false;
        }
    } else if (m_credit && !named) {
        m_credit = false;
    }
    rebuild();
}

// The difference is the sum of the lines minus the total: 30 and 15 against 50 give -5, and an
// excess is positive. It is taken in whole minor units, so binary fractions leave no stray
// remainder.
QString CheckoutPaymentDialog::splitStatusText() const {
    const AppLocalizations texts = textsFor(this);
    if (splitValid(m_splits, m_total)) return texts.splitAmountsMatchTotal();
    const double diff = fromMinorUnits(splitSumMinor(m_splits) - toMinorUnits(m_total));
    return texts.differenceAmount(formatMoney(m_business.currency, diff));
}

// Credit is asked first, as in submit(). A credit sale needs a named customer, whatever the part
// paid now; a split has to match the total; a single method pays the whole total and has nothing
// to add up.
bool CheckoutPaymentDialog::canConfirm() const {
    if (m_credit) return m_customer && !m_customer->isWalkIn;
    if (m_splitEnabled) return splitValid(m_splits, m_total);
    return true;
}

// Checks again although the button is disabled when the sale is not ready, since this method is
// public. m_result is filled before accept(), so code that reacts to the dialog's end can already
// read it; after a reject it stays empty.
void CheckoutPaymentDialog::submit() {
    if (!canConfirm()) return;
    CheckoutPaymentResult result;
    if (m_credit) {
        result = creditCheckoutResult(m_total, m_paidNow, m_creditPayMethod);
    } else if (m_splitEnabled) {
        result = splitCheckoutResult(m_splits);
    } else {
        result = singleCheckoutResult(m_total, m_selectedMethod);
    }
    // The customer goes with all three kinds of payment, not just with credit.
    if (m_customer && !m_customer->isWalkIn) result.customerId = m_customer->id;
    m_result = result;
    accept();
}

void CheckoutPaymentDialog::editAmount(const QString& title, double initial,
                                       std::function<void(double)> save) {
    QPointer<CheckoutPaymentDialog> self = this;
    // Run after the click has returned: the amount dialog has its own loop.
    QTimer::singleShot(0, this, [self, title, initial, save] {
        if (self) editCartAmountDialog(self, save, title, initial);
    });
}

// Two tiles to a row: the fourth, i = 3, lands in row 3 / 2 = 1 and column 3 % 2 = 1. Selection
// compares the stored names; the localized name is for display.
QWidget* CheckoutPaymentDialog::buildMethodGrid() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    int i = 0;
    for (const QString& name : m_methodNames) {
        const bool selected = name == m_selectedMethod;
        auto* tile = new MethodTile(localizedPaymentMethodName(texts, name), selected);
        tile->setObjectName(QStringLiteral("checkoutMethodTile"));
        tile->setProperty("methodName", name);
        tile->setIcon(appIcon(paymentMethodTileIcon(name),
                              selected ? theme.colors.primary : theme.colors.onSurfaceVariant));
        // selectMethod() rebuilds straight from the tile's own click. That works because rebuild()
        // hides the old body and deletes it later, so the tile still exists when its signal
        // returns.
        connect(tile, &QAbstractButton::clicked, this, [this, name] { selectMethod(name); });
        layout->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    return grid;
}

QWidget* CheckoutPaymentDialog::buildSplitBlock() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);

    // The status gets the whole width and the button goes under it: side by
    // side, longer texts squeezed the status to a word per line.
    const bool valid = splitValid(m_splits, m_total);
    auto* statusText = styled(splitStatusText(), AppTextStyle::bodyMedium,
                              valid ? theme.colors.primary : theme.colors.error);
    statusText->setObjectName(QStringLiteral("checkoutSplitStatus"));
    statusText->setWordWrap(true);
    column->addWidget(statusText);
    auto* balance = new AppButton(texts.balanceLastLineToTotal(), AppButton::Variant::text);
    balance->setObjectName(QStringLiteral("checkoutBalanceLast"));
    connect(balance, &QAbstractButton::clicked, this, [this] { balanceLastLine(); });
    column->addWidget(balance, 0, Qt::AlignTrailing);

    for (qsizetype index = 0; index < m_splits.size(); ++index) {
        // The handlers below capture the line's index, not the line. An index stays right because
        // each change to the lines rebuilds the block with new handlers.
        const CartPaymentSplit split = m_splits[index];
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("checkoutSplitLine"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(0, 0, 0, 0);
        auto* method = new AppComboBox;
        for (const QString& name : m_methodNames)
            method->addItem(localizedPaymentMethodName(texts, name), name);
        // A name that is not in the list gives -1, which the max turns into the first entry.
        method->setCurrentIndex(std::max<qsizetype>(0, m_methodNames.indexOf(split.methodName)));
        // activated is sent for a user's choice, not for the setCurrentIndex() above, so building
        // the box does not start another rebuild. The stored name comes from the item's data, as
        // its text is localized.
        connect(method, &QComboBox::activated, this, [this, index, method](int chosen) {
            setSplitMethod(index, method->itemData(chosen).toString());
        });
        row->addWidget(method, 1);
        auto* amount =
            new AppButton(formatMoney(m_business.currency, split.amount), AppButton::Variant::tonal);
        amount->setObjectName(QStringLiteral("checkoutSplitAmount"));
        connect(amount, &QAbstractButton::clicked, this, [this, index, title = texts.amount()] {
            // The amount dialog runs a loop of its own, and this dialog may be gone when it
            // returns; the pointer is then null and the amount is dropped.
            QPointer<CheckoutPaymentDialog> self = this;
            editAmount(title, m_splits.value(index).amount, [self, index](double value) {
                if (self) self->setSplitAmount(index, value);
            });
        });
        row->addWidget(amount);
        if (m_splits.size() > 2) {
            auto* remove = new AppIconButton(AppIconKind::deleteOutline);
            remove->setObjectName(QStringLiteral("checkoutSplitRemove"));
            remove->setLabel(texts.remove());
            connect(remove, &QAbstractButton::clicked, this, [this, index] {
                // Runs after the click has returned, so the button is not replaced during its own
                // signal. removeSplitLine() checks the index again at that point.
                QTimer::singleShot(0, this, [this, index] { removeSplitLine(index); });
            });
            row->addWidget(remove);
        }
        column->addWidget(card);
    }
    auto* add = new AppButton(texts.addSplitLine(), AppButton::Variant::text);
    add->setObjectName(QStringLiteral("checkoutAddSplit"));
    add->setIcon(appIcon(AppIconKind::add, theme.colors.primary));
    connect(add, &QAbstractButton::clicked, this, [this] { addSplitLine(); });
    column->addWidget(add, 0, Qt::AlignLeft);
    return block;
}

QWidget* CheckoutPaymentDialog::buildCreditBlock() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const QString currency = m_business.currency;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("checkoutCreditSection"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);

    auto* header = new QHBoxLayout;
    header->addWidget(new AppIconView(
        AppIconKind::wallet, 20, [](const AppThemeData& t) { return t.colors.primary; }, block));
    const QString who = m_customer ? m_customer->name : texts.walkInCustomer();
    auto* title = styled(texts.creditSaleForCustomer(who), AppTextStyle::titleSmall, theme.colors.onSurface);
    // QLabel guesses the format by default, and a customer's name that looks like markup would be
    // rendered; this shows it literally.
    title->setTextFormat(Qt::PlainText);
    header->addWidget(title, 1);
    QString chip = texts.partial();
    QColor chipColor = theme.colors.tertiary;
    // With a total of 80, 0 paid reads unpaid, 30 partial and 80 paid in full. The zero test comes
    // first, so a sale with a total of 0 reads unpaid.
    if (m_paidNow <= 0) {
        chip = texts.unpaid();
        chipColor = theme.colors.error;
    } else if (m_paidNow >= m_total) {
        chip = texts.paidInFull();
        chipColor = theme.colors.primary;
    }
    auto* status = styled(chip, AppTextStyle::labelMedium, chipColor);
    status->setObjectName(QStringLiteral("checkoutCreditStatus"));
    header->addWidget(status);
    column->addLayout(header);

    column->addWidget(amountRow(texts.total(), m_total, currency, theme.colors.onSurface));
    auto* edit = new AppButton(texts.edit(), AppButton::Variant::tonal);
    edit->setObjectName(QStringLiteral("checkoutEditPaid"));
    connect(edit, &QAbstractButton::clicked, this, [this, title = texts.amountPaidNow()] {
        QPointer<CheckoutPaymentDialog> self = this;
        editAmount(title, m_paidNow, [self](double value) {
            if (self) self->setPaidNow(value);
        });
    });
    const double shownPaid = std::clamp(m_paidNow, 0.0, std::max(0.0, m_total));
    column->addWidget(amountRow(texts.paidNow(), shownPaid, currency, theme.colors.primary, edit));
    const double balance = roundToCents(std::clamp(m_total - m_paidNow, 0.0, std::max(0.0, m_total)));
    // A total of 80 with 30 paid leaves 50 and gets a row. After rounding to cents a real rest is
    // at least 0.01, so half a cent separates it from zero without comparing doubles for equality.
    if (balance > 0.005) {
        auto* row = amountRow(texts.creditBalance(), balance, currency, theme.colors.error);
        row->setObjectName(QStringLiteral("checkoutCreditBalance"));
        column->addWidget(row);
    }
    // The choice is shown for a part payment, such as 30 of 80. While it is hidden
    // m_creditPayMethod keeps its value, and submit() passes that on.
    if (m_paidNow > 0 && m_paidNow < m_total) {
        auto* row = new QHBoxLayout;
        row->addWidget(styled(texts.payVia(), AppTextStyle::bodyLarge, theme.colors.onSurface), 1);
        auto* via = new AppComboBox;
        via->setObjectName(QStringLiteral("checkoutPayVia"));
        // As stored: the part paid now is saved under exactly this name.
        via->addItems(m_methodNames);
        via->setCurrentIndex(std::max<qsizetype>(0, m_methodNames.indexOf(m_creditPayMethod)));
        connect(via, &QComboBox::activated, this,
                [this, via](int chosen) { setCreditPayMethod(via->itemText(chosen)); });
        row->addWidget(via);
        column->addLayout(row);
    }
    return block;
}

// Setters call this after changing a member, so the new widgets must be built from the members
// alone; state kept just in a widget would be lost here. The confirm button and the customer row
// live outside the body and survive.
void CheckoutPaymentDialog::rebuild() {
    if (!isScreenReady()) return;
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    // Keys in the part rebuilt, or on the button about to change, would be
    // passed on to whatever follows in the Tab chain.
    const QWidget* keys = focusWidget();
    // Focus elsewhere, such as in the customer row, is left where it is, so a rebuild does not
    // interrupt someone working there.
    const bool keysMove = !keys || keys == m_confirm || (m_body && m_body->isAncestorOf(keys));
    // Hidden at once so that the layout gives it no room beside the new body, but deleted later:
    // the call may come from a signal of one of its own children.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    if (m_credit) {
        column->addWidget(buildCreditBlock());
    } else {
        column->addWidget(m_splitEnabled ? buildSplitBlock() : buildMethodGrid());
        auto* split = new AppSwitchRow(texts.splitPayment(),
                                       canSplit() ? QString() : texts.addAtLeastTwoPaymentMethods());
        split->setObjectName(QStringLiteral("checkoutSplitBanner"));
        // The state is set before the handler is connected, so showing the current mode does not
        // count as a toggle.
        split->setChecked(m_splitEnabled);
        split->setEnabled(canSplit());
        connect(split, &AppSwitchRow::toggled, this,
                [this](bool on) { QTimer::singleShot(0, this, [this, on] { setSplitEnabled(on); }); });
        column->addWidget(split);
    }
    if (m_business.allowCreditSales) {
        auto* credit = new AppSwitchRow(texts.creditSale());
        credit->setObjectName(QStringLiteral("checkoutCreditBanner"));
        // Shows m_credit, not the last touch of the switch. If the customer sheet closes without a
        // pick, the rebuild that follows puts the switch back to off.
        credit->setChecked(m_credit);
        connect(credit, &AppSwitchRow::toggled, this,
                [this](bool on) { QTimer::singleShot(0, this, [this, on] { setCreditSale(on); }); });
        column->addWidget(credit);
    }
    column->addStretch();
    m_bodyLayout->addWidget(m_body);
    // Shown now rather than at the next turn of the loop, so it is measured below.
    if (isVisible()) m_body->show();

    m_confirm->setText(m_credit ? texts.completeCreditSale() : texts.completeSale());
    m_confirm->setIcon(
        appIcon(m_credit ? AppIconKind::wallet : AppIconKind::check, theme.filledButton.foreground));
    // Comes before the focus is moved below, since a disabled button cannot take it.
    m_confirm->setEnabled(canConfirm());
    if (keysMove) keysToMainAction();
    fitToContent();
}

// Works from the inside out: the holder's layout first, then the dialog's, so that the height
// asked for at the end rests on current sizes.
void CheckoutPaymentDialog::fitToContent() {
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    const int maxHeight = host ? host->height() - 2 * kTopBottomInset : QWIDGETSIZE_MAX;
    if (QLayout* holder = m_scroll->widget()->layout()) holder->activate();
    layout()->activate();
    // Measured again now that the body has its real width; the layouts
    // between the body and the dialog keep the sizes they saw last.
    for (QWidget* w = m_scroll; w && w != this; w = w->parentWidget())
        w->updateGeometry();
    layout()->invalidate();
    const int wanted = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    // In a window 600 high the limit is 600 - 56 = 544, so content that wants 700 gets 544 and
    // scrolls. The dialog's own minimum beats that limit in a very low window.
    const int height = std::max(minimumSizeHint().height(), std::min(wanted, maxHeight));
    // An unchanged height ends here. A resize can cause new layout requests, which lead back here
    // through eventFilter().
    if (height == this->height()) return;
    resizeKeepingPlace(height, kTopBottomInset);
}

// One change can send the holder several layout requests; m_fitQueued folds them into one fit on
// the next turn of the loop. The event is passed on in each case, as the layout still needs it.
bool CheckoutPaymentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && watched == m_scroll->widget() && !m_fitQueued) {
        m_fitQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the fit, so a request that comes out of it can queue another one.
            m_fitQueued = false;
            fitToContent();
        });
    }
    return AppDialog::eventFilter(watched, event);
}

void CheckoutPaymentDialog::showEvent(QShowEvent* event) {
    // The parts are measured once they are shown, before the dialog is centred.
    fitToContent();
    AppDialog::showEvent(event);
}

void CheckoutPaymentDialog::retranslate() {
    const AppLocalizations texts = textsFor(this);
    setWindowTitle(texts.choosePayment());
    auto* total = static_cast<QLabel*>(m_totalLabel);
    total->setTextFormat(Qt::RichText);
    // Both texts are escaped because the label is set to rich text. The two-argument arg() fills
    // both places in one pass, so a "%2" inside the first text would not be replaced.
    total->setText(QStringLiteral("<div>%1</div><div style='font-size:26px;font-weight:800'>%2</div>")
                       .arg(texts.choosePayment().toHtmlEscaped(),
                            formatMoney(m_business.currency, m_total).toHtmlEscaped()));
    rebuild();
}

// The colours and icons of the body are fixed when its widgets are made, so a theme change
// rebuilds it instead of restyling each part.
void CheckoutPaymentDialog::restyle() {
    AppDialog::restyle();
    const AppThemeData& theme = appTheme();
    // Without this the palette's Window colour would not be painted, and the header would look
    // like the rest of the dialog.
    m_header->setAutoFillBackground(true);
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::Window, theme.colors.primaryContainer);
    palette.setColor(QPalette::WindowText, theme.colors.onPrimaryContainer);
    m_header->setPalette(palette);
    styleLabel(static_cast<QLabel*>(m_totalLabel), theme.text(AppTextStyle::titleSmall),
               theme.colors.onPrimaryContainer);
    // The first pass is built by retranslate(), which follows at once.
    if (m_body) rebuild();
}

} // namespace quorvane

#include "moc_checkout_payment_dialog.cpp"
