/*
 * Shows the staff page and keeps it in step with its controller. rebuild() throws the page away
 * and makes it anew for a new page kind, language, style or layout width; refreshStaff() only
 * refills the header and the rows, so typing in the search field does not replace that field.
 * Search text and the show-disabled choice live in the controller and so survive a rebuild. User
 * actions go to the controller, through a dialog for forms and toggles, and its messages come back
 * as snack bars. The member pointers tell which parts exist: on the notice pages the list, panes
 * and add button are null.
 */
#include "features/staff/presentation/staff_management_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "features/staff/presentation/staff_role_options.h"
#include "features/staff/presentation/staff_upsert_dialog.h"
#include "features/staff/presentation/staff_widgets.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>

namespace quorvane {

namespace {

constexpr int kSidePaneWidth = 340;
constexpr int kMaxPanesWidth = 1200;
constexpr int kCardGap = 10;
// Bottom padding of the list in both layouts, so that the floating add button does not cover the
// last card's buttons at the end of the scroll.
constexpr int kRoomForAddButton = 88;

// The box has no parent, so the caller must hand it to a layout or a list that takes it over. The
// equal stretches above and below keep the label in the middle at any height.
QWidget* centredMessage(const QString& text, const char* name) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    QLabel* label = plainLabel(text, AppTextStyle::bodyLarge, appTheme().colors.onSurfaceVariant);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addStretch(1);
    return box;
}

} // namespace

StaffManagementScreen::StaffManagementScreen(AppScope& scope, ShellSession& session,
                                             std::function<void()> onBack, QWidget* parent)
    : StaffManagementScreen(new StaffManagementController(scope[staffRepositoryProvider],
                                                          scope[allStaffForBusinessProvider], session),
                            scope.appConfigProvider().flavor, session, std::move(onBack), parent) {}

// Does the work for both constructors and takes over the controller it is given, by making itself
// the parent. The controller gets its texts here, since it words its own refusals and failures and
// would otherwise start with its English default.
StaffManagementScreen::StaffManagementScreen(StaffManagementController* controller, AppFlavor flavor,
                                             ShellSession& session, std::function<void()> onBack,
                                             QWidget* parent)
    : AppScreen(parent)
    , m_controller(controller)
    , m_flavor(flavor)
    , m_session(session)
    , m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("staffManagementScreen"));
    m_controller->setParent(this);
    m_controller->setTexts(textsFor(this));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // A full rebuild on every change would replace the search field while the user types in it. It
    // is therefore kept for a change of page kind, or for a change that comes before a first body
    // exists; the rest is a refresh.
    connect(m_controller, &StaffManagementController::changed, this, [this] {
        if (m_controller->page() != m_builtPage || !m_body)
            rebuild();
        else
            refreshStaff();
    });
    connect(m_controller, &StaffManagementController::warning, this,
            [this](const QString& m) { AppSnackBar::warning(this, m); });
    connect(m_controller, &StaffManagementController::error, this,
            [this](const QString& m) { AppSnackBar::error(this, m); });
    connect(m_controller, &StaffManagementController::success, this,
            [this](const QString& m) { AppSnackBar::success(this, m); });
    screenReady();
}

void StaffManagementScreen::retranslate() {
    // The controller keeps its own copy of the texts, so it must be given the new language as
    // well, or its messages would stay in the old one.
    m_controller->setTexts(textsFor(this));
    rebuild();
}

void StaffManagementScreen::restyle() {
    if (isScreenReady()) rebuild();
}

