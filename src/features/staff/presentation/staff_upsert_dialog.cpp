/*
 * Builds the form that adds or edits a staff member and carries a save through to its end. The
 * constructor picks texts and starting values by whether a member was given, and the chosen role
 * lives in m_role, with the picker only showing it. save() works out which field is at fault,
 * locks the buttons and awaits the controller's write in a guarded coroutine. Success accepts the
 * dialog; a refusal unlocks it and moves the keyboard focus to the place to correct. m_saving
 * keeps a second save from starting meanwhile.
 */
#include "features/staff/presentation/staff_upsert_dialog.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "features/business/presentation/onboarding_widgets.h"
#include "features/staff/presentation/staff_management_controller.h"
#include "features/staff/presentation/staff_role_picker.h"
#include "features/staff/presentation/staff_widgets.h"
#include "l10n/widget_texts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kDialogMaxWidth = 440;
constexpr int kPinMaxLength = 8;

// The label is made without a parent; the layout it is added to gives it one.
QLabel* sectionLabel(const QString& text) {
    return plainLabel(text, AppTextStyle::titleSmall, appTheme().colors.onSurface, nullptr, 600);
}

} // namespace

// The order of initialisation matters: the title tests existing before it is moved from, and
// m_role reads m_existing, which is declared ahead of it and so already filled. A new member
// starts as a cashier.
StaffUpsertDialog::StaffUpsertDialog(StaffManagementController& controller, AppFlavor flavor,
                                     QString businessId, std::optional<StaffEntity> existing, QWidget* parent)
    : AppDialog(existing ? textsFor(parent).editStaffMember() : textsFor(parent).addStaffMember(), parent)
    , m_controller(controller)
    , m_businessId(std::move(businessId))
    , m_existing(std::move(existing))
    , m_role(m_existing ? m_existing->role : StaffRole::cashier) {
    setObjectName(QStringLiteral("staffUpsertDialog"));
    const AppLocalizations texts = textsFor(parent);
    const AppColorScheme& c = appTheme().colors;
    const bool adding = !m_existing;

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    setLeading(new AppIconTile(adding ? AppIconKind::personAdd : AppIconKind::manageAccount, 44,
                               [](const AppThemeData& t) { return t.colors.primary; }));
    setSubtitle(adding ? texts.createTeamMemberAccount() : texts.updateStaffDetails());

    column->addWidget(sectionLabel(texts.displayName()));
    m_name = onboarding::makeTextField(QString(), texts.eGJaneSmith(), QStringLiteral("staffNameField"));
    m_name->setText(m_existing ? m_existing->displayName : QString());
    m_name->lineEdit()->addAction(appIcon(AppIconKind::person, c.onSurfaceVariant),
                                  QLineEdit::LeadingPosition);
    column->addWidget(m_name);

    column->addWidget(sectionLabel(texts.role()));
    m_roles = new StaffRolePicker(flavor, m_role, form);
    m_roles->setObjectName(QStringLiteral("staffRolePicker"));
    // The picker does not mark a tapped tile by itself, so the role is stored here and then handed
    // back to it.
    connect(m_roles, &StaffRolePicker::roleTapped, this, [this](StaffRole role) {
        m_role = role;
        m_roles->setChosen(role);
    });
    column->addWidget(m_roles);

    auto* pinHeading = new QHBoxLayout;
    pinHeading->addWidget(sectionLabel(adding ? texts.pin4To8Digits() : texts.newPinOptional()), 1);
    pinHeading->addWidget(plainLabel(texts.pinLengthHint(), AppTextStyle::bodySmall, c.onSurfaceVariant));
    column->addLayout(pinHeading);
    m_pin =
        onboarding::makePinField(QString(), adding ? QStringLiteral("••••") : texts.leaveBlankToKeepCurrent(),
                                 QStringLiteral("staffPinField"), kPinMaxLength);
    column->addWidget(m_pin);
    m_confirm = onboarding::makePinField(adding ? texts.confirmPin() : texts.confirmNewPin(),
                                         adding ? texts.reEnterPin() : texts.confirmNewPin(),
                                         QStringLiteral("staffConfirmPinField"), kPinMaxLength);
    column->addWidget(m_confirm);
    for (AppTextField* field : {m_pin, m_confirm})
        field->lineEdit()->addAction(appIcon(AppIconKind::lock, c.onSurfaceVariant),
                                     QLineEdit::LeadingPosition);

    // The form scrolls inside the dialog when the window is short.
    auto* scroll = new QScrollArea;
    // The scroll area takes ownership of the form here; being resizable, it also fits the form to
    // its own width, so no horizontal bar is needed.
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QWidget* window = parent ? parent->window() : nullptr;
    const int windowHeight = window ? window->height() : 800;
    // An 800 px window allows int(704) - 160 = 544 px. A form that wants 500 px gets a minimum of
    // 500 and shows whole, while one that wants 700 is held at 544 and scrolls.
    scroll->setMaximumHeight(int(windowHeight * 0.88) - 160);
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), scroll->maximumHeight()));
    setContent(scroll);

    m_cancel = addAction(texts.cancel(), AppButton::Variant::outlined, QDialog::Rejected);
    m_cancel->setObjectName(QStringLiteral("staffFormCancel"));
    m_save = addAction(adding ? texts.addStaff() : texts.saveChanges(), AppButton::Variant::filled,
                       QDialog::Accepted);
    m_save->setObjectName(QStringLiteral("staffFormSave"));
    // Saving closes the dialog only after the write.
    disconnect(m_save, &QPushButton::clicked, this, nullptr);
    connect(m_save, &QPushButton::clicked, this, &StaffUpsertDialog::save);
    // In a QDialog, Enter also presses an auto-default button. With the returnPressed connections
    // below, that could save twice or press Cancel.
    for (auto* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    // Enter saves from any field, as on a desktop form; saving checks them all.
    for (AppTextField* field : {m_name, m_pin, m_confirm})
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, &StaffUpsertDialog::save);
    setMaximumWidth(kDialogMaxWidth);
    // A 400 px window gives a minimum of 368, leaving 32 px free; from 472 px on, the dialog stays
    // at 440.
    setMinimumWidth(std::min(kDialogMaxWidth, window ? window->width() - 32 : kDialogMaxWidth));
    m_name->setFocus();
    screenReady();
}

