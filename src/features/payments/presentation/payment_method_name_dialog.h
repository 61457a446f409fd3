#pragma once

#include "core/widgets/app_dialog.h"

#include <functional>

namespace quorvane {

class AppTextField;

// Asks for the name of a payment method. It closes only with a name that is
// not blank, trimmed; the rules on names are the repository's.
class PaymentMethodNameDialog : public AppDialog {
    Q_OBJECT
public:
    PaymentMethodNameDialog(const QString& title, const QString& initialName, QWidget* parent = nullptr);

    // Opens the dialog; onName runs with the name once it is confirmed, never
    // when it is cancelled or dismissed.
    static PaymentMethodNameDialog* ask(QWidget* parent, const QString& title, const QString& initialName,
                                        std::function<void(const QString&)> onName);

    AppTextField* field() const { return m_field; }
    const QString& name() const { return m_name; }
    void confirm();

protected:
    void retranslate() override;

private:
    AppTextField* m_field;
    AppButton* m_ok;
    AppButton* m_cancel;
    QString m_name;
};

} // namespace quorvane