// Order matters here: the old widgets go first, then the pointers to them are cleared, then the
// new page is made. The notice pages return early and leave those pointers null, which is what
// refreshStaff(), placeAddButton() and resizeEvent() test before they touch the list or the panes.
void StaffManagementScreen::rebuild() {
    using Page = StaffManagementController::Page;
    const AppLocalizations texts = textsFor(this);
    const AppColorScheme& c = appTheme().colors;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, c.surface);
    setPalette(palette);
    setAutoFillBackground(true);
    discardPageWidgets(m_root);
    // The add button floats over the page as a direct child of the screen and is not in m_root, so
    // it is deleted by itself.
    delete m_add;
    m_add = nullptr;
    m_header = nullptr;
    m_search = nullptr;
    m_showDisabled = nullptr;
    m_list = nullptr;
    m_panes = nullptr;
    m_sidePane = nullptr;

    // Remembered so that the changed handler can tell a new page kind, which needs a rebuild, from
    // new data on the same page.
    m_builtPage = m_controller->page();
    // Without a business or a member there is nothing to title: the notice stands alone.
    if (m_builtPage == Page::noBusiness) {
        m_body = centredMessage(texts.noBusinessSelected(), "staffManagementNotice");
        m_root->addWidget(m_body, 1);
        return;
    }
    const bool administrator = m_builtPage != Page::notAdministrator;
    m_root->addWidget(staffTitleBar(texts.staffManagement(), m_session, m_onBack,
                                    QStringLiteral("staffManagement"), this, administrator));
    if (!administrator) {
        m_body = centredMessage(texts.onlyAdministratorsCanManageStaff(), "staffManagementNotice");
        m_root->addWidget(m_body, 1);
        return;
    }

    // Remembered so that resizeEvent() rebuilds when the width crosses the limit, and not on each
    // step of a resize.
    m_wide = width() >= kWideLayoutWidth;
    m_sidePane = new QWidget;
    auto* side = new QVBoxLayout(m_sidePane);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(AppSpacing::md);
    m_header = new AppCard;
    m_header->setObjectName(QStringLiteral("staffHeaderPanel"));
    side->addWidget(m_header);

    auto* filterCard = new AppCard;
    filterCard->setObjectName(QStringLiteral("staffFilterCard"));
    auto* filters = new QVBoxLayout(filterCard);
    filters->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::md);
    m_search = new AppTextField(texts.searchByNameOrRole());
    m_search->setObjectName(QStringLiteral("staffSearchField"));
    m_search->lineEdit()->addAction(appIcon(AppIconKind::search, c.onSurfaceVariant),
                                    QLineEdit::LeadingPosition);
    // The field and the switch take their values from the controller before their signals are
    // connected, so restoring them after a rebuild does not send them back as new input.
    m_search->setText(m_controller->search());
    connect(m_search, &AppTextField::textChanged, m_controller, &StaffManagementController::setSearch);
    filters->addWidget(m_search);
    m_showDisabled = new AppSwitchRow(texts.showDisabledStaff());
    m_showDisabled->setObjectName(QStringLiteral("staffShowDisabled"));
    m_showDisabled->setChecked(m_controller->showDisabled());
    connect(m_showDisabled, &AppSwitchRow::toggled, m_controller,
            &StaffManagementController::setShowDisabled);
    filters->addWidget(m_showDisabled);
    side->addWidget(filterCard);

    // Only the cards on screen exist; a changed member's card is made again
    // and keeps the keyboard on the action it was on.
    m_list = new AppListView;
    m_list->setObjectName(QStringLiteral("staffList"));
    m_list->setSpacing(kCardGap);
    // The rows belong to the screen, not to the list, so they outlast the list widget that a
    // rebuild replaces. The factory reads them by index when a card is needed.
    m_list->setModel(&m_rows);
    m_list->setRowFactory([this](int row) { return buildCard(m_rows.at(row)); });

    if (m_wide) {
        // Two panes, each scrolling by itself; the list keeps its last card clear of the add button.
        side->addStretch(1);
        m_list->setPadding({0, 0, 0, kRoomForAddButton});
        // m_panes is set in this layout only; placeAddButton() uses it to tell the two layouts
        // apart. The side pane has a fixed width, and the list takes the rest.
        m_body = new QWidget(this);
        m_panes = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
        m_panes->setSpacing(AppSpacing::lg);
        QScrollArea* sideScroll = pageScroll(m_sidePane);
        sideScroll->setFixedWidth(kSidePaneWidth);
        m_panes->addWidget(sideScroll);
        m_panes->addWidget(m_list, 1);
    } else {
        // One column that scrolls as a whole: header, filters, then the cards.
        m_list->setHeader(m_sidePane);
        // Here the side pane is the list's header and scrolls away with the cards. The list itself
        // is the body, so there is no pane layout and m_panes stays null.
        m_list->setHeaderSpacing(AppSpacing::md);
        m_body = m_list;
        m_body->setParent(this);
    }
    m_body->setObjectName(QStringLiteral("staffManagementBody"));
    m_root->addWidget(m_body, 1);

    m_add = new AppButton(texts.addStaff(), AppButton::Variant::filled, this);
    m_add->setObjectName(QStringLiteral("staffAddButton"));
    m_add->setIcon(appIcon(AppIconKind::personAdd, c.onPrimary));
    connect(m_add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    // Qt keeps a child hidden when it is added to a parent that is already visible, so after a
    // rebuild on screen the button would not appear without this call.
    m_add->show();
    // Sets the margins and paddings for the new width as well as the button's place. The header
    // card and the rows are still to be filled at this point, which the refresh below does.
    placeAddButton();
    refreshStaff();
}

