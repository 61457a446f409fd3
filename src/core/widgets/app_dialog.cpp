#include "core/widgets/app_dialog.h"

#include "core/widgets/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

AppDialog::AppDialog(const QString& title, QWidget* parent)
    : AppScreenHooks<QDialog>(parent)
    , m_title(new QLabel(title, this))
    , m_body(new QVBoxLayout)
    , m_actions(new QHBoxLayout) {
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setMinimumWidth(280);
    m_title->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("appDialogTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl);
    layout->setSpacing(AppSpacing::lg);
    layout->addWidget(m_title);
    layout->addLayout(m_body, 1);
    m_actions->setSpacing(AppSpacing::sm);
    m_actions->addStretch(1);
    layout->addLayout(m_actions);
    AppDialog::restyle();
}

void AppDialog::setContent(QWidget* content) {
    // A scrolling body shows the dialog's surface, not the window colour a
    // scroll area fills its view and its widget with.
    if (auto* scroll = qobject_cast<QScrollArea*>(content)) {
        scroll->viewport()->setAutoFillBackground(false);
        if (scroll->widget()) scroll->widget()->setAutoFillBackground(false);
    }
    m_body->addWidget(content);
}

AppButton* AppDialog::addAction(const QString& text, AppButton::Variant variant, QDialog::DialogCode result) {
    auto* button = new AppButton(text, variant, this);
    m_actions->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void AppDialog::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.surfaceContainerHigh);
    p.drawRoundedRect(rect(), theme.dialogRadius, theme.dialogRadius);
}

void AppDialog::restyle() {
    styleLabel(m_title, appTheme().text(AppTextStyle::headlineSmall), appTheme().colors.onSurface);
    update();
}

} // namespace quorvane