void StaffUpsertDialog::save() {
    // Only the buttons are disabled during a write, so Enter in a field can still get here; this
    // check turns it away.
    if (m_saving) return;
    // The answer only steers the focus afterwards: saveMember is called even when a problem is
    // found, and its result decides whether the dialog closes.
    const auto problem = staffFormProblem(!m_existing, m_name->text(), m_pin->text(), m_confirm->text());
    // The role is asked about only for an existing member and a form without problems, so a faulty
    // field comes before a refused role.
    const bool roleRefused = !problem && m_existing && m_controller.roleRefusal(*m_existing, m_role);
    // Disabling a clicked Save sends the keys on round to the name, all
    // selected: a refusal puts them back where they belong.
    QPointer<QWidget> keys = focusWidget();
    setSaving(true);
    QCoro::Task<bool> write = m_controller.saveMember(m_existing, m_businessId, m_name->text(), m_pin->text(),
                                                      m_confirm->text(), m_role);
    // The dialog can be destroyed while the write runs. The pointer then turns null and the
    // coroutine ends without touching it.
    QPointer<StaffUpsertDialog> self(this);
    // Everything is passed as a parameter because parameters are kept in the coroutine's frame,
    // whereas captures would live in the lambda object, which is gone once this statement ends.
    spawnGuarded([](QPointer<StaffUpsertDialog> self, QCoro::Task<bool> write,
                    std::optional<StaffFormProblem> problem, bool roleRefused,
                    QPointer<QWidget> keys) -> QCoro::Task<void> {
        const bool written = co_await std::move(write);
        if (!self) co_return;
        // Unlocking comes first, since returnKeysAfterRefusal may fall back on the Save button,
        // and a disabled widget cannot take the focus.
        self->setSaving(false);
        if (written)
            self->accept();
        else
            self->returnKeysAfterRefusal(problem, roleRefused, keys);
    }(self, std::move(write), problem, roleRefused, keys));
}

void StaffUpsertDialog::returnKeysAfterRefusal(std::optional<StaffFormProblem> problem, bool roleRefused,
                                               QWidget* before) {
    // The field at fault takes them, a PIN field emptied so that the PIN typed
    // again is the whole of it; a refused write has no such field and leaves
    // them where they were.
    QWidget* target = before;
    if (problem) {
        switch (*problem) {
        case StaffFormProblem::noName:
            target = m_name;
            break;
        case StaffFormProblem::pinLength:
            m_pin->setText(QString());
            m_confirm->setText(QString());
            target = m_pin;
            break;
        case StaffFormProblem::noPin:
            target = m_pin;
            break;
        case StaffFormProblem::pinsDiffer:
            m_confirm->setText(QString());
            target = m_confirm;
            break;
        }
    } else if (roleRefused) {
        // The tile of the refused role is preferred; the picker as a whole stands in when no tile
        // has that role.
        target = m_roles;
        for (StaffRoleTile* tile : m_roles->tiles())
            if (tile->role() == m_role) target = tile;
    }
    // The earlier focus widget may be gone, disabled or outside this dialog. Save then takes the
    // keys, so they do not end up nowhere.
    if (!target || !target->isEnabled() || !isAncestorOf(target)) target = m_save;
    // A QLineEdit selects its whole text when focus comes by tab or shortcut. This reason does
    // not, so the next key typed does not replace what is there.
    target->setFocus(Qt::OtherFocusReason);
}

// The text fields and role tiles stay enabled during a write, so m_saving and not the widgets'
// state is what blocks a repeated save.
void StaffUpsertDialog::setSaving(bool saving) {
    m_saving = saving;
    m_save->setBusy(saving);
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
}

} // namespace quorvane

#include "moc_staff_upsert_dialog.cpp"
