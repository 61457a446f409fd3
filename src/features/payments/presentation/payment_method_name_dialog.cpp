/*
 * Collects one name in a dialog that stays open until the name is not blank or the user cancels.
 * confirm() stores the trimmed name and then accepts, and the accepted signal connected in ask()
 * passes it to the caller. Labels and button texts start empty and are filled in by retranslate().
 */
#include "features/payments/presentation/payment_method_name_dialog.h"

#include "core/widgets/app_text_field.h"
#include "l10n/widget_texts.h"

#include <QLineEdit>

namespace quorvane {

PaymentMethodNameDialog::PaymentMethodNameDialog(const QString& title, const QString& initialName,
                                                 QWidget* parent)
    : AppDialog(title, parent) {
    setObjectName(QStringLiteral("paymentMethodNameDialog"));
    setMinimumWidth(360);
    m_field = new AppTextField(QString(), this);
    m_field->setObjectName(QStringLiteral("paymentMethodName"));
    m_field->setText(initialName);
    setContent(m_field);
    m_cancel = addAction(QString(), AppButton::Variant::text, QDialog::Rejected);
    m_cancel->setObjectName(QStringLiteral("paymentMethodNameCancel"));
    // Keeps OK the default button even while Cancel has the focus.
    m_cancel->setAutoDefault(false);
    m_ok = addAction(QString(), AppButton::Variant::filled, QDialog::Accepted);
    m_ok->setObjectName(QStringLiteral("paymentMethodNameOk"));
    // OK closes only with a name; Enter in the field presses it as the default.
    disconnect(m_ok, &QPushButton::clicked, this, nullptr);
    connect(m_ok, &QPushButton::clicked, this, &PaymentMethodNameDialog::confirm);
    m_ok->setDefault(true);
    m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
    screenReady();
}

PaymentMethodNameDialog* PaymentMethodNameDialog::ask(QWidget* parent, const QString& title,
                                                      const QString& initialName,
                                                      std::function<void(const QString&)> onName) {
    auto* dialog = new PaymentMethodNameDialog(title, initialName, parent);
    // The dialog frees itself on closing, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog,
            [dialog, onName = std::move(onName)] { onName(dialog->name()); });
    // open() returns at once; the answer comes through the signal.
    dialog->open();
    dialog->m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
    return dialog;
}

void PaymentMethodNameDialog::confirm() {
    const QString name = m_field->text().trimmed();
    if (name.isEmpty()) return;
    // Stored first, because accept() emits the signal whose handler reads it.
    m_name = name;
    accept();
}

void PaymentMethodNameDialog::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_field->setLabel(texts.name());
    m_field->setHint(texts.paymentMethodNameHint());
    m_cancel->setText(texts.cancel());
    m_ok->setText(texts.ok());
}

} // namespace quorvane

#include "moc_payment_method_name_dialog.cpp"
