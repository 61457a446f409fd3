#include "features/business/presentation/recovery_code_dialog.h"

#include "core/widgets/app_snack_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/secret_clipboard.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace quorvane {

RecoveryCodeDialog::RecoveryCodeDialog(const QString& code, const AppLocalizations& texts, QWidget* parent)
    : AppDialog(texts.recoveryCodeDialogTitle(), parent) {
    setObjectName(QStringLiteral("recoveryCodeDialog"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::lg);
    m_body = plainLabel(texts.recoveryCodeDialogBody(), content);
    m_body->setWordWrap(true);
    m_body->setMinimumWidth(360);
    column->addWidget(m_body);
    m_code = plainLabel(code, content);
    m_code->setObjectName(QStringLiteral("recoveryCode"));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setWordWrap(true);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A code reads left to right on an Arabic page too.
    m_code->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(m_code);
    setContent(content);

    AppButton* copy = addButton(texts.recoveryCodeCopy(), AppButton::Variant::text);
    copy->setObjectName(QStringLiteral("recoveryCodeCopy"));
    connect(copy, &QPushButton::clicked, this, [this, code] {
        copySecretToClipboard(code);
        AppSnackBar::success(this, textsFor(this).copiedToClipboard());
    });
    addAction(texts.recoveryCodeConfirmSaved(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("recoveryCodeConfirmSaved"));
    RecoveryCodeDialog::restyle();
}

void RecoveryCodeDialog::restyle() {
    AppDialog::restyle();
    const AppThemeData& theme = appTheme();
    styleLabel(m_body, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_code, theme.text(AppTextStyle::headlineSmall), theme.colors.onSurface);
    QFont font = m_code->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_code->setFont(font);
}

QCoro::Task<void> showRecoveryCodeDialog(QWidget* parent, QString code) {
    if (!parent) co_return;
    auto* dialog = new RecoveryCodeDialog(code, textsFor(parent), parent->window());
    QPointer<RecoveryCodeDialog> open = dialog;
    code.clear();
    dialog->open();
    auto closing = qCoro(dialog, &QDialog::finished);
    co_await closing;
    if (open) open->deleteLater();
}

} // namespace quorvane
