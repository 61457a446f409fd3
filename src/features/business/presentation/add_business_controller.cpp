/*
 * Keeps the input of the form as typed and turns it into one new business record. The field
 * setters emit changed() only for a real difference, so a view that writes values back on
 * changed() does not loop. submit() checks the name, then the business limit, then creates and
 * selects the business. It can outlive the controller, so it tests a QPointer after each wait
 * before it touches a member.
 */
#include "features/business/presentation/add_business_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/selected_business_id.h"
#include "core/state/clock.h"
#include "features/business/domain/business_entity.h"
#include "features/business/domain/business_limit.h"
#include "features/business/domain/business_repository.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <optional>

namespace quorvane {

namespace {

// Blank text becomes a missing value instead of an empty string: "  " gives none, " 12 " gives
// "12".
std::optional<QString> presentOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

AddBusinessController::AddBusinessController(Provider<std::shared_ptr<BusinessRepository>>& businesses,
                                             SelectedBusinessId& selection, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_businesses(businesses)
    , m_selection(selection)
    , m_clock(clock) {}

void AddBusinessController::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    // The message goes once the name would pass.
    if (!m_nameError.isEmpty() && !name.trimmed().isEmpty()) m_nameError.clear();
    emit changed();
}

void AddBusinessController::setPhone(const QString& phone) {
    if (phone == m_phone) return;
    m_phone = phone;
    emit changed();
}

void AddBusinessController::setAddress(const QString& address) {
    if (address == m_address) return;
    m_address = address;
    emit changed();
}

void AddBusinessController::setCurrency(const QString& code) {
    // An empty code is ignored, so the currency that submit() writes is never empty.
    if (code == m_currency || code.isEmpty()) return;
    m_currency = code;
    emit changed();
}

void AddBusinessController::setBlockSaleWhenOutOfStock(bool on) {
    if (on == m_blockSaleWhenOutOfStock) return;
    m_blockSaleWhenOutOfStock = on;
    emit changed();
}

void AddBusinessController::setTexts(AppLocalizations texts) {
    m_texts = texts;
    // The message is kept as finished text, so a shown one has to be fetched again in the new
    // language.
    if (!m_nameError.isEmpty()) m_nameError = m_texts.enterAName();
    emit changed();
}

void AddBusinessController::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit changed();
}

QCoro::Task<void> AddBusinessController::submit() {
    // The button is disabled while busy; this also stops a second call.
    if (m_busy) co_return;
    if (m_name.trimmed().isEmpty()) {
        m_nameError = m_texts.enterAName();
        emit changed();
        co_return;
    }
    if (!m_nameError.isEmpty()) {
        m_nameError.clear();
        emit changed();
    }

    QPointer self(this);
    try {
        const auto repository = m_businesses.read();
        const QList<BusinessEntity> existing = co_await repository->listAll();
        if (!self) co_return;
        // The count comes fresh from the repository. Busy is not yet set here, so this exit has
        // nothing to undo.
        if (!canAddBusiness(existing.size())) {
            emit warning(m_texts.businessLimitReached());
            co_return;
        }

        setBusy(true);
        BusinessEntity business;
        // Trimmed only now, because the setter keeps the text as typed: " Shop " is stored as
        // "Shop".
        business.name = m_name.trimmed();
        business.phone = presentOrNone(m_phone);
        business.address = presentOrNone(m_address);
        business.currency = m_currency;
        business.blockSaleWhenOutOfStock = m_blockSaleWhenOutOfStock;
        business.allowCreditSales = false;
        business.discountEnabled = false;
        business.discountMode = QStringLiteral("seller");
        business.discountValue = 0;
        business.taxPercent = 0;
        business.serviceChargePercent = 0;
        business.minStockQuantityAlert = 10;
        business.syncEnabled = false;
        business.createdAt = m_clock.now();
        const QString id = co_await repository->create(business);
        if (!self) co_return;

        // The selection comes before finished(), so whoever closes the page already finds the new
        // business selected.
        m_selection.set(id);
        // Whoever follows the selection may already have closed the page.
        if (!self) co_return;
        emit finished();
        if (!self) co_return;
        // Cleared only after finished(), which keeps busy() true while its receivers run.
        setBusy(false);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!self) co_return;
        setBusy(false);
        emit failed(m_texts.couldNotCreateBusiness(error));
    }
}

} // namespace quorvane

#include "moc_add_business_controller.cpp"
