#pragma once

#include "core/widgets/app_dialog.h"
#include "core/widgets/widget_style.h"
#include "l10n/app_localizations.h"

class QLabel;
class QPlainTextEdit;

namespace quorvane {

class AppTextField;

// Asks for a pairing code; returns it trimmed, maybe empty.
class SyncCodeDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 16;

    SyncCodeDialog(const AppLocalizations& texts, QWidget* parent);
    QString code() const;

private:
    AppTextField* m_field;
};

// Asks for a recovery code. Restore on a blank field keeps the dialog open
// with a message under the field until the next edit; otherwise it hands the
// code over and stays open, so that a code the server refuses can be mended
// instead of typed again.
class RecoveryCodeInputDialog : public AppDialog {
    Q_OBJECT
public:
    RecoveryCodeInputDialog(const AppLocalizations& texts, QWidget* parent);

    // While a restore runs: the field and both actions wait.
    void setBusy(bool busy);
    // A restore that failed: its message under the field, the code kept.
    void showFailure(const QString& message);

signals:
    // The trimmed code, never empty.
    void submitted(const QString& code);

protected:
    void restyle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trySubmit();
    void showError(const QString& message);
    void fitHeight();

    AppLocalizations m_texts;
    QLabel* m_caption;
    AppIconView* m_key;
    QPlainTextEdit* m_edit;
    QLabel* m_error;
    AppButton* m_cancel;
    AppButton* m_restore;
};

} // namespace quorvane
