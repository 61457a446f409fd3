/*
 * Runs each change to the payment methods as a coroutine: check permission, wait for the
 * repository, then report the outcome as a notice and a bool. The owner can delete the editor
 * while a write is pending; that drops the notice but not the result.
 */
#include "features/payments/presentation/payment_method_editor.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/staff/domain/staff_permissions.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

PaymentMethodEditor::PaymentMethodEditor(Dependencies dependencies, AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(texts) {}

// Asks for the current staff member on every call, so a change of session counts at once.
bool PaymentMethodEditor::mayManage() const {
    return staffMay(m_deps.currentStaff(), m_deps.businessId, StaffCapability::managePaymentMethods);
}

QCoro::Task<bool> PaymentMethodEditor::add(QString name) {
    if (!mayManage()) {
        emit notice(AppSnackKind::error, m_texts.onlyAdministratorsCanManageStoreSettings());
        co_return false;
    }
    // After the wait, members may be touched only behind a test of this pointer, since the editor
    // may have been deleted meanwhile.
    QPointer self(this);
    try {
        // The temporary shared pointer lives until the wait is over and keeps the repository alive
        // for it.
        co_await m_deps.repository()->create(m_deps.businessId, name);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (self) emit notice(AppSnackKind::error, m_texts.unexpectedError(error));
        co_return false;
    }
    if (self) emit notice(AppSnackKind::success, m_texts.paymentMethodAdded());
    co_return true;
}

QCoro::Task<bool> PaymentMethodEditor::rename(PaymentMethodEntity method, QString name) {
    // A method of another business is refused with the same notice as a missing permission, before
    // the repository is asked.
    if (!mayManage() || method.businessId != m_deps.businessId) {
        emit notice(AppSnackKind::error, m_texts.onlyAdministratorsCanManageStoreSettings());
        co_return false;
    }
    // This is the coroutine's own copy, so the caller's entity keeps its old name.
    method.name = name;
    QPointer self(this);
    try {
        co_await m_deps.repository()->update(method);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (self) emit notice(AppSnackKind::error, m_texts.unexpectedError(error));
        co_return false;
    }
    if (self) emit notice(AppSnackKind::success, m_texts.saved());
    co_return true;
}

QCoro::Task<bool> PaymentMethodEditor::remove(PaymentMethodEntity method) {
    if (!mayManage() || method.businessId != m_deps.businessId) {
        emit notice(AppSnackKind::error, m_texts.onlyAdministratorsCanManageStoreSettings());
        co_return false;
    }
    QPointer self(this);
    try {
        co_await m_deps.repository()->softDelete(method.businessId, method.id);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (self) emit notice(AppSnackKind::error, m_texts.unexpectedError(error));
        co_return false;
    }
    if (self) emit notice(AppSnackKind::success, m_texts.paymentMethodRemoved());
    co_return true;
}

} // namespace quorvane

#include "moc_payment_method_editor.cpp"
