/*
 * Holds the logic behind the expense list and form as free functions that keep no changing state.
 * The current time is passed in, so a period can be worked out for any moment. Categories are
 * stored as fixed English keys or as the user's own text, and are translated only for display.
 * Form filling and amount parsing belong together: what one writes, the other must be able to
 * read.
 */
#include "features/expenses/presentation/expense_filters.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace quorvane {

const QStringList& expenseCategoryKeys() {
    // The order matters: localizedExpenseCategory picks the translation by position, and a new
    // form starts with the first key.
    static const QStringList keys{
        QStringLiteral("Rent"),        QStringLiteral("Utilities"),
        QStringLiteral("Salaries"),    QStringLiteral("Inventory & Supplies"),
        QStringLiteral("Transport"),   QStringLiteral("Marketing"),
        QStringLiteral("Maintenance"), kOtherExpenseCategory,
    };
    return keys;
}

QString localizedExpenseCategory(const AppLocalizations& texts, const QString& category) {
    switch (expenseCategoryKeys().indexOf(category)) {
    case 0:
        return texts.expenseCategoryRent();
    case 1:
        return texts.expenseCategoryUtilities();
    case 2:
        return texts.expenseCategorySalaries();
    case 3:
        return texts.expenseCategoryInventorySupplies();
    case 4:
        return texts.expenseCategoryTransport();
    case 5:
        return texts.expenseCategoryMarketing();
    case 6:
        return texts.expenseCategoryMaintenance();
    case 7:
        return texts.expenseCategoryOther();
    // A category of the user's own has index -1 and is shown as it was typed.
    default:
        return category;
    }
}

namespace {

// Nothing for all time.
std::optional<QDateTime> periodStart(ExpensePeriod period, const QDateTime& now) {
    qint64 daysBefore = 0;
    switch (period) {
    case ExpensePeriod::allTime:
        return std::nullopt;
    case ExpensePeriod::today:
        daysBefore = 0;
        break;
    case ExpensePeriod::sevenDays:
        // Today is one of the seven days, so six are taken off: on 10 June the period starts on 4
        // June. Thirty days take off 29 likewise.
        daysBefore = 6;
        break;
    case ExpensePeriod::thirtyDays:
        daysBefore = 29;
        break;
    }
    const QDateTime startOfToday(now.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    return startOfToday.addSecs(-daysBefore * 24 * 3600);
}

} // namespace

bool expenseInPeriod(const QDateTime& date, ExpensePeriod period, const QDateTime& now) {
    const std::optional<QDateTime> start = periodStart(period, now);
    // There is no upper bound, so an expense dated in the future falls in every period.
    return !start || date >= *start;
}

ExpenseListView filterExpenses(const QList<ExpenseEntity>& expenses, ExpensePeriod period,
                               const std::optional<QString>& category, const QDateTime& now) {
    ExpenseListView view;
    QSet<QString> seen;
    // Once per change, not per expense: local time conversions are not cheap.
    const std::optional<QDateTime> start = periodStart(period, now);
    for (const ExpenseEntity& expense : expenses) {
        // Gathered before the filters below, so the list of categories to choose from doesn't
        // shrink when a period or category is picked.
        if (!seen.contains(expense.category)) {
            seen.insert(expense.category);
            view.categories.append(expense.category);
        }
        // Same bound as in expenseInPeriod, where the start itself counts as inside; the two must
        // change together.
        if (start && expense.expenseDate < *start) continue;
        if (category && expense.category != *category) continue;
        view.visible.append(expense);
        // Whole hundredths, so a long list adds up to what its lines show.
        view.totalCents += std::llround(expense.amount * 100);
    }
    // Sorts the stored texts by character code, not by their translated names.
    std::sort(view.categories.begin(), view.categories.end());
    return view;
}

std::optional<double> parseExpenseAmount(const QString& text) {
    bool ok = false;
    // QString::toDouble reads the C form: a point, no grouping, exponents allowed.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

ExpenseForm expenseFormFor(const std::optional<ExpenseEntity>& existing, const QDateTime& now) {
    ExpenseForm form;
    if (!existing) {
        form.category = expenseCategoryKeys().first();
        form.expenseDate = now;
        return form;
    }
    if (expenseCategoryKeys().contains(existing->category)) {
        form.category = existing->category;
    } else {
        // An unknown category such as "Fuel" is split into the "other" key and the custom text,
        // which ExpenseEditor::save joins back into "Fuel".
        form.category = kOtherExpenseCategory;
        form.customCategory = existing->category;
    }
    // Written with a point in any locale, as parseExpenseAmount expects: 12.5 becomes "12.50".
    form.amountText = QString::number(existing->amount, 'f', 2);
    form.noteText = existing->note.value_or(QString());
    form.expenseDate = existing->expenseDate;
    form.paymentMethod = existing->paymentMethod;
    return form;
}

QStringList expensePaymentOptions(const QStringList& activeNames, const std::optional<QString>& chosen) {
    QStringList options = activeNames;
    // A method no longer active stays selectable for the expense that uses it: "Cheque" with Cash
    // and Card active gives Cheque, Cash, Card.
    if (chosen && !chosen->isEmpty() && !options.contains(*chosen)) options.prepend(*chosen);
    return options;
}

} // namespace quorvane
