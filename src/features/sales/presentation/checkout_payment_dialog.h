#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_dialog.h"
#include "features/business/domain/business_entity.h"
#include "features/customers/domain/customer_entity.h"
#include "features/sales/presentation/cart_state.h"
#include "features/sales/presentation/checkout_payment.h"
#include "features/sales/presentation/customer_picker.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class Clock;
class CustomerRepository;
enum class AppIconKind;

// A method tile's icon, by the first word found in the name: cash, a card,
// a bank, a phone, a terminal, a cheque, else a generic payment.
AppIconKind paymentMethodTileIcon(const QString& methodName);

// How the cashier is paid: one method, a split over several, or on a
// named customer's credit with a part paid now. Closes with result() set
// on confirm, without it when closed.
class CheckoutPaymentDialog : public AppDialog {
    Q_OBJECT
public:
    struct Sources {
        Family<QString, QList<CustomerEntity>>& customers;
        std::function<std::shared_ptr<CustomerRepository>()> customerRepository;
        Clock& clock;
        Scheduler& scheduler; // tells a scanner's keys from a person's
    };

    CheckoutPaymentDialog(BusinessEntity business, QStringList methodNames, const CartState& cart,
                          Sources sources, QWidget* parent = nullptr);
    ~CheckoutPaymentDialog() override;

    // Sets the dialog up for another sale of the same business, as a new
    // one would open: that sale's total, the first method, no customer, no
    // split or credit left from the last sale.
    void startSale(BusinessEntity business, QStringList methodNames, const CartState& cart);
    const QString& businessId() const { return m_business.id; }

    double total() const { return m_total; }
    const QString& selectedMethod() const { return m_selectedMethod; }
    bool isSplitEnabled() const { return m_splitEnabled; }
    bool canSplit() const { return m_methodNames.size() > 1; }
    const QList<CartPaymentSplit>& splits() const { return m_splits; }
    bool isCreditSale() const { return m_credit; }
    double paidNow() const { return m_paidNow; }
    const QString& creditPayMethod() const { return m_creditPayMethod; }
    const std::optional<CustomerEntity>& customer() const { return m_customer; }

    void selectMethod(const QString& name);
    void setSplitEnabled(bool enabled);
    void setSplitMethod(qsizetype index, const QString& name);
    void setSplitAmount(qsizetype index, double amount);
    void addSplitLine();
    void removeSplitLine(qsizetype index);
    void balanceLastLine();
    // Switching on without a named customer asks for one first.
    void setCreditSale(bool on);
    void setPaidNow(double amount); // clamped to 0..total
    void setCreditPayMethod(const QString& name);
    void setCustomer(const std::optional<CustomerEntity>& customer);

    // The split status line: the match text or the difference.
    QString splitStatusText() const;
    bool canConfirm() const;
    void submit();
    const std::optional<CheckoutPaymentResult>& result() const { return m_result; }
    AppButton* confirmButton() const { return m_confirm; }
    // The customer sheet opened by the credit switch, while it is open.
    CustomerPickerSheet* creditPicker() const { return m_creditPicker.data(); }

protected:
    void retranslate() override;
    void restyle() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetSale(const CartState& cart);
    void rebuild();
    // As tall as the content asks, up to the window's height.
    void fitToContent();
    QWidget* buildMethodGrid();
    QWidget* buildSplitBlock();
    QWidget* buildCreditBlock();
    void editAmount(const QString& title, double initial, std::function<void(double)> save);

    BusinessEntity m_business;
    QStringList m_methodNames;
    Sources m_sources;
    double m_total = 0;
    QString m_selectedMethod;
    bool m_splitEnabled = false;
    QList<CartPaymentSplit> m_splits;
    std::optional<CustomerEntity> m_customer;
    bool m_credit = false;
    double m_paidNow = 0;
    QString m_creditPayMethod;
    bool m_awaitingCreditCustomer = false;
    QPointer<CustomerPickerSheet> m_creditPicker;
    QMetaObject::Connection m_creditPickerGone;
    std::optional<CheckoutPaymentResult> m_result;

    QWidget* m_header;
    QWidget* m_totalLabel;
    CustomerSelectorRow* m_customerRow;
    QScrollArea* m_scroll;
    bool m_fitQueued = false;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout;
    AppButton* m_confirm;
};

} // namespace quorvane
