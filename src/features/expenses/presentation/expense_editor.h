#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/expenses/domain/expense_repository.h"
#include "features/expenses/presentation/expense_filters.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quorvane {

// Saves and deletes the expenses of one business. Only administrators and
// managers may: the check is here, not only in the page, so no other caller
// can write past it.
class ExpenseEditor : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<ExpenseRepository>()> repository;
        std::function<std::optional<StaffEntity>()> currentStaff;
        QString businessId;
    };

    ExpenseEditor(Dependencies dependencies, AppLocalizations texts, QObject* parent = nullptr);

    void setTexts(const AppLocalizations& texts) { m_texts = texts; }
    bool mayManage() const;
    bool isSaving() const { return m_saving; }

    // True once the expense is stored; otherwise a notice says why.
    QCoro::Task<bool> save(ExpenseForm form, std::optional<ExpenseEntity> existing);
    QCoro::Task<bool> remove(ExpenseEntity expense);

signals:
    void savingChanged(bool saving);
    void notice(AppSnackKind kind, const QString& message);

private:
    void setSaving(bool saving);

    Dependencies m_deps;
    AppLocalizations m_texts;
    bool m_saving = false;
};

} // namespace quorvane
