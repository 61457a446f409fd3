#pragma once

#include "core/widgets/app_icons.h"
#include "features/sales/domain/sale_payment_split_input.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// What the balance dialog holds: one method for the whole amount, or lines
// split over several methods that must add up to it in hundredths. It only
// collects payment parts; the sales repository checks them again.
class BalancePayment {
public:
    // methods is never empty: the active methods, or the word "cash".
    BalancePayment(double amount, QStringList methods);

    double amount() const { return m_amount; }
    // What is owed changed while the dialog was open: split lines stay as
    // typed, and must add up to the new amount before they can be paid.
    void setAmount(double amount) { m_amount = amount; }
    const QStringList& methods() const { return m_methods; }

    const QString& selectedMethod() const { return m_selected; }
    void selectMethod(const QString& method) { m_selected = method; }

    // Switching keeps the lines and the chosen method as they are.
    bool splitMode() const { return m_split; }
    void setSplitMode(bool split);
    bool canSplit() const { return m_methods.size() >= 2; }

    const QList<SalePaymentSplitInput>& lines() const { return m_lines; }
    void setLineMethod(int index, const QString& method);
    // Rounded to hundredths.
    void setLineAmount(int index, double amount);
    void addLine();
    // Only while there are more than two lines.
    bool canRemoveLines() const { return m_lines.size() > 2; }
    void removeLine(int index);
    // The last line takes what the others leave, never below 0.
    void balanceLastLine();

    qint64 splitTotalMinor() const;
    // Lines minus the amount: positive when they add up to more.
    qint64 differenceMinor() const;
    bool splitValid() const;
    bool canSubmit() const { return !m_split || splitValid(); }
    // The parts to pay, or none while the split does not add up.
    std::optional<QList<SalePaymentSplitInput>> submit() const;

private:
    double m_amount;
    QStringList m_methods;
    QString m_selected;
    bool m_split = false;
    QList<SalePaymentSplitInput> m_lines;
};

// The leading part of typed text that reads as an amount: digits, at most
// one point and two decimals ("12.345" keeps "12.34").
QString filterBalanceAmountText(const QString& text);
// A finite amount of at least 0, or none.
std::optional<double> parseBalanceAmount(const QString& text);
// A whole number above 0, or none.
std::optional<qint64> parseItemQuantity(const QString& text);
AppIconKind paymentMethodIcon(const QString& name);

} // namespace quorvane
