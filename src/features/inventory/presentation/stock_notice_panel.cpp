/*
 * Shows an icon, a title and a text centred in the free space, in a plain or an error tone. The
 * constructor builds the column once; set() then swaps the contents and calls restyle(), which is
 * where the label colours are chosen from m_tone.
 */
#include "features/inventory/presentation/stock_notice_panel.h"

#include "core/widgets/widget_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

// The icon's colour function reads m_tone each time it is called, so it follows a later change of
// tone without being replaced.
StockNoticePanel::StockNoticePanel(QWidget* parent)
    : AppScreenHooks<QWidget>(parent)
    , m_icon(new AppIconTile(
          AppIconKind::storefront, 72,
          [this](const AppThemeData& t) { return m_tone == Tone::error ? t.colors.error : t.colors.primary; },
          this))
    , m_title(new QLabel(this))
    , m_text(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl);
    column->setSpacing(AppSpacing::md);
    column->addStretch(1);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    for (QLabel* label : {m_title, m_text}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addStretch(1);
    screenReady();
}

void StockNoticePanel::set(AppIconKind icon, Tone tone, const QString& title, const QString& text) {
    m_icon->setKind(icon);
    // The tone has to be stored before restyle(), which picks the title colour from it.
    m_tone = tone;
    m_title->setText(title);
    m_text->setText(text);
    restyle();
}

QString StockNoticePanel::title() const {
    return m_title->text();
}

void StockNoticePanel::restyle() {
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec title = theme.text(AppTextStyle::titleLarge);
    title.weight = 700;
    styleLabel(m_title, title, m_tone == Tone::error ? theme.colors.error : theme.colors.onSurface);
    styleLabel(m_text, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    m_icon->update();
}

} // namespace quorvane

#include "moc_stock_notice_panel.cpp"
