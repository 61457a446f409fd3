/*
 * Small building blocks for the staff pages: a round avatar with letters, a pill-shaped label and
 * a ready-made title bar. The avatar paints itself wholly from the current theme, while the pill
 * paints just its background and leaves the text to QLabel. The title bar function puts the
 * optional back button and account menu together.
 */
#include "features/staff/presentation/staff_widgets.h"

#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/shell/presentation/staff_account_menu_button.h"

#include <QPainter>

namespace quorvane {

StaffAvatar::StaffAvatar(QString letters, int size, QWidget* parent)
    : QWidget(parent)
    , m_letters(std::move(letters)) {
    setFixedSize(size, size);
}

void StaffAvatar::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.primaryContainer);
    p.drawEllipse(rect());
    // The letters grow with the badge: 56 px and up uses titleLarge, 48 px uses titleMedium.
    AppTextStyleSpec style =
        theme.text(height() >= 56 ? AppTextStyle::titleLarge : AppTextStyle::titleMedium);
    style.weight = 700;
    p.setFont(style.font());
    p.setPen(theme.colors.onPrimaryContainer);
    p.drawText(rect(), Qt::AlignCenter, m_letters);
}

StaffPill::StaffPill(const QString& text, QColor foreground, QColor background, QWidget* parent)
    : QLabel(parent)
    , m_background(std::move(background)) {
    // Set before the text, so that characters such as < in it are shown as typed and not read as
    // markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    AppTextStyleSpec spec = appTheme().text(AppTextStyle::labelMedium);
    spec.weight = 600;
    styleLabel(this, spec, foreground);
    setContentsMargins(AppSpacing::md, AppSpacing::xs, AppSpacing::md, AppSpacing::xs);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StaffPill::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    // Half the height as radius makes the ends half circles: 12 px on a pill 24 px high.
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    // QLabel opens its own painter on this widget, and two may not be active on it at once.
    p.end();
    QLabel::paintEvent(event);
}

AppTitleBar* staffTitleBar(const QString& title, ShellSession& session, std::function<void()> onBack,
                           const QString& objectPrefix, QWidget* parent, bool withAccountMenu) {
    auto* bar =
        new AppTitleBar(objectPrefix, onBack ? AppTitleBar::Back::shown : AppTitleBar::Back::none, parent);
    // An empty std::function throws when called, so the signal is connected only if there is a
    // handler. Both tests of onBack must come before the move.
    if (onBack)
        QObject::connect(bar, &AppTitleBar::backRequested, bar, [onBack = std::move(onBack)] { onBack(); });
    bar->setTitle(title);
    if (withAccountMenu) bar->addAction(new StaffAccountMenuButton(session, bar));
    return bar;
}

} // namespace quorvane
