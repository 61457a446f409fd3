#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/customers/domain/customer_repository.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quorvane {

// The four texts of the customer form, as typed.
struct CustomerForm {
    QString name;
    QString phone;
    QString email;
    QString note;
};

CustomerForm customerFormFor(const std::optional<CustomerEntity>& customer);

// Saves and deletes the customers of one business for a signed-in member of
// it; the walk-in customer is neither edited nor deleted here.
class CustomerEditor : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<CustomerRepository>()> repository;
        std::function<std::optional<StaffEntity>()> currentStaff;
        std::function<QDateTime()> now;
        QString businessId;
    };

    CustomerEditor(Dependencies dependencies, AppLocalizations texts, QObject* parent = nullptr);

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    bool isSaving() const { return m_saving; }
    // Set by a save refused for a blank name, cleared by the next save.
    const QString& nameError() const { return m_nameError; }

    // True once stored; otherwise the name error or a notice says why.
    QCoro::Task<bool> save(CustomerForm form, std::optional<CustomerEntity> editing);
    QCoro::Task<bool> remove(CustomerEntity customer);

signals:
    void changed();
    void notice(AppSnackKind kind, const QString& message);

private:
    bool mayManage() const;
    void setSaving(bool saving);

    Dependencies m_deps;
    AppLocalizations m_texts;
    QString m_nameError;
    bool m_saving = false;
};

} // namespace quorvane
