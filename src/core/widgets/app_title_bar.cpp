#include "core/widgets/app_title_bar.h"

#include "core/widgets/app_icon_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvane {

AppTitleBar::AppTitleBar(const QString& objectPrefix, Back back, QWidget* parent)
    : AppScreenHooks<QWidget>(parent)
    , m_row(new QHBoxLayout(this))
    , m_title(new ElidedLabel(this))
    , m_subtitle(new ElidedLabel(this)) {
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
    m_subtitle->setObjectName(objectPrefix + QStringLiteral("Subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->hide();
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    m_row->addLayout(titles, 1);
    screenReady();
}

void AppTitleBar::setTitle(const QString& title) {
    // A long title (an order number in a longer language) is cut at its end
    // on a narrow page instead of at the far edge; the tip shows it whole.
    m_title->setText(title);
    m_title->setToolTip(title);
}

void AppTitleBar::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void AppTitleBar::setTitleWeight(int weight) {
    m_titleWeight = weight;
    restyle();
}

void AppTitleBar::setLeading(QWidget* leading) {
    if (leading == m_leading) return;
    delete m_leading;
    m_leading = leading;
    if (!leading) return;
    leading->setParent(this);
    // After the back arrow (or the spacing that stands for it), before the titles.
    m_row->insertWidget(1, leading);
}

void AppTitleBar::addAction(QWidget* action) {
    action->setParent(this);
    // At its own height: a labelled button would otherwise fill the bar.
    m_row->addWidget(action, 0, Qt::AlignVCenter);
}

void AppTitleBar::retranslate() {
    if (m_back) m_back->setLabel(textsFor(this).back());
}

void AppTitleBar::restyle() {
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec title = theme.text(AppTextStyle::titleLarge);
    if (m_titleWeight > 0) title.weight = m_titleWeight;
    styleLabel(m_title, title, theme.colors.onSurface);
    styleLabel(m_subtitle, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    // A Latin title ("POS") would otherwise start at the left of a right-to-left page.
    const Qt::Alignment start =
        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    m_title->setAlignment(start | Qt::AlignVCenter);
    m_subtitle->setAlignment(start | Qt::AlignVCenter);
}

} // namespace quorvane

#include "moc_app_title_bar.cpp"