// Brings the header counters, the placeholder and the rows up to date without touching the search
// field or the switch. On a notice page there is no list, and nothing is done.
void StaffManagementScreen::refreshStaff() {
    if (!m_list) return;
    const AppLocalizations texts = textsFor(this);
    const AppColorScheme& c = appTheme().colors;

    // Header: title, description and the three counters.
    delete m_header->layout();
    // Deleting the layout above leaves its widgets behind as children of the card, so they are
    // removed here. The layout has to go too, because a widget takes no second one. Only direct
    // children are listed: deleting one also deletes what is inside it, and a deeper search would
    // leave dangling pointers in the list.
    for (QWidget* child : m_header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    header->setSpacing(AppSpacing::sm);
    header->addWidget(
        plainLabel(texts.teamAccessControl(), AppTextStyle::titleMedium, c.onSurface, nullptr, 700));
    QLabel* description =
        plainLabel(texts.staffAccessControlDescription(), AppTextStyle::bodyMedium, c.onSurfaceVariant);
    description->setWordWrap(true);
    header->addWidget(description);
    // These are counts of the whole staff, so the pills do not move while the user searches. They
    // also decide the wording of the empty state below.
    const StaffCounts counts = m_controller->counts();
    auto* pills = new QHBoxLayout;
    pills->setSpacing(AppSpacing::sm);
    int index = 0;
    // The order fixes the object names: staffMetric0 is the total, staffMetric1 the active and
    // staffMetric2 the disabled count. Changing the order changes which name finds which pill.
    for (const auto& [label, value] : {std::pair{texts.total(), counts.total},
                                       {texts.active(), counts.active},
                                       {texts.disabled(), counts.disabled}}) {
        auto* pill = new StaffPill(label + QStringLiteral(": ") + QString::number(value),
                                   c.onSecondaryContainer, c.secondaryContainer);
        pill->setObjectName(QStringLiteral("staffMetric%1").arg(index++));
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    header->addLayout(pills);

    const AsyncValue<QList<StaffEntity>>* staff = m_controller->staff();
    // Loading is shown only while there is nothing to list. A reload that still has its earlier
    // value falls through, so the cards stay in place instead of flashing away.
    if (!staff || (staff->isLoading() && !staff->hasValue())) {
        m_rows.setRows({});
        m_list->setPlaceholder(centredMessage(QStringLiteral("…"), "staffLoading"), true);
        return;
    }
    // Likewise, a failure takes over the page only when no list was ever read; with an earlier
    // value the cards stay. The retry callback holds a guarded pointer, so a press after the
    // controller is gone does nothing.
    if (const AsyncError* error = staff->error(); error && !staff->hasValue()) {
        auto* panel =
            new AppErrorPanel(texts.couldNotLoadStaff(error->message), [controller = QPointer(m_controller)] {
                if (controller) controller->retry();
            });
        panel->setObjectName(QStringLiteral("staffErrorPanel"));
        m_rows.setRows({});
        m_list->setPlaceholder(panel, true);
        return;
    }
    // The empty state is made on each refresh, whether or not rows follow, since its text depends
    // on the counts.
    auto* empty = new AppCard;
    empty->setObjectName(QStringLiteral("staffEmptyState"));
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl);
    auto* icon = new AppIconView(AppIconKind::groupOff, 40,
                                 [](const AppThemeData& t) { return t.colors.onSurfaceVariant; });
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    // Tells a business without staff from filters that hide everyone: with three members and a
    // search that matches none, the total is 3 and the text speaks of the filter.
    QLabel* text = plainLabel(counts.total == 0 ? texts.noStaffYetAddFirstTeamMember()
                                                : texts.noStaffMatchSearchFilter(),
                              AppTextStyle::bodyLarge, c.onSurfaceVariant);
    text->setObjectName(QStringLiteral("staffEmptyText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    m_list->setPlaceholder(empty);
    // Cards of the members whose record changed are made again; the others stay.
    m_rows.setRows(m_controller->visibleStaff());
}

// Makes one card for the list's row factory. The button handlers capture the member by value,
// because the reference points into rows that a later refresh may replace. A press therefore acts
// on the record the card was made from.
QWidget* StaffManagementScreen::buildCard(const StaffEntity& member) {
    const AppLocalizations texts = textsFor(this);
    const AppColorScheme& c = appTheme().colors;
    auto* card = new AppCard;
    card->setObjectName(QStringLiteral("staffCard"));
    // The cards share one object name, so the id is attached as a property to tell them apart.
    card->setProperty("staffId", member.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    column->setSpacing(AppSpacing::md);
    auto* top = new QHBoxLayout;
    top->setSpacing(AppSpacing::md);
    auto* avatar = new StaffAvatar(avatarInitial(member.displayName), 44);
    avatar->setObjectName(QStringLiteral("staffCardAvatar"));
    top->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* name = plainLabel(member.displayName, AppTextStyle::titleSmall, c.onSurface, nullptr, 700);
    name->setObjectName(QStringLiteral("staffCardName"));
    names->addWidget(name);
    QLabel* role =
        plainLabel(staffRoleLabel(member.role, texts), AppTextStyle::bodySmall, c.onSurfaceVariant);
    role->setObjectName(QStringLiteral("staffCardRole"));
    names->addWidget(role);
    top->addLayout(names, 1);
    // The greens of the active chip are fixed here rather than taken from the colour scheme, so
    // each brightness needs its own text colour and background strength. The disabled chip uses
    // scheme colours and needs no such choice.
    const bool dark = appTheme().colors.brightness == AppBrightness::dark;
    auto* chip = member.isActive ? new StaffPill(texts.active(),
                                                 dark ? QColor(0x6E, 0xE7, 0xB7) : QColor(0x10, 0xB9, 0x81),
                                                 withOpacity(QColor(0xD1, 0xFA, 0xE5), dark ? 0.15 : 0.5))
                                 : new StaffPill(texts.disabled(), c.onErrorContainer, c.errorContainer);
    chip->setObjectName(QStringLiteral("staffCardState"));
    top->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(AppSpacing::sm);
    auto* edit = new AppButton(texts.edit(), AppButton::Variant::outlined);
    edit->setObjectName(QStringLiteral("staffCardEdit"));
    edit->setIcon(appIcon(AppIconKind::edit, c.primary));
    connect(edit, &QPushButton::clicked, this, [this, member] { openForm(member); });
    auto* toggle =
        new AppButton(member.isActive ? texts.disable() : texts.enable(), AppButton::Variant::tonal);
    toggle->setObjectName(QStringLiteral("staffCardToggle"));
    toggle->setIcon(appIcon(member.isActive ? AppIconKind::block : AppIconKind::checkCircle,
                            member.isActive ? c.error : c.primary));
    // Greyed out only for the user's own active account. Other refusals, such as the last
    // administrator, leave the button working and are explained when it is pressed.
    toggle->setEnabled(m_controller->canToggle(member));
    connect(toggle, &QPushButton::clicked, this, [this, member] { askToToggle(member); });
    buttons->addWidget(edit, 1);
    buttons->addWidget(toggle, 1);
    column->addLayout(buttons);
    return card;
}

// Without a member the form adds one to the business in use; with one it edits within that
// member's business. When adding with no business in use, no form opens.
void StaffManagementScreen::openForm(const std::optional<StaffEntity>& member) {
    const auto businessId = member ? std::optional(member->businessId) : m_controller->businessId();
    if (!businessId) return;
    auto* dialog = new StaffUpsertDialog(*m_controller, m_flavor, *businessId, member, this);
    // open() returns at once and the dialog lives on, so it has to free itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Refusals are given before the question, so the user is not asked to confirm something that
// cannot be done. toggleActive() checks again afterwards, because the session or the list can
// change while the dialog is open.
void StaffManagementScreen::askToToggle(const StaffEntity& member) {
    if (const auto refusal = m_controller->toggleRefusal(member)) {
        AppSnackBar::warning(this, *refusal);
        return;
    }
    const AppLocalizations texts = textsFor(this);
    const bool enable = !member.isActive;
    auto* dialog = new AppDialog(enable ? texts.enableStaffAccount() : texts.disableStaffAccount(), this);
    dialog->setObjectName(QStringLiteral("staffToggleDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Lowered because the word is placed inside the sentence of the question; the buttons use it
    // as it is.
    const QString action = (enable ? texts.enable() : texts.disable()).toLower();
    QLabel* text = plainLabel(texts.areYouSureEnableDisableStaff(action, member.displayName),
                              AppTextStyle::bodyMedium, appTheme().colors.onSurface);
    text->setWordWrap(true);
    dialog->setContent(text);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("staffToggleCancel"));
    dialog
        ->addAction(enable ? texts.enable() : texts.disable(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("staffToggleConfirm"));
    dialog->setMinimumWidth(360);
    QPointer<StaffManagementController> controller(m_controller);
    // Runs on confirmation only; cancelling leaves the account alone. The member is captured by
    // value since the card that asked may be gone by then, and toggleActive() takes its own copy
    // for the time it waits.
    connect(dialog, &QDialog::accepted, this, [controller, member] {
        if (controller) spawnGuarded(controller->toggleActive(member));
    });
    dialog->open();
}

void StaffManagementScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    // Crossing the limit in either direction needs a rebuild, because the side pane sits in a
    // scroll area of its own in one layout and inside the list in the other. The rebuild places
    // the button itself, so the other branch is for sizes that keep the layout.
    if (m_list && (width() >= kWideLayoutWidth) != m_wide)
        rebuild();
    else
        placeAddButton();
}

// Despite the name, it first sets the outer margins that depend on the width, then places the
// button. For two panes at a width of 1600, (1600 - 1200) / 2 leaves 200 on each side; at 1100 the
// result is -50, and the lg margin is used instead.
void StaffManagementScreen::placeAddButton() {
    if (m_panes) {
        // Both panes together at most kMaxPanesWidth, centred.
        const int side = m_wide ? std::max(AppSpacing::lg, (width() - kMaxPanesWidth) / 2) : AppSpacing::lg;
        // No bottom margin here: the list reaches the lower edge and keeps room for the button
        // through its own padding, set in rebuild().
        m_panes->setContentsMargins(side, AppSpacing::sm, side, 0);
    } else if (m_list) {
        // The column's last card stays clear of the add button.
        m_list->setPadding({AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, kRoomForAddButton});
    }
    placeFloatingButton(m_add, this);
}

} // namespace quorvane

#include "moc_staff_management_screen.cpp"
