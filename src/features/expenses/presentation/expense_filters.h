#pragma once

#include "features/expenses/domain/expense_entity.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

enum class ExpensePeriod { today, sevenDays, thirtyDays, allTime };

// The preset categories, stored as these English codes whatever the language.
const QStringList& expenseCategoryKeys();
inline const QString kOtherExpenseCategory = QStringLiteral("Other");

// A preset code in the language of `texts`; any other category as typed.
QString localizedExpenseCategory(const AppLocalizations& texts, const QString& category);

// Counted from local midnight back whole days; no upper bound, so an expense
// dated in the future falls in every period.
bool expenseInPeriod(const QDateTime& date, ExpensePeriod period, const QDateTime& now);

struct ExpenseListView {
    QList<ExpenseEntity> visible; // in the order of the source list
    QStringList categories;       // of every expense, whatever the filters
    qint64 totalCents = 0;
};

ExpenseListView filterExpenses(const QList<ExpenseEntity>& expenses, ExpensePeriod period,
                               const std::optional<QString>& category, const QDateTime& now);

// A positive decimal with a point; nothing for anything else.
std::optional<double> parseExpenseAmount(const QString& text);

// What the add and edit form starts with.
struct ExpenseForm {
    QString category;
    QString customCategory;
    QString amountText;
    QString noteText;
    QDateTime expenseDate;
    std::optional<QString> paymentMethod;
};

ExpenseForm expenseFormFor(const std::optional<ExpenseEntity>& existing, const QDateTime& now);

// The payment methods the form offers: the active ones, with the expense's own
// first when it is no longer among them.
QStringList expensePaymentOptions(const QStringList& activeNames, const std::optional<QString>& chosen);

} // namespace quorvane
