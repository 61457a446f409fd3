/*
 * Asks how an owed balance was paid, by one method or split over several lines. m_payment holds
 * the choices and the rules for them; handlers change it and then call refresh(), mostly queued,
 * which draws the lines again from it. A second small dialog takes the amount of one line.
 * submit() keeps the answer in m_chosen before it accepts, and the coroutine at the end opens the
 * dialog, waits until it is finished and returns that answer, or nothing after a cancel. While the
 * dialog is open, follow() adjusts it to a changed debt.
 */
#include "features/sales/presentation/clear_balance_dialog.h"

#include "core/state/next_emission.h"
#include "core/utils/money_format.h"
#include "core/utils/money_units.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/widget_style.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "l10n/widget_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kDialogMaxWidth = 480;
// Kept free on each side of the dialog in a narrow window.
constexpr int kDialogSideInset = 20;

} // namespace

// The title and button texts are left empty here; retranslate() fills them in, since they depend
// on m_closeOrder as well as on the language.
ClearBalanceDialog::ClearBalanceDialog(double amount, QString currency, QStringList paymentMethodNames,
                                       bool closeOrder, Scheduler& keys, QWidget* parent)
    : AppDialog(QString(), parent)
    , m_payment(amount, std::move(paymentMethodNames))
    , m_currency(std::move(currency))
    , m_closeOrder(closeOrder) {
    setObjectName(QStringLiteral("clearBalanceDialog"));
    // One width from the start, as wide as the window allows: sized to its
    // first content it was too narrow for the split lines' texts.
    const QWidget* host = parent ? parent->window() : nullptr;
    setFixedWidth(
        std::clamp(host ? host->width() - 2 * kDialogSideInset : kDialogMaxWidth, 280, kDialogMaxWidth));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    m_amount = new QLabel(content);
    m_amount->setObjectName(QStringLiteral("balanceAmount"));
    column->addWidget(m_amount);
    m_prompt = new QLabel(content);
    m_prompt->setWordWrap(true);
    column->addWidget(m_prompt);
    m_body = new QWidget(content);
    // A layout constructed with a widget installs itself on it, so the pointer need not be kept.
    // refresh() empties and refills this layout, while m_body itself stays.
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    m_splitToggle = new AppSwitchRow(QString(), QString(), content);
    m_splitToggle->setObjectName(QStringLiteral("balanceSplitToggle"));
    connect(m_splitToggle, &AppSwitchRow::toggled, this, [this](bool on) {
        // The model changes at once but the drawing waits for the next turn of the loop, so the
        // switch can finish its own signal first. The handlers in refresh() that redraw do the
        // same.
        m_payment.setSplitMode(on);
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    column->addWidget(m_splitToggle);
    setContent(content);
    m_cancel = addAction(QString(), AppButton::Variant::text, QDialog::Rejected);
    m_cancel->setObjectName(QStringLiteral("balanceCancel"));
    m_confirm = addAction(QString(), AppButton::Variant::filled, QDialog::Accepted);
    m_confirm->setObjectName(QStringLiteral("balanceConfirm"));
    // Drops the connections made from the button so far, so a click does not close the dialog
    // without passing submit(). It has to stand before the two calls below, which wire the button
    // up again.
    m_confirm->disconnect();
    connect(m_confirm, &QAbstractButton::clicked, this, &ClearBalanceDialog::submit);
    setMainAction(m_confirm, keys);
    screenReady();
}

// If m_payment gives no parts, nothing happens and the dialog stays open. m_chosen is set before
// accept(), because whoever waits for the end reads it straight after.
void ClearBalanceDialog::submit() {
    if (const auto parts = m_payment.submit()) {
        m_chosen = parts;
        accept();
    }
}

void ClearBalanceDialog::follow(std::optional<double> owed) {
    // Closed already: its answer was read, a change now means nothing to it.
    if (!isVisible()) return;
    // No debt, or less than one minor unit of it, leaves nothing to pay: the dialog closes as
    // rejected and m_chosen stays empty.
    if (!owed || toMinorUnits(*owed) < 1) {
        reject();
        return;
    }
    // Compared in minor units, so 12.30 against 12.3000001 is no change, and the user's lines are
    // not redrawn for a rounding difference.
    if (toMinorUnits(*owed) == toMinorUnits(m_payment.amount())) return;
    m_payment.setAmount(*owed);
    refresh();
}

void ClearBalanceDialog::editAmount(int index) {
    if (index < 0 || index >= m_payment.lines().size()) return;
    auto* entry = new BalanceAmountDialog(m_payment.lines().at(index).amount, this);
    entry->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ClearBalanceDialog> self = this;
    // Delete on close is a deferred delete, so the entry can still be read when finished arrives.
    // A cancelled entry has no value and changes nothing. refresh() is called directly here, as
    // the signal comes from the entry and not from a widget that refresh() replaces.
    connect(entry, &QDialog::finished, this, [self, entry, index] {
        if (!self || !entry->value()) return;
        self->m_payment.setLineAmount(index, *entry->value());
        self->refresh();
    });
    entry->open();
}

// Brings the whole dialog in line with m_payment. The order counts: new lines first, then the
// confirm button's state, the focus and the Tab chain, and the height last, when everything to be
// measured is in place.
void ClearBalanceDialog::refresh() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    m_amount->setText(formatMoney(m_currency, m_payment.amount()));
    m_prompt->setText(m_payment.splitMode() ? texts.allocateBalanceBetweenPaymentMethods()
                                            : texts.howWasBalancePaid());
    m_splitToggle->setTexts(texts.splitPayment(),
                            m_payment.canSplit() ? QString() : texts.addAtLeastTwoPaymentMethods());
    m_splitToggle->setEnabled(m_payment.canSplit());
    m_splitToggle->setChecked(m_payment.splitMode());
    // Keys in the lines rebuilt, or on the button about to change, would be
    // passed on to whatever follows in the Tab chain.
    const QWidget* keys = focusWidget();
    const bool keysMove = !keys || keys == m_confirm || m_body->isAncestorOf(keys);
    // Clears away the lines drawn before, with their buttons. This is why their handlers queue the
    // refresh: run directly, it would remove a button in the middle of its own click.
    clearLayout(m_body->layout());
    // Built in a part of its own, shown at once below: widgets added to a
    // dialog on show appear a turn later, and the fit would miss them.
    auto* lines = new QWidget;
    auto* body = new QVBoxLayout(lines);
    body->setContentsMargins(0, 0, 0, 0);
    if (!m_payment.splitMode()) {
        auto* grid = new QGridLayout;
        grid->setSpacing(AppSpacing::sm);
        int i = 0;
        for (const QString& method : m_payment.methods()) {
            const bool selected = method == m_payment.selectedMethod();
            auto* tile = new AppButton(localizedPaymentMethodName(texts, method),
                                       selected ? AppButton::Variant::tonal : AppButton::Variant::outlined);
            tile->setObjectName(QStringLiteral("balanceMethodTile"));
            tile->setIcon(appIcon(paymentMethodIcon(method),
                                  selected ? theme.colors.primary : theme.colors.onSurfaceVariant));
            tile->setCheckable(true);
            tile->setChecked(selected);
            if (selected) {
                tile->setStyleSheet(QStringLiteral("border: 2px solid %1;").arg(theme.colors.primary.name()));
            }
            connect(tile, &QAbstractButton::clicked, this, [this, method] {
                m_payment.selectMethod(method);
                QMetaObject::invokeMethod(
                    this, [this] { refresh(); }, Qt::QueuedConnection);
            });
            // Two tiles to a row: i = 2 goes to row 1, column 0, and i = 3 to row 1, column 1.
            grid->addWidget(tile, i / 2, i % 2);
            ++i;
        }
        body->addLayout(grid);
    } else {
        // The status takes the whole width and the button goes under it: side
        // by side, "Balance last line to total" was cut at both ends.
        auto* status = new QVBoxLayout;
        status->setSpacing(0);
        auto* state = new QLabel;
        state->setWordWrap(true);
        state->setObjectName(QStringLiteral("balanceSplitStatus"));
        if (m_payment.splitValid()) {
            state->setText(texts.splitAmountsMatchTotal());
            styleLabel(state, theme.text(AppTextStyle::bodyMedium), theme.colors.primary);
        } else {
            // The model keeps the difference in minor units, and it is turned back into an amount
            // just for display.
            state->setText(
                texts.differenceAmount(formatMoney(m_currency, fromMinorUnits(m_payment.differenceMinor()))));
            styleLabel(state, theme.text(AppTextStyle::bodyMedium), theme.colors.error);
        }
        status->addWidget(state);
        auto* balance = new AppButton(texts.balanceLastLineToTotal(), AppButton::Variant::text);
        balance->setObjectName(QStringLiteral("balanceLastLine"));
        connect(balance, &QAbstractButton::clicked, this, [this] {
            m_payment.balanceLastLine();
            QMetaObject::invokeMethod(
                this, [this] { refresh(); }, Qt::QueuedConnection);
        });
        status->addWidget(balance, 0, Qt::AlignTrailing);
        body->addLayout(status);
        const QList<SalePaymentSplitInput>& lines = m_payment.lines();
        for (int i = 0; i < lines.size(); ++i) {
            auto* row = new QHBoxLayout;
            auto* method = new AppComboBox;
            method->setObjectName(QStringLiteral("balanceLineMethod"));
            // Names as stored, so two similar methods stay apart.
            method->addItems(m_payment.methods());
            // A name that is not in the list gives -1, which is shown as the first entry.
            method->setCurrentIndex(std::max(0, int(m_payment.methods().indexOf(lines.at(i).methodName))));
            // No refresh is needed: the box already shows the new choice, and the method has no
            // part in the amounts. The handler keeps the line's index, which holds until the lines
            // are drawn again.
            connect(method, &QComboBox::activated, this,
                    [this, method, i](int index) { m_payment.setLineMethod(i, method->itemText(index)); });
            row->addWidget(method, 1);
            auto* amount =
                new AppButton(formatMoney(m_currency, lines.at(i).amount), AppButton::Variant::tonal);
            amount->setObjectName(QStringLiteral("balanceLineAmount"));
            connect(amount, &QAbstractButton::clicked, this, [this, i] { editAmount(i); });
            row->addWidget(amount);
            // Asks the model whether a line may go, so the minimum number of lines is decided
            // there and not here.
            if (m_payment.canRemoveLines()) {
                auto* remove = new AppIconButton(AppIconKind::close);
                remove->setObjectName(QStringLiteral("balanceLineRemove"));
                connect(remove, &QAbstractButton::clicked, this, [this, i] {
                    m_payment.removeLine(i);
                    QMetaObject::invokeMethod(
                        this, [this] { refresh(); }, Qt::QueuedConnection);
                });
                row->addWidget(remove);
            }
            body->addLayout(row);
        }
        auto* add = new AppButton(texts.addSplitLine(), AppButton::Variant::text);
        add->setObjectName(QStringLiteral("balanceAddLine"));
        add->setIcon(appIcon(AppIconKind::add, theme.colors.primary));
        connect(add, &QAbstractButton::clicked, this, [this] {
            m_payment.addLine();
            QMetaObject::invokeMethod(
                this, [this] { refresh(); }, Qt::QueuedConnection);
        });
        body->addWidget(add, 0, Qt::AlignLeading);
    }
    m_body->layout()->addWidget(lines);
    if (isVisible()) lines->show();
    // Set before the focus is moved, since a disabled button cannot take it.
    m_confirm->setEnabled(m_payment.canSubmit());
    if (keysMove) keysToMainAction();
    // The lines just built join the Tab chain at its end, after the switch
    // and the actions made with the dialog: Tab reads it top to bottom.
    if (previousInFocusChain() != m_confirm) {
        // The Tab chain is a ring that starts at the dialog, so the widget before the dialog is
        // the last one, here the end of the new lines. The loop hangs the switch, cancel and
        // confirm behind it in turn. Confirm is then last, and the test above skips this until new
        // widgets join.
        QWidget* previous = previousInFocusChain();
        for (QWidget* next :
             std::initializer_list<QWidget*>{m_splitToggle->switchButton(), m_cancel, m_confirm}) {
            setTabOrder(previous, next);
            previous = next;
        }
    }
    // The height for this width: wrapped texts take more than adjustSize()
    // gives them, which pressed the split lines onto each other.
    m_body->layout()->activate();
    layout()->activate();
    const int wanted = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    // The minimum is a floor for a layout that reports less height for this width than it can be
    // squeezed into.
    resizeKeepingPlace(std::max(wanted, minimumSizeHint().height()));
}

void ClearBalanceDialog::retranslate() {
    const AppLocalizations texts = textsFor(this);
    setWindowTitle(m_closeOrder ? texts.payAndCloseOrder() : texts.clearOutstandingBalance());
    // The visible title is a label inside the dialog, found by its object name. It was built from
    // an empty string, so it gets its text here.
    if (auto* title = findChild<QLabel*>(QStringLiteral("appDialogTitle"))) title->setText(windowTitle());
    m_cancel->setText(texts.cancel());
    m_confirm->setText(m_closeOrder ? texts.payAndCloseOrder() : texts.clearBalance());
    m_confirm->setIcon(appIcon(AppIconKind::check, appTheme().colors.onPrimary));
    refresh();
}

void ClearBalanceDialog::restyle() {
    AppDialog::restyle();
    const AppThemeData& theme = appTheme();
    styleLabel(m_amount, theme.text(AppTextStyle::headlineMedium), theme.colors.onSurface);
    styleLabel(m_prompt, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
}

BalanceAmountDialog::BalanceAmountDialog(double amount, QWidget* parent)
    : AppDialog(textsFor(parent).amount(), parent) {
    setObjectName(QStringLiteral("balanceAmountDialog"));
    const AppLocalizations texts = textsFor(parent);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("balanceAmountField"));
    m_field->setPlaceholderText(texts.amount());
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An amount of 12.5 appears as "12.50"; 0 or less leaves the field empty, so the placeholder
    // shows and there is no zero to delete first.
    if (amount > 0) m_field->setText(QString::number(amount, 'f', 2));
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = filterBalanceAmountText(text);
        // textEdited is sent for typing and not for setText(), so this does not call itself. Text
        // that is already fine is left alone, because setText() would move the cursor to the end.
        if (kept != text) m_field->setText(kept);
    });
    connect(m_field, &QLineEdit::returnPressed, this, &BalanceAmountDialog::submit);
    setContent(m_field);
    addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    AppButton* ok = addAction(texts.ok(), AppButton::Variant::filled, QDialog::Accepted);
    ok->setObjectName(QStringLiteral("balanceAmountOk"));
    // As with the confirm button above: the click must go through submit(), so that unusable text
    // cannot close the dialog as accepted.
    ok->disconnect();
    connect(ok, &QAbstractButton::clicked, this, &BalanceAmountDialog::submit);
    m_field->setFocus();
    screenReady();
}

