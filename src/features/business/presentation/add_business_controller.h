#pragma once

#include "core/state/provider.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quorvane {

class BusinessRepository;
class Clock;
class SelectedBusinessId;

// The form of a further business: what was typed, and creating the business
// with the same defaults as the first one. A success selects the new business.
class AddBusinessController : public QObject {
    Q_OBJECT
public:
    AddBusinessController(Provider<std::shared_ptr<BusinessRepository>>& businesses,
                          SelectedBusinessId& selection, Clock& clock, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    const QString& phone() const { return m_phone; }
    const QString& address() const { return m_address; }
    const QString& currency() const { return m_currency; }
    bool blockSaleWhenOutOfStock() const { return m_blockSaleWhenOutOfStock; }
    bool busy() const { return m_busy; }
    // The name field's message after a refused submit; empty when none.
    const QString& nameError() const { return m_nameError; }

    void setName(const QString& name);
    void setPhone(const QString& phone);
    void setAddress(const QString& address);
    void setCurrency(const QString& code);
    void setBlockSaleWhenOutOfStock(bool on);
    // The language of the messages; English until set.
    void setTexts(AppLocalizations texts);

    // Creates the business; the outcome comes as finished(), warning() or failed().
    QCoro::Task<void> submit();

signals:
    void changed();
    void warning(const QString& message);
    void failed(const QString& message);
    // The business exists and is selected: the page closes.
    void finished();

private:
    void setBusy(bool busy);

    Provider<std::shared_ptr<BusinessRepository>>& m_businesses;
    SelectedBusinessId& m_selection;
    Clock& m_clock;
    AppLocalizations m_texts{AppLanguage::en};
    QString m_name;
    QString m_phone;
    QString m_address;
    QString m_currency = QStringLiteral("USD");
    bool m_blockSaleWhenOutOfStock = true;
    bool m_busy = false;
    QString m_nameError;
};

} // namespace quorvane
