#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/payments/domain/payment_method_repository.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quorvane {

// Adds, renames and removes the payment methods of one business, for an
// administrator only; the name rules are the repository's.
class PaymentMethodEditor : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<PaymentMethodRepository>()> repository;
        std::function<std::optional<StaffEntity>()> currentStaff;
        QString businessId;
    };

    PaymentMethodEditor(Dependencies dependencies, AppLocalizations texts, QObject* parent = nullptr);

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    bool mayManage() const;

    // Each is true once stored; otherwise a notice says why.
    QCoro::Task<bool> add(QString name);
    QCoro::Task<bool> rename(PaymentMethodEntity method, QString name);
    QCoro::Task<bool> remove(PaymentMethodEntity method);

signals:
    void notice(AppSnackKind kind, const QString& message);

private:
    Dependencies m_deps;
    AppLocalizations m_texts;
};

} // namespace quorvane
