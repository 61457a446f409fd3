/*
 * Checks and saves customer forms, and removes customers, on behalf of a user interface that
 * listens to its signals. changed() tells of a new name error or saving state, and notice()
 * carries messages to show. Both coroutines check the staff member's right first, then wait for
 * the repository, and return true only when its call went through.
 */
#include "features/customers/presentation/customer_editor.h"

#include "core/diagnostics/guarded_zone.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// Blank input becomes no value rather than an empty string: "  " gives none and " 555 " gives
// "555".
std::optional<QString> presentOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

CustomerForm customerFormFor(const std::optional<CustomerEntity>& customer) {
    if (!customer) return {};
    return {customer->name, customer->phone.value_or(QString()), customer->email.value_or(QString()),
            customer->note.value_or(QString())};
}

CustomerEditor::CustomerEditor(Dependencies dependencies, AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(texts) {}

// Asks for the current staff member on every call, so a sign-out or a change of business takes
// effect at once. An empty business id is refused even if the staff member's is empty too.
bool CustomerEditor::mayManage() const {
    const std::optional<StaffEntity> staff = m_deps.currentStaff();
    return staff && !m_deps.businessId.isEmpty() && staff->businessId == m_deps.businessId;
}

void CustomerEditor::setSaving(bool saving) {
    // Listeners are told of real changes only.
    if (m_saving == saving) return;
    m_saving = saving;
    emit changed();
}

// The form and the customer are taken by value, so they live in the coroutine and outlast the
// caller's own copies during the wait.
QCoro::Task<bool> CustomerEditor::save(CustomerForm form, std::optional<CustomerEntity> editing) {
    if (m_saving) co_return false;
    const QString name = form.name.trimmed();
    const QString nameError = name.isEmpty() ? m_texts.nameIsRequired() : QString();
    // Also runs for a valid name, which clears an earlier error; the signal is sent only if the
    // text differs.
    if (nameError != m_nameError) {
        m_nameError = nameError;
        emit changed();
    }
    if (!nameError.isEmpty()) co_return false;
    // The walk-in customer cannot be edited and gets the same message as a missing right.
    if (!mayManage() || (editing && editing->isWalkIn)) {
        emit notice(AppSnackKind::error, m_texts.sessionErrorSignInAgain());
        co_return false;
    }

    CustomerEntity customer;
    if (editing) {
        // Starts from the existing customer to keep its id and creation time, which the form does
        // not hold.
        customer = *editing;
    } else {
        customer.createdAt = m_deps.now();
    }
    customer.businessId = m_deps.businessId;
    customer.name = name;
    customer.phone = presentOrNone(form.phone);
    customer.email = presentOrNone(form.email);
    customer.note = presentOrNone(form.note);

    setSaving(true);
    // The editor may be destroyed while the repository works, so members and signals are used only
    // after this pointer is checked.
    QPointer self(this);
    try {
        const auto repository = m_deps.repository();
        if (editing) {
            co_await repository->update(customer);
        } else {
            co_await repository->create(customer);
        }
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!self) co_return false;
        setSaving(false);
        emit notice(AppSnackKind::error, m_texts.couldNotSaveCustomer(error));
        co_return false;
    }
    // The result stays true without the editor, since the customer has been stored by then.
    if (self) setSaving(false);
    co_return true;
}

QCoro::Task<bool> CustomerEditor::remove(CustomerEntity customer) {
    if (!mayManage() || customer.isWalkIn) {
        emit notice(AppSnackKind::error, m_texts.sessionErrorSignInAgain());
        co_return false;
    }
    QPointer self(this);
    try {
        // The repository returned here is a temporary that lives until the whole awaited
        // expression is finished.
        co_await m_deps.repository()->deleteCustomer(customer.businessId, customer.id);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (self) emit notice(AppSnackKind::error, m_texts.couldNotDeleteCustomer(error));
        co_return false;
    }
    // The name comes from the coroutine's own copy, so it is still there after the row is gone.
    if (self) emit notice(AppSnackKind::success, m_texts.customerRemoved(customer.name));
    co_return true;
}

} // namespace quorvane

#include "moc_customer_editor.cpp"
