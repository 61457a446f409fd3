#pragma once

#include "core/widgets/app_dialog.h"
#include "l10n/app_localizations.h"

#include <qcoro/qcorotask.h>

class QLabel;

namespace quorvane {

// Shows a business's recovery code once. Only "I saved it" closes it: not
// Escape, not a click beside it, so the code is not lost by accident.
class RecoveryCodeDialog : public AppDialog {
    Q_OBJECT
public:
    RecoveryCodeDialog(const QString& code, const AppLocalizations& texts, QWidget* parent);

    QLabel* codeLabel() const { return m_code; }
    // The code as shown, without the line breaks between its groups.
    QString shownCode() const;

public slots:
    void reject() override {}

protected:
    void restyle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOutCode();

    QLabel* m_body;
    QLabel* m_code;
    QString m_plainCode;
};

// Opens the dialog over parent and completes when it is closed; the code is
// dropped with the dialog.
QCoro::Task<void> showRecoveryCodeDialog(QWidget* parent, QString code);

} // namespace quorvane
