/*
 * Shows the signed-in member's account menu and acts on the entry picked. A click runs showMenu(),
 * which calls buildMenu() for a fresh menu and pops it up under the button. Both buildMenu() and
 * refresh() read the ShellSession again on each call, so nothing about the member is stored here;
 * the session must outlive the button, which holds it by reference. Picking Profile goes to
 * RoleBasedShell, and Sign out goes back to the session, whose changed() signal brings the button
 * up to date through refresh().
 */
#include "features/shell/presentation/staff_account_menu_button.h"

#include "core/widgets/widget_style.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_session.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace quorvane {

// Whitespace is trimmed before the first character is taken, so " anna" gives "A". The size check
// keeps a lone high surrogate from being read as a pair.
QString avatarInitial(const QString& displayName) {
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // A surrogate pair is one character to the reader.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

namespace {

class Avatar : public QWidget {
public:
    Avatar(QString initial, QWidget* parent)
        : QWidget(parent)
        , m_initial(std::move(initial)) {
        setObjectName(QStringLiteral("staffAccountAvatar"));
        setFixedSize(40, 40);
    }
    QString initial() const { return m_initial; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.primaryContainer);
        p.drawEllipse(rect());
        AppTextStyleSpec style = theme.text(AppTextStyle::titleMedium);
        style.weight = 700;
        p.setFont(style.font());
        p.setPen(theme.colors.onPrimaryContainer);
        p.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

QWidget* menuHeader(const StaffEntity& staff, QWidget* parent) {
    const AppThemeData& theme = appTheme();
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("staffAccountHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new Avatar(avatarInitial(staff.displayName), header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(header);
    name->setObjectName(QStringLiteral("staffAccountName"));
    styleLabel(name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    name->setMaximumWidth(220);
    // The text is measured with the label's font, so this has to follow styleLabel(). The 220 must
    // match the maximum width above, or the name would be clipped or shortened too early.
    name->setText(QFontMetrics(name->font()).elidedText(staff.displayName, Qt::ElideRight, 220));
    auto* role = new QLabel(staffRoleName(staff.role), header);
    role->setObjectName(QStringLiteral("staffAccountRole"));
    styleLabel(role, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    texts->addWidget(name);
    texts->addWidget(role);
    row->addLayout(texts, 1);
    return header;
}

} // namespace

StaffAccountMenuButton::StaffAccountMenuButton(ShellSession& session, QWidget* parent)
    : AppIconButton(AppIconKind::account, parent)
    , m_session(session) {
    setObjectName(QStringLiteral("staffAccountMenuButton"));
    setColor([](const AppThemeData& theme) { return theme.colors.onSurfaceVariant; });
    connect(this, &QAbstractButton::clicked, this, &StaffAccountMenuButton::showMenu);
    connect(&m_session, &ShellSession::changed, this, &StaffAccountMenuButton::refresh);
    refresh();
}

// Runs at construction, on changed() and on a locale change, so visibility, size and label are
// brought up to date together.
void StaffAccountMenuButton::refresh() {
    const bool signedIn = m_session.currentStaff().has_value();
    setVisible(signedIn);
    // No space at all while nobody is signed in, even if a layout shows it.
    setFixedSize(signedIn ? QSize(kDefaultSize, kDefaultSize) : QSize(0, 0));
    setLabel(textsFor(this).account());
}

void StaffAccountMenuButton::changeEvent(QEvent* event) {
    AppIconButton::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) refresh();
}

QMenu* StaffAccountMenuButton::buildMenu() {
    const auto staff = m_session.currentStaff();
    if (!staff) return nullptr;
    // A menu that was built but never closed is still here, and deleting it keeps one menu at
    // most. Closed menus delete themselves through WA_DeleteOnClose, which leaves the QPointer
    // null, and deleting null does nothing.
    delete m_menu;
    const AppLocalizations texts = textsFor(this);
    const AppColorScheme& c = appTheme().colors;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("staffAccountMenu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->setLayoutDirection(layoutDirection());

    auto* header = new QWidgetAction(m_menu);
    // The action takes ownership of the header widget. Disabling the action keeps the header from
    // being picked like an entry.
    header->setDefaultWidget(menuHeader(*staff, m_menu));
    header->setEnabled(false);
    m_menu->addAction(header);
    m_menu->addSeparator();

    QAction* profile = m_menu->addAction(appIcon(AppIconKind::manageAccount, c.onSurface), texts.profile());
    profile->setObjectName(QStringLiteral("staffAccountProfile"));
    // Becomes null when the button is destroyed, so the handlers below do not reach a deleted
    // button.
    QPointer<StaffAccountMenuButton> self(this);
    connect(profile, &QAction::triggered, this, [self] {
        if (self) RoleBasedShell::openProfileFrom(self);
    });

    QAction* signOut = m_menu->addAction(appIcon(AppIconKind::logout, c.error), texts.signOut());
    signOut->setObjectName(QStringLiteral("staffAccountSignOut"));
    // The theme's menu rule fixes every entry's text colour, so a palette
    // cannot tint one entry; the default-entry state is the only per-entry
    // hook style sheets offer, and it marks the one destructive entry here.
    m_menu->setDefaultAction(signOut);
    m_menu->setStyleSheet(QStringLiteral("QMenu::item:default { color: %1; }").arg(cssColor(c.error)));
    connect(signOut, &QAction::triggered, this, [self] {
        if (self) self->m_session.signOut();
    });
    return m_menu;
}

void StaffAccountMenuButton::showMenu() {
    if (QMenu* menu = buildMenu()) {
        // In left-to-right layouts the menu's right edge lines up with the button's. With a button
        // 48 wide and a menu 200 wide, x is 47 - 200 = -153. In right-to-left layouts the anchor
        // is the button's left edge.
        const QPoint anchor = layoutDirection() == Qt::RightToLeft
                                  ? rect().bottomLeft()
                                  : rect().bottomRight() - QPoint(menu->sizeHint().width(), 0);
        menu->popup(mapToGlobal(anchor));
    }
}

} // namespace quorvane

#include "moc_staff_account_menu_button.cpp"
