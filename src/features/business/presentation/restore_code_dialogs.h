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

// Asks for a recovery code; Restore on a blank field keeps the dialog open
// with a message under the field until the next edit.
class RecoveryCodeInputDialog : public AppDialog {
    Q_OBJECT
public:
    RecoveryCodeInputDialog(const AppLocalizations& texts, QWidget* parent);
    QString code() const { return m_code; }

protected:
    void restyle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trySubmit();
    void fitHeight();

    AppLocalizations m_texts;
    QLabel* m_caption;
    AppIconView* m_key;
    QPlainTextEdit* m_edit;
    QLabel* m_error;
    QString m_code;
};

} // namespace quorvane
