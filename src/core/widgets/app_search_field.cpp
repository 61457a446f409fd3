/*
 * Turns a line edit into a themed search field with a leading icon. restyle() sets the icon, style
 * sheet and font from the current theme, and runs at construction, on a palette change and when
 * the text turns empty or stops being empty. alignToLayout() separately follows the reading
 * direction.
 */
#include "core/widgets/app_search_field.h"

#include "core/widgets/widget_style.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

namespace quorvane {

namespace {

constexpr int kPadding = 8;

} // namespace

AppSearchField::AppSearchField(QWidget* parent)
    : QLineEdit(parent)
    , m_searchAction(addAction(QIcon(), QLineEdit::LeadingPosition)) {
    setObjectName(QStringLiteral("appSearchField"));
    m_searchAction->setObjectName(QStringLiteral("appSearchIcon"));
    setMinimumHeight(44);
    setInputMethodHints(Qt::ImhNoPredictiveText);
    // The icon turns to the primary colour while a query is typed.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only the step between empty and not empty matters: typing "ab" into an empty field
        // restyles at "a" and not at "b".
        if (text.isEmpty() == m_empty) return;
        m_empty = text.isEmpty();
        restyle();
    });
    restyle();
    alignToLayout();
}

// QLineEdit shows each action through a tool button of its own, so the icon's place is found by
// matching the button's action. The rectangle is in the field's coordinates, and null if no button
// matches.
QRect AppSearchField::searchIconRect() const {
    for (const QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->defaultAction() == m_searchAction) return button->geometry();
    }
    return {};
}

void AppSearchField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
    if (event->type() == QEvent::LayoutDirectionChange) alignToLayout();
}

void AppSearchField::restyle() {
    const AppThemeData& theme = appTheme();
    m_searchAction->setIcon(
        appIcon(AppIconKind::search, m_empty ? theme.colors.onSurfaceVariant : theme.colors.primary));
    // The padding sits on both sides, so the reading side has it in either direction.
    const QString sheet = QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: %2px;"
                                         " padding: 0 %3px; background: %4; color: %5; }"
                                         "QLineEdit:focus { border: 2px solid %6; }")
                              .arg(cssColor(theme.input.idle.borderColor))
                              .arg(theme.input.radius)
                              .arg(kPadding)
                              .arg(cssColor(theme.input.fill), cssColor(theme.colors.onSurface),
                                   cssColor(theme.colors.primary));
    // Setting a style sheet can itself change the palette and lead back here through
    // changeEvent(); skipping an unchanged sheet ends that round.
    if (styleSheet() != sheet) setStyleSheet(sheet);
    setFont(theme.text(AppTextStyle::bodyLarge).font());
}

void AppSearchField::alignToLayout() {
    // A Latin query in an Arabic page still starts beside the magnifier.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute keeps Qt from swapping the chosen side again in a right-to-left layout.
    setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

} // namespace quorvane

#include "moc_app_search_field.cpp"
