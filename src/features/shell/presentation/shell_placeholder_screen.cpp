#include "features/shell/presentation/shell_placeholder_screen.h"

#include "core/widgets/widget_style.h"
#include "features/shell/presentation/shell_icons.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvane {

ShellPlaceholderScreen::ShellPlaceholderScreen(const QString& title, ShellSession& session,
                                               std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_title(title) {
    setObjectName(QStringLiteral("placeholderScreen"));
    const AppThemeData& theme = appTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("placeholderTitleBar"));
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(AppSpacing::lg, 0, AppSpacing::sm, 0);
    row->setSpacing(AppSpacing::sm);
    if (onBack) {
        auto* back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("placeholderBack"));
        back->setAutoRaise(true);
        back->setToolTip(textsFor(this).back());
        back->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("→") : QStringLiteral("←"));
        connect(back, &QToolButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
        row->addWidget(back);
    }
    auto* heading = new QLabel(title, bar);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    styleLabel(heading, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    // A Latin title ("POS") would otherwise start at the left in a right-to-left page.
    heading->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignAbsolute | Qt::AlignVCenter);
    row->addWidget(heading, 1);
    row->addWidget(new StaffAccountMenuButton(session, bar));
    column->addWidget(bar);
    column->addStretch(1);
}

} // namespace quorvane
