#pragma once

#include "core/widgets/app_dialog.h"
#include "features/sales/domain/sale_payment_split_input.h"
#include "features/sales/presentation/balance_payment.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quorvane {

class AppSwitchRow;

// Asks how a balance was paid: in one method or split over several. It
// closes with the payment parts in line order, or with nothing; it writes
// nothing itself.
class ClearBalanceDialog : public AppDialog {
    Q_OBJECT
public:
    // `keys` tells a scanner's keys from a person's.
    ClearBalanceDialog(double amount, QString currency, QStringList paymentMethodNames, bool closeOrder,
                       Scheduler& keys, QWidget* parent = nullptr);

    BalancePayment& payment() { return m_payment; }
    const std::optional<QList<SalePaymentSplitInput>>& chosen() const { return m_chosen; }
    // Applies the model's state to the widgets.
    void refresh();
    // Follows what the sale owes now while the dialog is open: nothing owed,
    // or the order no longer open, closes it without a payment.
    void follow(std::optional<double> owed);
    void submit();
    // Opens the amount entry for a line.
    void editAmount(int index);

protected:
    void retranslate() override;
    void restyle() override;

private:
    BalancePayment m_payment;
    QString m_currency;
    bool m_closeOrder;
    std::optional<QList<SalePaymentSplitInput>> m_chosen;
    QLabel* m_amount;
    QLabel* m_prompt;
    QWidget* m_body;
    AppSwitchRow* m_splitToggle;
    AppButton* m_cancel = nullptr;
    AppButton* m_confirm = nullptr;
};

// The amount of one split line: digits with at most two decimals.
class BalanceAmountDialog : public AppDialog {
    Q_OBJECT
public:
    explicit BalanceAmountDialog(double amount, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    const std::optional<double>& value() const { return m_value; }
    void submit();

private:
    QLineEdit* m_field;
    std::optional<double> m_value;
};

// The dialog that pays and closes an open order, for the open-orders page.
// `opened` gets the dialog once shown, to follow the order while it is open.
QCoro::Task<std::optional<QList<SalePaymentSplitInput>>>
showCloseOrderPaymentDialog(QWidget* context, QString currency, QStringList paymentMethodNames, double amount,
                            Scheduler& keys, std::function<void(ClearBalanceDialog&)> opened = {});

} // namespace quorvane
