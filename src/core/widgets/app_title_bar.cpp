#include "core/widgets/app_title_bar.h"

#include "core/widgets/app_icon_button.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>

namespace quorvane {

AppTitleBar::AppTitleBar(const QString& objectPrefix, Back back, QWidget* parent)
    : AppScreenHooks<QWidget>(parent)
    , m_row(new QHBoxLayout(this))
    , m_title(new QLabel(this)) {
    setObjectName(objectPrefix + QStringLiteral("TitleBar"));
    setFixedHeight(kHeight);
    m_row->setContentsMargins(AppSpacing::sm, 0, AppSpacing::sm, 0);
    m_row->setSpacing(AppSpacing::xs);
    if (back == Back::shown) {
        m_back = new AppIconButton(AppIconKind::arrowBack, this);
        m_back->setObjectName(objectPrefix + QStringLiteral("Back"));
        connect(m_back, &QAbstractButton::clicked, this, &AppTitleBar::backRequested);
        m_row->addWidget(m_back);
    } else {
        m_row->addSpacing(AppSpacing::sm);
    }
    m_title->setObjectName(objectPrefix + QStringLiteral("Title"));
    m_title->setTextFormat(Qt::PlainText);
    m_row->addWidget(m_title, 1);
    screenReady();
}

void AppTitleBar::setTitle(const QString& title) {
    m_title->setText(title);
}

void AppTitleBar::addAction(QWidget* action) {
    action->setParent(this);
    m_row->addWidget(action);
}

void AppTitleBar::retranslate() {
    if (m_back) m_back->setLabel(textsFor(this).back());
}

void AppTitleBar::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_title, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    // A Latin title ("POS") would otherwise start at the left of a right-to-left page.
    m_title->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignAbsolute | Qt::AlignVCenter);
}

} // namespace quorvane
