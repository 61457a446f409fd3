/*
 * Turns a filled-in form into a stored expense, or deletes one, as coroutines. Both check the
 * permission first; saving then validates the form, and only after that is the repository awaited.
 * A failure of the repository becomes an error notice and a false result, not an exception for the
 * caller. The editor may be destroyed during the wait, so its members are used afterwards only if
 * a QPointer still finds it.
 */
#include "features/expenses/presentation/expense_editor.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/staff/domain/staff_permissions.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

ExpenseEditor::ExpenseEditor(Dependencies dependencies, AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(texts) {}

bool ExpenseEditor::mayManage() const {
    // The staff member is asked for on every call, so a change of user or role counts from the
    // next attempt.
    return staffMay(m_deps.currentStaff(), m_deps.businessId, StaffCapability::manageExpenses);
}

void ExpenseEditor::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    emit savingChanged(saving);
}

QCoro::Task<bool> ExpenseEditor::save(ExpenseForm form, std::optional<ExpenseEntity> existing) {
    // The flag is set before the first co_await, so a second tap during a running save ends here
    // and can't store the expense twice. It gets false without a notice.
    if (m_saving) co_return false;
    if (!mayManage()) {
        emit notice(AppSnackKind::error, m_texts.onlyManagersAndAdministratorsCanManageExpenses());
        co_return false;
    }
    // With the "other" key the typed text becomes the category, so " Fuel " is saved as "Fuel" and
    // a blank one is refused below.
    const QString category =
        form.category == kOtherExpenseCategory ? form.customCategory.trimmed() : form.category;
    if (category.isEmpty()) {
        emit notice(AppSnackKind::error, m_texts.enterCategory());
        co_return false;
    }
    // This accepts any positive number. An amount of 0.004 passes here but is zero in hundredths,
    // so the repository refuses it and the catch below reports it.
    const std::optional<double> amount = parseExpenseAmount(form.amountText);
    if (!amount) {
        emit notice(AppSnackKind::error, m_texts.enterValidAmount());
        co_return false;
    }
    const QString noteText = form.noteText.trimmed();
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional(noteText);
    const std::optional<QString> method =
        form.paymentMethod && !form.paymentMethod->isEmpty() ? form.paymentMethod : std::nullopt;

    // Kept out of the awaited expressions: temporaries there are not safe with every compiler.
    std::optional<QString> userId;
    if (const std::optional<StaffEntity> staff = m_deps.currentStaff()) userId = staff->id;

    setSaving(true);
    QPointer self(this);
    try {
        // Held in a local so that the repository stays alive until the await is over.
        const auto repository = m_deps.repository();
        if (existing) {
            // Starting from a copy keeps the id, the creation time and the user who recorded the
            // expense. The current user's id goes only into new expenses.
            ExpenseEntity changed = *existing;
            changed.businessId = m_deps.businessId;
            changed.category = category;
            changed.amount = *amount;
            changed.expenseDate = form.expenseDate;
            changed.note = note;
            changed.paymentMethod = method;
            changed.deletedAt.reset();
            co_await repository->update(changed);
        } else {
            co_await repository->create(m_deps.businessId, category, *amount, form.expenseDate, note, method,
                                        userId);
        }
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!self) co_return false;
        setSaving(false);
        emit notice(AppSnackKind::error, m_texts.couldNotSaveExpense(error));
        co_return false;
    }
    // The write has succeeded even if the editor is gone, so the result is still true and only the
    // notice is dropped.
    if (!self) co_return true;
    setSaving(false);
    emit notice(AppSnackKind::success, existing ? m_texts.expenseUpdated() : m_texts.expenseAdded());
    co_return true;
}

// Taken by value, since the coroutine can outlast the caller's own object.
QCoro::Task<bool> ExpenseEditor::remove(ExpenseEntity expense) {
    if (!mayManage()) {
        emit notice(AppSnackKind::error, m_texts.onlyManagersAndAdministratorsCanManageExpenses());
        co_return false;
    }
    QPointer self(this);
    try {
        co_await m_deps.repository()->softDelete(expense.businessId, expense.id);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (self) emit notice(AppSnackKind::error, m_texts.couldNotDeleteExpense(error));
        co_return false;
    }
    if (self) emit notice(AppSnackKind::success, m_texts.expenseRemoved());
    co_return true;
}

} // namespace quorvane

#include "moc_expense_editor.cpp"