// Text that does not parse leaves the dialog open with what was typed. m_value is set before
// accept(), because editAmount() reads it when finished arrives.
void BalanceAmountDialog::submit() {
    if (const auto value = parseBalanceAmount(m_field->text())) {
        m_value = value;
        accept();
    }
}

// The strings and the callback are taken by value, since a coroutine's frame outlives the call and
// references could dangle after the wait. context is used before the wait and not after it, so it
// may go away meanwhile.
QCoro::Task<std::optional<QList<SalePaymentSplitInput>>>
showCloseOrderPaymentDialog(QWidget* context, QString currency, QStringList paymentMethodNames, double amount,
                            Scheduler& keys, std::function<void(ClearBalanceDialog&)> opened) {
    if (!context) co_return std::nullopt;
    auto* dialog = new ClearBalanceDialog(amount, std::move(currency), std::move(paymentMethodNames), true,
                                          keys, context->window());
    // The dialog belongs to the window and dies with it if that closes during the wait; the
    // pointer is then null, and the answer is nothing.
    QPointer<ClearBalanceDialog> open = dialog;
    dialog->open();
    // Called after open(), because follow() ignores a dialog that is not visible yet. This is the
    // caller's chance to connect the debt's changes to it.
    if (opened) opened(*dialog);
    co_await nextEmission(dialog, &QDialog::finished);
    if (!open) co_return std::nullopt;
    // Copied out before the dialog is handed over for deletion.
    const auto chosen = open->chosen();
    open->deleteLater();
    co_return chosen;
}

} // namespace quorvane

#include "moc_clear_balance_dialog.cpp"
