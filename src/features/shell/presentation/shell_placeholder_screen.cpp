#include "features/shell/presentation/shell_placeholder_screen.h"

#include "core/widgets/app_icon_button.h"
#include "core/widgets/widget_style.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

ShellPlaceholderScreen::ShellPlaceholderScreen(const QString& title, ShellSession& session,
                                               std::function<void()> onBack, QWidget* parent)
    : AppScreen(parent)
    , m_title(title) {
    setObjectName(QStringLiteral("placeholderScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("placeholderTitleBar"));
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(AppSpacing::sm, 0, AppSpacing::sm, 0);
    row->setSpacing(AppSpacing::xs);
    if (onBack) {
        m_back = new AppIconButton(AppIconKind::arrowBack, bar);
        m_back->setObjectName(QStringLiteral("placeholderBack"));
        connect(m_back, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
        row->addWidget(m_back);
    } else {
        row->addSpacing(AppSpacing::sm);
    }
    m_heading = new QLabel(title, bar);
    m_heading->setObjectName(QStringLiteral("placeholderTitle"));
    row->addWidget(m_heading, 1);
    row->addWidget(new StaffAccountMenuButton(session, bar));
    column->addWidget(bar);
    column->addStretch(1);
    screenReady();
}

void ShellPlaceholderScreen::retranslate() {
    if (m_back) m_back->setLabel(textsFor(this).back());
}

void ShellPlaceholderScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_heading, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    // A Latin title ("POS") would otherwise start at the left in a right-to-left page.
    m_heading->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignAbsolute | Qt::AlignVCenter);
}

} // namespace quorvane
